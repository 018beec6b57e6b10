// Broken or hostile configuration files: the windows load what can be read, take the defaults
// for the rest, and a save never destroys what it could not read.
#include "configfixture.h"

#include <QFontDatabase>
#include <QPushButton>

namespace {

class ConfigBadInput : public ConfigTest
{
protected:
    // Loads as the start-up does: configuration, then the macro buttons (removed again after).
    void Load()
    {
        w->LoadConfiguration();
        w->CreateMacroButtons();
        ui->tabInfo->setCurrentWidget(ui->tabmacro);
        QCoreApplication::processEvents();
        qDeleteAll(ui->tabmacro->findChildren<QPushButton *>());
    }
    // Bytes that are no text, the same every run.
    static QByteArray Noise(int size)
    {
        QByteArray b(size, '\0');
        std::uint32_t x = 12345;
        for (char &c : b) {
            x = x * 1103515245u + 12345u;
            c = char(x >> 24);
        }
        return b;
    }
};

TEST_F(ConfigBadInput, BinaryFileLoadsDefaultsAndIsNeverOverwritten)
{
    const QByteArray binary = "[Device]\nPort=9600\n" + Noise(64 * 1024);
    WriteConfig(binary);
    Load();
    EXPECT_EQ(CommUi()->porte->text(), "115200");
    EXPECT_EQ(MacroCaption[3], "Read Identification");
    EXPECT_TRUE(Status().startsWith(" Configuration not read: JUX-PSU.ini (it holds NUL bytes"))
        << Status().toStdString();
    BoxAnswerer ok(QMessageBox::Ok);
    w->SaveConfiguration();
    EXPECT_EQ(ok.texts.size(), 1);
    EXPECT_EQ(ConfigText(), binary);
}

TEST_F(ConfigBadInput, HugeFileAndHugeLines)
{
    // 10 MB: another tool's section of many keys between ours.
    QByteArray big = "[Device]\nPort=9600\n[Tool]\n";
    for (int i = 0; big.size() < 10 * 1024 * 1024; ++i)
        big += "Key" + QByteArray::number(i) + "=some value of the other tool\n";
    big += "[Macro]\nCaption5=Late\nCommand5=*idn?\n";
    WriteConfig(big);
    Load();
    EXPECT_EQ(CommUi()->porte->text(), "9600");
    EXPECT_EQ(MacroCaption[5], "Late");
    w->SaveConfiguration();
    EXPECT_EQ(Status(), " Saved: " + ConfigPath());
    EXPECT_NE(ConfigText().indexOf("Key1000=some value of the other tool\n"), -1);

    // Lines of 1 MB in every kind of text the program shows or sends.
    const QByteArray mega(1024 * 1024, 'x');
    WriteConfig("[Device]\nAddress=" + mega + "\nInitString0=" + mega
                + "\n[Program]\nMonospaceFont=" + mega + "\n[Macro]\nCaption1=" + mega
                + "\nCommand1=" + mega + "\n");
    Load();
    EXPECT_EQ(InitStrs[0].get().size(), mega.size());
    EXPECT_EQ(MacroCmd[1].size(), mega.size());
    EXPECT_EQ(ui->stata->font().family(),
              QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    EXPECT_FALSE(CommUi()->hoste->text().isEmpty());
    w->SaveConfiguration();
    EXPECT_EQ(Status(), " Saved: " + ConfigPath());
}

TEST_F(ConfigBadInput, OddValues)
{
    WriteConfig("[Device]\n"
                "Address=/dev/tty\xff\xfe\n"
                "Port=9600\n"
                "Port=19200\n"
                "GraphAddEvery=0\n"
                "SaveMeasEvery=2147483647\n"
                "[device]\n"
                "LinuxLockPort=1\n"
                "[Program]\n"
                "MonospaceFont=No Such Font 4711\n"
                "[Macro]\n"
                "Caption1=\xc3\x28 bad\n");
    Load();
    // Bytes that are not UTF-8 read as Latin-1.
    EXPECT_EQ(CommUi()->hoste->text(), QString::fromUtf8("/dev/tty\u00ff\u00fe"));
    EXPECT_EQ(CommUi()->porte->text(), "9600"); // the first of two counts
    EXPECT_TRUE(LinuxLockPort);                 // a section opened twice is one section
    EXPECT_EQ(GraphAddMs, 0);
    EXPECT_EQ(SaveMeasEvery, 2147483647);
    EXPECT_EQ(MonoFontName, "No Such Font 4711");
    EXPECT_EQ(ui->stata->font().family(),
              QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    EXPECT_EQ(MacroCaption[1], QString::fromUtf8("\u00c3( bad"));
    psucomf->show();
    EXPECT_EQ(CommUi()->saveveryed->text(), "3550w 5d 3h 14m 7s");
    EXPECT_EQ(CommUi()->AddGraphDelay->text(), "0 ms");

    w->SaveConfiguration();
    const QByteArray text = ConfigText();
    // What was read is written back as the file had it, the second Port included.
    EXPECT_NE(text.indexOf("Address=/dev/tty\xff\xfe\nPort=9600\nPort=19200\n"), -1)
        << text.toStdString();
    EXPECT_NE(text.indexOf("Caption1=\xc3\x28 bad\n"), -1);
    EXPECT_NE(text.indexOf("MonospaceFont=No Such Font 4711\n"), -1);
    EXPECT_NE(text.indexOf("SaveMeasEvery=2147483647\n"), -1);

    WriteConfig("[Device]\nGraphAddEvery=-5\n");
    Load();
    EXPECT_EQ(GraphAddMs, -5); // no bound: every reading is a graph sample
}

} // namespace
