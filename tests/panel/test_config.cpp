// The configuration file with the real windows: what a load puts into the controls and shared
// settings, what a save writes from them, and a save that cannot be written.
#include "configfixture.h"
#include "support/fifoguard.h"
#include "support/filesizelimit.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QPushButton>
#include <QRadioButton>

namespace {

using ConfigLoad = ConfigTest;

class ConfigSave : public ConfigTest
{
protected:
    // Loads the configuration file and saves it into a new one (or over it). What a load leaves
    // for later (the multimeter's restore at the next connection, the wide layout once the
    // message loop runs) is saved from what the program shows by then: here, what the file asked
    // for.
    void LoadAndSaveAnew(bool anew = true)
    {
        const int widePosted = Posted(MainNotify::WideLayout);
        w->LoadConfiguration();
        DmmAuto = DmmSetAuto;
        Pick(ui->dmmFuncRG, DmmSetFunc);
        Pick(ui->dmmRangRG, DmmSetRange);
        Wide = Posted(MainNotify::WideLayout) > widePosted;
        if (anew) {
            ASSERT_TRUE(QFile::remove(ConfigPath()));
        }
        w->SaveConfiguration();
        EXPECT_EQ(Status(), " Saved: " + ConfigPath());
    }
    static void Pick(QWidget *group, int index)
    {
        const QList<QRadioButton *> buttons = group->findChildren<QRadioButton *>();
        for (int i = 0; i < buttons.size(); ++i) {
            buttons[i]->setAutoExclusive(false);
            buttons[i]->setChecked(i == index);
            buttons[i]->setAutoExclusive(true);
        }
    }
};

TEST_F(ConfigLoad, WithoutAFileEveryKeyTakesItsDefault)
{
    ASSERT_EQ(CommUi()->hoste->text(), "COM1"); // the form's own text
    ui->frontstb->showMessage("before");
    w->LoadConfiguration();
    EXPECT_TRUE(QFileInfo(CfgDir).isDir());
    EXPECT_EQ(CommUi()->hoste->text(), "");
    EXPECT_EQ(CommUi()->porte->text(), "115200");
    EXPECT_EQ(SaveMeasEvery, 10);
    EXPECT_EQ(GraphAddMs, 20);
    EXPECT_TRUE(DirForSN);
    EXPECT_TRUE(EnableComm);
    EXPECT_TRUE(ui->commmn->isEnabled());
    EXPECT_TRUE(ResetOnConnect);
    EXPECT_FALSE(UseFiltCurr);
    EXPECT_EQ(NtcA, 0.001125308852122);
    EXPECT_EQ(NtcC, 8.5663516e-08);
    EXPECT_EQ(MonoFontName, "Lucida Console");
    EXPECT_EQ(ui->stata->font().pointSize(), 32);
    EXPECT_EQ(ui->statv->font().pointSize(), 32);
    EXPECT_EQ(MacroCaption[3], "Read Identification");
    EXPECT_EQ(MacroCmd[3], "*idn?");
    EXPECT_EQ(ui->selprgmn->text(), "Program loaded from JUX configuration...");
    EXPECT_EQ(Status(), "before"); // nothing was loaded
    EXPECT_EQ(Posted(MainNotify::WideLayout), 0);
    // The grid shows the empty program, evaluated.
    EXPECT_EQ(Column(2), "0s|0s|0s|0s|0s|0s");
    EXPECT_EQ(Column(3), "0.000|0.000|0.000|0.000|0.000|0.000");
}

TEST_F(ConfigLoad, EveryKeyReachesItsPlace)
{
    WriteConfig("[device]\n"
                "Address=/dev/ttyUSB7\n"
                "Port=9600\n"
                "LinuxLockPort=1\n"
                "InitString0=SYST:BEEP\n"
                "InitString5=*cls\n"
                "ResetOnConnect=0\n"
                "RestoreDMMSettings=1\n"
                "DmmSetAuto=1\n"
                "DmmSetFunc=2\n"
                "DmmSetRange=3\n"
                "RestartProgramAtEnd=1\n"
                "CurrentFilter=1\n"
                "ConnectAutomatically=1\n"
                "SaveMeasEvery=60\n"
                "GraphAddEvery=250\n"
                "[PROGRAM]\n"
                "TaskbarVAW=1\n"
                "OnOutClearStat=1\n"
                "DirForSN=0\n"
                "EnableComm=0\n"
                "ThermCoefA=0.001\n"
                "ThermCoefB=0.0002\n"
                "ThermCoefC=1e-07\n"
                "DefaultWatt=1500\n"
                "DisplaysFontSize=8\n"
                "MonospaceFont=DejaVu Sans Mono\n"
                "[Curve]\n"
                "Duration001=60\nVolt001=5000\nAmpe001=250\n"
                "Duration003=5\nVolt003=12000\nAmpe003=1000\n"
                "[Macro]\n"
                "Caption1=Beep\nCommand1=SYST:BEEP\n");
    w->LoadConfiguration();
    EXPECT_EQ(CommUi()->hoste->text(), "/dev/ttyUSB7");
    EXPECT_EQ(CommUi()->porte->text(), "9600");
    EXPECT_TRUE(LinuxLockPort);
    EXPECT_EQ(InitStrs[0].get(), "SYST:BEEP");
    EXPECT_EQ(InitStrs[1].get(), "");
    EXPECT_EQ(InitStrs[5].get(), "*cls");
    EXPECT_FALSE(ResetOnConnect);
    EXPECT_TRUE(CommUi()->RestoreDmmSetMN->isChecked());
    EXPECT_TRUE(DmmSetAuto);
    EXPECT_EQ(DmmSetFunc, 2);
    EXPECT_EQ(DmmSetRange, 3);
    EXPECT_TRUE(CommUi()->prgrestartmn->isChecked());
    EXPECT_TRUE(ui->cur_filter_mn->isChecked());
    EXPECT_TRUE(UseFiltCurr);
    EXPECT_TRUE(CommUi()->autoconnectmn->isChecked());
    EXPECT_EQ(SaveMeasEvery, 60);
    EXPECT_EQ(GraphAddMs, 250);
    EXPECT_TRUE(ui->vatittlemn->isChecked());
    EXPECT_TRUE(ui->OnOutpuClearStatMN->isChecked());
    EXPECT_FALSE(DirForSN);
    EXPECT_FALSE(EnableComm);
    EXPECT_EQ(NtcA, 0.001);
    EXPECT_EQ(NtcB, 0.0002);
    EXPECT_EQ(NtcC, 1e-07);
    EXPECT_EQ(DefaultWatt, 1.5);
    EXPECT_EQ(DisplaysFontSize, 8);
    EXPECT_EQ(MacroCaption[1], "Beep");
    EXPECT_EQ(MacroCmd[1], "SYST:BEEP");
    EXPECT_EQ(MacroCaption[3], "Read Identification");

    EXPECT_EQ(Status(), " Loaded configuration: JUX-PSU.ini");
    // The program: up to its last step with a duration, missing keys read as -1.
    EXPECT_EQ(Column(2), "1m|0s|5s");
    EXPECT_EQ(Column(3), "5.000|-0.001|12.000");
    EXPECT_EQ(Column(4), "0.250|-0.001|1.000");

    // The communication window cannot be opened from the menu.
    EXPECT_FALSE(ui->commmn->isEnabled());
    ui->commmn->trigger();
    EXPECT_FALSE(psucomf->isVisible());
    // Its adjustment page shows the intervals once it is shown.
    psucomf->show();
    EXPECT_EQ(CommUi()->saveveryed->text(), "1m");
    EXPECT_EQ(CommUi()->AddGraphDelay->text(), "250 ms");

    // Fonts: the readouts keep a size of 8 points, the monospace family everywhere it belongs.
    for (QLabel *readout : {ui->stata, ui->statv, ui->statr, ui->statp})
        EXPECT_EQ(readout->font().pointSize(), 8) << readout->objectName().toStdString();
    if (QFontDatabase::hasFamily("DejaVu Sans Mono")) {
        for (QWidget *c :
             {static_cast<QWidget *>(ui->psustatusl), static_cast<QWidget *>(ui->sruntime),
              static_cast<QWidget *>(ui->psuinfost), static_cast<QWidget *>(ui->frontstb),
              static_cast<QWidget *>(ui->statv), static_cast<QWidget *>(ui->stata),
              static_cast<QWidget *>(ui->statr), static_cast<QWidget *>(ui->statp),
              static_cast<QWidget *>(ui->statDMM), static_cast<QWidget *>(CommUi()->LogMemo)})
            EXPECT_EQ(c->font().family(), "DejaVu Sans Mono") << c->objectName().toStdString();
    }
    EXPECT_EQ(ui->statDMM->font().pixelSize(), 43); // keeps its own size
}

// A file written by hand for its macros has no program: the empty one stays, and no step of
// -0.001 V (the reading of a missing key) becomes the setpoint.
TEST_F(ConfigLoad, FileWithoutAProgramKeepsTheEmptyOne)
{
    WriteConfig("[Macro]\nCaption1=Beep\nCommand1=SYST:BEEP\n");
    w->LoadConfiguration();
    EXPECT_EQ(Status(), " Loaded configuration: JUX-PSU.ini");
    EXPECT_EQ(Column(2), "0s|0s|0s|0s|0s|0s");
    EXPECT_EQ(Column(3), "0.000|0.000|0.000|0.000|0.000|0.000");
    EXPECT_EQ(VoltSetpoint, 0.0);
    EXPECT_EQ(CurrSetpoint, 0.0);

    // With a [Curve] section, its missing keys read as they do in a program file.
    WriteConfig("[Curve]\nDuration002=5\nVolt002=1000\nAmpe002=100\n");
    w->LoadConfiguration();
    EXPECT_EQ(Column(2), "0s|5s");
    EXPECT_EQ(Column(3), "-0.001|1.000");
}

// Before a supply is identified no maximum is known: the program's step loaded with the
// configuration stands in the fields with its own values. The identification holds it to the
// model's maxima (a 30 V, 5 A model here), and the fields show what is held.
TEST_F(ConfigLoad, ProgramStepStandsUntilTheSupplyIsKnown)
{
    const struct {
        const char *volt, *amp; // as the file holds them
        const char *loadedVolt, *loadedAmp;
        double heldVolt, heldAmp;
        const char *shownVolt, *shownAmp;
    } rows[] = {
        {"5000", "100", "5.000", "0.100", 5, 0.1, "5.000", "0.100"},
        {"40000", "6000", "40.000", "6.000", 30, 5, "30.000", "5.000"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.volt);
        MaxVolt = 0;
        MaxAmp = 0;
        WriteConfig(QByteArray("[Curve]\nDuration001=10\nVolt001=") + r.volt + "\nAmpe001=" + r.amp
                    + "\n");
        w->LoadConfiguration();
        EXPECT_EQ(ui->volted->text(), r.loadedVolt);
        EXPECT_EQ(ui->amped->text(), r.loadedAmp);
        EXPECT_EQ(VoltSetpoint, QByteArray(r.volt).toDouble() / 1000);
        EXPECT_EQ(CurrSetpoint, QByteArray(r.amp).toDouble() / 1000);

        MaxVolt = 30;
        MaxAmp = 5;
        const int sent = comm->Count(CommRequest::SendSetpoints);
        Notify(MainNotify::DeviceInfo);
        EXPECT_EQ(VoltSetpoint, r.heldVolt);
        EXPECT_EQ(CurrSetpoint, r.heldAmp);
        EXPECT_EQ(ui->volted->text(), r.shownVolt);
        EXPECT_EQ(ui->amped->text(), r.shownAmp);
        EXPECT_EQ(comm->Count(CommRequest::SendSetpoints), sent); // the next line carries them
    }
}

// The wide layout follows "WideWindow" alone, once the message loop runs.
TEST_F(ConfigLoad, WideWindowAsksForTheWideLayout)
{
    struct Case {
        const char *text;
        int posted;
    };
    const Case cases[] = {
        {"[Program]\nWideWindow=1\n", 1}, {"[Program]\nWideWindow=yes\n", 0}, {"", 0}};
    int before = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        WriteConfig(c.text);
        w->LoadConfiguration();
        EXPECT_EQ(Posted(MainNotify::WideLayout) - before, c.posted);
        before = Posted(MainNotify::WideLayout);
    }
}

// The readout size is lowered until it fits the readout (here 45 pixels high at 96 dpi); sizes
// that are no font size start from the default.
TEST_F(ConfigLoad, ReadoutFontSizeFitsTheReadout)
{
    ASSERT_EQ(ui->stata->logicalDpiY(), 96);
    ui->stata->resize(ui->stata->width(), 45);
    struct Case {
        const char *size;
        int pt;
    };
    const Case cases[] = {{"100", 32}, {"8", 8}, {"0", 32}, {"-1", 32}, {"100000", 32}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size);
        WriteConfig(QByteArray("[Program]\nDisplaysFontSize=") + c.size + "\n");
        w->LoadConfiguration();
        for (QLabel *readout : {ui->stata, ui->statv, ui->statr, ui->statp})
            EXPECT_EQ(readout->font().pointSize(), c.pt) << readout->objectName().toStdString();
    }
}

TEST_F(ConfigSave, KeepsWhatItDoesNotWriteAndRewritesTheProgram)
{
    WriteConfig("; my bench\n"
                "[Device]\n"
                "Port=9600\n"
                "ToolKey=keep me\n"
                "[Curve]\n"
                "Duration001=1\nVolt001=1000\nAmpe001=100\n"
                "Duration005=5\nVolt005=5000\nAmpe005=500\n"
                "Comment=old\n"
                "[Other Tool]\n"
                "Window=3\n");
    w->LoadConfiguration();
    SetGrid({{"10", "1.5", "0.1"}, {"20", "2.5", "0.2"}});
    CommUi()->hoste->setText("/dev/ttyS3");
    CommUi()->autoconnectmn->setChecked(true);
    ui->OnOutpuClearStatMN->setChecked(true);
    ui->dmmFuncRG->findChild<QRadioButton *>("dmmFunc2")->setChecked(true);
    DmmAuto = true;
    Wide = true;
    MacroCmd[7] = "OUTP 1"; // the file is the only editor; what the program holds goes back
    CommUi()->saveccfgmn->trigger();

    EXPECT_EQ(Status(), " Saved: " + ConfigPath());
    const QByteArray text = ConfigText();
    const auto at = [&](const char *s) { return text.indexOf(s); };
    EXPECT_EQ(at("; my bench\n"), 0) << text.toStdString();
    EXPECT_NE(at("[Device]\nPort=9600\nToolKey=keep me\nAddress=/dev/ttyS3\n"), -1);
    EXPECT_NE(at("ConnectAutomatically=1\n"), -1);
    EXPECT_NE(at("DmmSetAuto=1\nDmmSetFunc=2\nDmmSetRange=-1\n"), -1);
    EXPECT_NE(at("OnOutClearStat=1\n"), -1);
    EXPECT_NE(at("WideWindow=1\n"), -1);
    EXPECT_NE(at("Caption7=\nCommand7=OUTP 1\n"), -1);
    // The other tool's section stays where it was; [Curve] holds the grid's two steps only, in
    // its old place.
    EXPECT_LT(at("[Other Tool]\nWindow=3\n"), at("[Program]"));
    EXPECT_NE(at("[Curve]\nDuration001=10\nVolt001=1500\nAmpe001=100\n"
                 "Duration002=20\nVolt002=2500\nAmpe002=200\n[Other Tool]\n"),
              -1)
        << text.toStdString();
    EXPECT_EQ(at("Duration005"), -1);
    EXPECT_EQ(at("Comment=old"), -1);
    Wide = false;
}

TEST_F(ConfigSave, NewFileTakesTheSectionsInTheirOrder)
{
    w->LoadConfiguration();
    SetGrid({{"5", "1", "0.5"}});
    w->SaveConfiguration();
    const QByteArray text = ConfigText();
    const qsizetype device = text.indexOf("[Device]\nAddress=\nPort=115200\nLinuxLockPort=0\n");
    const qsizetype program = text.indexOf("\n[Program]\nTaskbarVAW=0\n");
    const qsizetype curve = text.indexOf("\n[Curve]\nDuration001=5\nVolt001=1000\nAmpe001=500\n\n");
    const qsizetype macro = text.indexOf("\n[Macro]\nCaption1=\nCommand1=\nCaption2=\n");
    EXPECT_EQ(device, 0) << text.toStdString();
    EXPECT_LT(device, program);
    EXPECT_LT(program, curve);
    EXPECT_LT(curve, macro);
    EXPECT_TRUE(text.endsWith("Caption12=\nCommand12=\n"));
    // The default macro 3 is in the file now.
    EXPECT_NE(text.indexOf("Caption3=Read Identification\nCommand3=*idn?\n"), -1);
}

// A file with every key off its default, in the order a save writes a new file. Loaded and
// saved into a new file, it comes back byte for byte: every key reaches its place in the program
// and is written from there, in its place and form.
const QByteArray EveryKeyOffItsDefault = "[Device]\n"
                                         "Address=/dev/ttyUSB7\n"
                                         "Port=9600\n"
                                         "LinuxLockPort=1\n"
                                         "ResetOnConnect=0\n"
                                         "RestartProgramAtEnd=1\n"
                                         "CurrentFilter=1\n"
                                         "ConnectAutomatically=1\n"
                                         "SaveMeasEvery=60\n"
                                         "GraphAddEvery=250\n"
                                         "RestoreDMMSettings=1\n"
                                         "DmmSetAuto=1\n"
                                         "DmmSetFunc=2\n"
                                         "DmmSetRange=3\n"
                                         "InitString0=SYST:BEEP\n"
                                         "InitString1=*cls\n"
                                         "InitString2=VOLT 1\n"
                                         "InitString3=CURR 0.5\n"
                                         "InitString4=OUTP 0\n"
                                         "InitString5=SYST:REM\n"
                                         "\n\n"
                                         "[Program]\n"
                                         "TaskbarVAW=1\n"
                                         "OnOutClearStat=1\n"
                                         "DirForSN=0\n"
                                         "EnableComm=0\n"
                                         "WideWindow=1\n"
                                         "MonospaceFont=DejaVu Sans Mono\n"
                                         "DisplaysFontSize=8\n"
                                         "DefaultWatt=1500\n"
                                         "ThermCoefA=0.0011\n"
                                         "ThermCoefB=0.00025\n"
                                         "ThermCoefC=9.5e-08\n"
                                         "\n\n"
                                         "[Curve]\n"
                                         "Duration001=60\n"
                                         "Volt001=5000\n"
                                         "Ampe001=250\n"
                                         "Duration002=5\n"
                                         "Volt002=12000\n"
                                         "Ampe002=1000\n"
                                         "\n\n"
                                         "[Macro]\n"
                                         "Caption1=Beep\nCommand1=SYST:BEEP\n"
                                         "Caption2=On\nCommand2=OUTP 1\n"
                                         "Caption3=Who\nCommand3=*idn?\n"
                                         "Caption4=Off\nCommand4=OUTP 0\n"
                                         "Caption5=5 V\nCommand5=VOLT 5\n"
                                         "Caption6=12 V\nCommand6=VOLT 12\n"
                                         "Caption7=0.1 A\nCommand7=CURR 0.1\n"
                                         "Caption8=1 A\nCommand8=CURR 1\n"
                                         "Caption9=Errors\nCommand9=SYST:ERR?\n"
                                         "Caption10=Local\nCommand10=SYST:LOC\n"
                                         "Caption11=Remote\nCommand11=SYST:REM\n"
                                         "Caption12=Reset\nCommand12=*rst\n";

TEST_F(ConfigSave, EveryKeyComesBackAsItWasLoaded)
{
    WriteConfig(EveryKeyOffItsDefault);
    LoadAndSaveAnew();
    EXPECT_EQ(Posted(MainNotify::WideLayout), 1);
    EXPECT_TRUE(DmmSetAuto);
    EXPECT_EQ(DmmSetFunc, 2);
    EXPECT_EQ(DmmSetRange, 3);
    EXPECT_EQ(ConfigText().toStdString(), EveryKeyOffItsDefault.toStdString());
}

// Each key alone off its default, in a file of defaults as a save writes them: it comes back in
// its own line and moves no other, so no two keys share a place in the program.
// Lines that end in a lone CR (an old Mac editor, or one line of a CR LF file edited there) keep
// that end through a save: saved with nothing changed, the file keeps every byte; a changed value
// changes its own line only.
TEST_F(ConfigSave, LoneCarriageReturnsKeepTheirBytes)
{
    QByteArray mixed = QByteArray(EveryKeyOffItsDefault).replace("\n", "\r\n");
    for (const char *line : {"Port=9600", "[Program]", "WideWindow=1", "Caption5=5 V"})
        mixed.replace(QByteArray(line) + "\r\n", QByteArray(line) + "\r");
    mixed.replace("\r\n\r\n[Curve]", "\r\r[Curve]");
    mixed.prepend("; edited on an old Mac\r");
    const struct {
        const char *name;
        QByteArray file;
    } rows[] = {
        {"every line ends in a lone CR", QByteArray(EveryKeyOffItsDefault).replace("\n", "\r")},
        {"CR LF with some lone CRs among them", mixed},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        WriteConfig(r.file);
        LoadAndSaveAnew(false);
        EXPECT_TRUE(ConfigText() == r.file) << ConfigText().toStdString();

        CommUi()->porte->setText("19200");
        MacroCaption[5] = "6 V";
        w->SaveConfiguration();
        QByteArray expected = r.file;
        expected.replace("Port=9600\r", "Port=19200\r").replace("Caption5=5 V", "Caption5=6 V");
        EXPECT_TRUE(ConfigText() == expected) << ConfigText().toStdString();
        Wide = false;
    }
}

TEST_F(ConfigSave, EachKeyAloneComesBackInItsOwnLine)
{
    w->LoadConfiguration();
    w->SaveConfiguration();
    const QByteArray defaults = ConfigText();
    QByteArray section;
    for (const QByteArray &line : EveryKeyOffItsDefault.split('\n')) {
        if (line.startsWith('['))
            section = line;
        const qsizetype eq = line.indexOf('=');
        if (eq < 0 || section == "[Curve]")
            continue;
        SCOPED_TRACE(line.toStdString());
        QByteArray text = defaults;
        const qsizetype at = text.indexOf("\n" + line.left(eq + 1)) + 1;
        ASSERT_GT(at, 0);
        text.replace(at, text.indexOf('\n', at) - at, line);
        WriteConfig(text);
        LoadAndSaveAnew();
        EXPECT_EQ(ConfigText().toStdString(), text.toStdString());
    }
}

// A V or A cell that is not a number stops the save before anything is written.
TEST_F(ConfigSave, BadGridCellWritesNothing)
{
    w->LoadConfiguration();
    SetGrid({{"5", "1", "0.5"}});
    SetCell(3, 1, "abc");
    ui->frontstb->showMessage("before");
    BoxAnswerer ok(QMessageBox::Ok);
    w->SaveConfiguration();
    ASSERT_EQ(ok.texts.size(), 1);
    EXPECT_EQ(ok.texts[0], "Step 1: the V cell holds \"abc\", which is not a number.");
    EXPECT_FALSE(QFile::exists(ConfigPath()));
    EXPECT_EQ(Status(), "before");
}

// A write that fails part-way (the disk full, here a file size limit) leaves the old file whole
// and says why; so does a folder that cannot be made.
TEST_F(ConfigSave, FailedWriteKeepsTheOldFileAndSaysWhy)
{
    const QByteArray old = "[Device]\nAddress=/dev/ttyUSB0\n";
    WriteConfig(old);
    w->LoadConfiguration();
    ui->frontstb->showMessage("before");
    {
        BoxAnswerer ok(QMessageBox::Ok);
        {
            const FileSizeLimit limit(200); // the new file is larger
            ASSERT_TRUE(limit.InForce());
            w->SaveConfiguration();
        }
        ASSERT_EQ(ok.texts.size(), 1) << Status().toStdString();
        EXPECT_EQ(ok.texts[0], "The configuration file\n" + ConfigPath()
                                   + "\ncannot be written: File too large");
    }
    EXPECT_EQ(ConfigText(), old);
    EXPECT_EQ(QDir(CfgDir).entryList(QDir::Files | QDir::Hidden), QStringList{"JUX-PSU.ini"});
    EXPECT_EQ(Status(), "before");

    // The folder's place is taken by a file: no folder, no file, the reason in the box.
    QDir(CfgDir).removeRecursively();
    const QString folder = QDir::cleanPath(CfgDir);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(folder).absolutePath()));
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    BoxAnswerer ok(QMessageBox::Ok);
    w->SaveConfiguration();
    ASSERT_EQ(ok.texts.size(), 1);
    EXPECT_TRUE(
        ok.texts[0].startsWith("The configuration file\n" + ConfigPath() + "\ncannot be written: "))
        << ok.texts[0].toStdString();
    EXPECT_GT(ok.texts[0].size(),
              ("The configuration file\n" + ConfigPath() + "\ncannot be written: ").size());
    EXPECT_EQ(Status(), "before");
}

// A file that is there but cannot be read loads nothing, says so, and is never overwritten.
TEST_F(ConfigSave, UnreadableFileIsLeftAsItIs)
{
    QDir().mkpath(ConfigPath()); // a folder where the file should be
    w->LoadConfiguration();
    EXPECT_TRUE(Status().startsWith(" Configuration not read: JUX-PSU.ini ("))
        << Status().toStdString();
    EXPECT_EQ(CommUi()->porte->text(), "115200");
    ui->frontstb->showMessage("before");
    BoxAnswerer ok(QMessageBox::Ok);
    w->SaveConfiguration();
    ASSERT_EQ(ok.texts.size(), 1);
    EXPECT_TRUE(ok.texts[0].contains("left as it is")) << ok.texts[0].toStdString();
    EXPECT_TRUE(QFileInfo(ConfigPath()).isDir());
    EXPECT_EQ(Status(), "before");
}

// A named pipe as the configuration file would keep the start-up waiting for a writer for good:
// it is refused at once like any file that cannot be read, and a save leaves it alone.
TEST_F(ConfigLoad, PipeAsConfigurationIsRefusedAtOnce)
{
    ASSERT_TRUE(QDir().mkpath(CfgDir));
    const FifoGuard pipe(ConfigPath());
    ASSERT_TRUE(pipe.Made());
    w->LoadConfiguration();
    EXPECT_EQ(Status(), " Configuration not read: JUX-PSU.ini (it is not a regular file)");
    EXPECT_EQ(CommUi()->porte->text(), "115200");
    {
        BoxAnswerer ok(QMessageBox::Ok);
        w->SaveConfiguration();
        ASSERT_EQ(ok.texts.size(), 1);
        EXPECT_EQ(ok.texts[0], "The configuration file\n" + ConfigPath()
                                   + "\ncannot be written: the existing file could not be read (it "
                                     "is not a regular file), so it is left as it is");
    }
    EXPECT_FALSE(pipe.Released());
    EXPECT_FALSE(QFileInfo(ConfigPath()).isFile());
}

// A file the program wrote and another tool and an editor changed since: a signature, Windows
// line ends, a Latin-1 caption, lines that are no entry (one of a megabyte), and the tool's own
// part of [Device] with a comment before it and a key given twice.
QByteArray EditedByOthers(QByteArray saved)
{
    saved.replace("Caption1=\n", "Caption1=Str\xF6m 5 \xB5"
                                 "A\n");
    saved.replace("[Device]\n", "[Device]\njust some text\n" + QByteArray(1024 * 1024, 'y') + "\n");
    saved.prepend("\xEF\xBB\xBF; from the bench PC\n");
    saved += "; the tool's own part\n[Device]\nPort=19200\nToolKey=1\n";
    return saved.replace("\n", "\r\n");
}

// Saved again with nothing changed, such a file keeps every byte; a changed value changes its
// own line only, and is written as UTF-8.
TEST_F(ConfigSave, WhatTheProgramDidNotChangeKeepsItsBytes)
{
    w->LoadConfiguration();
    SetGrid({{"10", "1.5", "0.1"}, {"20", "2.5", "0.2"}});
    w->SaveConfiguration();
    const QByteArray edited = EditedByOthers(ConfigText());
    WriteConfig(edited);

    w->LoadConfiguration();
    EXPECT_EQ(MacroCaption[1], QString::fromUtf8("Str\u00f6m 5 \u00b5A"));
    EXPECT_EQ(CommUi()->porte->text(), "115200"); // the first [Device] counts
    w->SaveConfiguration();
    EXPECT_EQ(Status(), " Saved: " + ConfigPath());
    EXPECT_TRUE(ConfigText() == edited) << ConfigText().left(300).toStdString();

    CommUi()->hoste->setText("/dev/ttyUSB1");
    MacroCaption[1] = QString::fromUtf8("Str\u00f6m 6 \u00b5A");
    w->SaveConfiguration();
    QByteArray expected = edited;
    expected.replace("Address=\r\n", "Address=/dev/ttyUSB1\r\n");
    expected.replace("Caption1=Str\xF6m 5 \xB5"
                     "A",
                     "Caption1=Str\xC3\xB6m 6 \xC2\xB5"
                     "A");
    EXPECT_TRUE(ConfigText() == expected) << ConfigText().left(300).toStdString();
}

} // namespace
