// The configuration file's values without a window: defaults, reading rules, the order a save
// writes, the macro 3 default, the macro buttons' hints and places, and the readout font fitting.
#include "panel/configrules.h"
#include "platform/inifile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QVariant>
#include <functional>
#include <gtest/gtest.h>

namespace {

class ConfigRules : public ::testing::Test
{
protected:
    // Replaces the whole file with exactly these bytes and returns path, so Load can hand the
    // result straight to TIniFile.
    QString Write(const QByteArray &bytes)
    {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // The "<missing>" marker makes a comparison fail visibly when the file could not be opened,
    // instead of matching an empty file.
    QByteArray Read() const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // dmmAuto goes through as ReadConfig's second argument; NoFileGivesEveryDefault shows it
    // becomes the default of DmmSetAuto.
    TJuxConfig Load(const QByteArray &text, bool dmmAuto = false)
    {
        return ReadConfig(TIniFile(Write(text)), dmmAuto);
    }
    // dir must be declared before path: members are built in declaration order, so path's
    // initializer reads the folder of an already created QTemporaryDir.
    QTemporaryDir dir;
    QString path = dir.path() + "/JUX-PSU.ini";
};

TEST_F(ConfigRules, NoFileGivesEveryDefault)
{
    // Nothing has written path yet, so ReadConfig reads a file that does not exist and every field
    // must come out as its default.
    const TJuxConfig c = ReadConfig(TIniFile(path), false);
    EXPECT_EQ(c.Address, "");
    EXPECT_EQ(c.Port, "115200");
    EXPECT_FALSE(c.LinuxLockPort);
    for (const QString &s : c.InitStrs)
        EXPECT_EQ(s, "");
    EXPECT_TRUE(c.ResetOnConnect);
    EXPECT_FALSE(c.RestoreDMMSettings);
    EXPECT_FALSE(c.DmmSetAuto);
    EXPECT_EQ(c.DmmSetFunc, -1);
    EXPECT_EQ(c.DmmSetRange, -1);
    EXPECT_FALSE(c.RestartProgramAtEnd);
    EXPECT_FALSE(c.CurrentFilter);
    EXPECT_FALSE(c.ConnectAutomatically);
    EXPECT_EQ(c.SaveMeasEvery, 10);
    EXPECT_EQ(c.GraphAddMs, 20);
    EXPECT_FALSE(c.TaskbarVAW);
    EXPECT_FALSE(c.OnOutClearStat);
    EXPECT_TRUE(c.DirForSN);
    EXPECT_TRUE(c.EnableComm);
    EXPECT_FALSE(c.WideWindow);
    // Exact floating comparisons: the defaults must be these literals to the last bit, not merely
    // close to them.
    EXPECT_EQ(c.NtcA, 0.001125308852122);
    EXPECT_EQ(c.NtcB, 0.000234711863267);
    EXPECT_EQ(c.NtcC, 8.5663516e-08);
    EXPECT_EQ(c.DefaultWatt, -1.0);
    EXPECT_EQ(c.DisplaysFontSize, 32);
    EXPECT_EQ(c.MonoFontName, "Lucida Console");
    for (int i = 1; i <= 12; ++i) {
        SCOPED_TRACE(i);
        // Macro 3 is the only one with a default; the other eleven captions and commands stay
        // empty.
        EXPECT_EQ(c.MacroCaption[i], i == 3 ? "Read Identification" : "");
        EXPECT_EQ(c.MacroCmd[i], i == 3 ? "*idn?" : "");
    }
    // The multimeter's auto-range flag of the moment is the default of DmmSetAuto.
    EXPECT_TRUE(ReadConfig(TIniFile(path), true).DmmSetAuto);
}

// A file written by another tool or by hand: odd case, blanks, comments, unknown sections and
// keys, Windows line ends.
TEST_F(ConfigRules, FileFromAnotherTool)
{
    // This file exercises several reading rules. Section and key names match whatever their case.
    // Spaces around keys and values are trimmed. CR LF line ends are accepted. Lines starting with
    // ';' or '#' are skipped. A key under an unknown section, such as Address under [other tool],
    // does not reach the Device values.
    const TJuxConfig c = Load("; bench 3\r\n"
                              "[other tool]\r\n"
                              "Address=/dev/wrong\r\n"
                              "[DEVICE]\r\n"
                              "  address  =  /dev/ttyUSB1  \r\n"
                              "PORT=9600\r\n"
                              "# the supply resets itself\r\n"
                              "resetonconnect=0\r\n"
                              "initstring1=SYST:BEEP\r\n"
                              "InitString5 = *cls\r\n"
                              "Unknown=7\r\n"
                              "[program]\r\n"
                              "monospacefont=DejaVu Sans Mono\r\n"
                              "ThermCoefB = 2.5E-4\r\n"
                              "[MACRO]\r\n"
                              "caption12=Off\r\n"
                              "COMMAND12=output 0\r\n");
    EXPECT_EQ(c.Address, "/dev/ttyUSB1");
    EXPECT_EQ(c.Port, "9600");
    EXPECT_FALSE(c.ResetOnConnect);
    // InitStringN maps to InitStrs[N], counted from zero, so a missing InitString0 leaves
    // InitStrs[0] empty.
    EXPECT_EQ(c.InitStrs[0], "");
    EXPECT_EQ(c.InitStrs[1], "SYST:BEEP");
    EXPECT_EQ(c.InitStrs[5], "*cls");
    EXPECT_EQ(c.MonoFontName, "DejaVu Sans Mono");
    EXPECT_EQ(c.NtcB, 2.5e-4);
    EXPECT_EQ(c.MacroCaption[12], "Off");
    EXPECT_EQ(c.MacroCmd[12], "output 0");
    // Setting other macros does not remove macro 3's default.
    EXPECT_EQ(c.MacroCaption[3], "Read Identification");
}

TEST_F(ConfigRules, ValuesThatDoNotReadAsTheirTypeGiveTheDefault)
{
    // Each case is a whole file's text, a getter for one field and the expected value. Wrapping
    // both sides in QVariant lets bool, int and double fields share one table.
    struct Case {
        const char *line;
        std::function<QVariant(const TJuxConfig &)> get;
        QVariant expected;
    };
    const auto filter = [](const TJuxConfig &c) { return QVariant(c.CurrentFilter); };
    const auto reset = [](const TJuxConfig &c) { return QVariant(c.ResetOnConnect); };
    const auto every = [](const TJuxConfig &c) { return QVariant(c.SaveMeasEvery); };
    const auto graph = [](const TJuxConfig &c) { return QVariant(c.GraphAddMs); };
    const auto coefA = [](const TJuxConfig &c) { return QVariant(c.NtcA); };
    const auto watt = [](const TJuxConfig &c) { return QVariant(c.DefaultWatt); };
    // The table fixes several rules. Booleans read as integers, with any nonzero number true;
    // words such as yes, true or no read as false, not as the default. An empty value gives the
    // default. Integers must be plain decimal in int range, surrounding spaces allowed; 2147483648
    // overflows and falls back to 10. Doubles need a dot, and nan is refused. DefaultWatt is held
    // in the file as whole milliwatts, so 2500 gives 2.5 W, and 2.5 is no integer and gives -1.
    const Case cases[] = {
        {"[Device]\nCurrentFilter=yes", filter, false},
        {"[Device]\nCurrentFilter=true", filter, false},
        {"[Device]\nCurrentFilter=1", filter, true},
        {"[Device]\nCurrentFilter=10", filter, true},
        {"[Device]\nCurrentFilter=", filter, false},
        {"[Device]\nResetOnConnect=", reset, true}, // empty: the default
        {"[Device]\nResetOnConnect=no", reset, false},
        {"[Device]\nResetOnConnect=0", reset, false},
        {"[Device]\nSaveMeasEvery=-1", every, -1},
        {"[Device]\nSaveMeasEvery= 60 ", every, 60},
        {"[Device]\nSaveMeasEvery=1.5", every, 10},
        {"[Device]\nSaveMeasEvery=abc", every, 10},
        {"[Device]\nSaveMeasEvery=0x10", every, 10},
        {"[Device]\nSaveMeasEvery=2147483647", every, 2147483647},
        {"[Device]\nSaveMeasEvery=2147483648", every, 10},
        {"[Device]\nGraphAddEvery=0", graph, 0}, // no bound
        {"[Device]\nGraphAddEvery=-5", graph, -5},
        {"[Program]\nThermCoefA=1.5e-3", coefA, 1.5e-3},
        {"[Program]\nThermCoefA=1,5", coefA, 0.001125308852122},
        {"[Program]\nThermCoefA=nan", coefA, 0.001125308852122},
        {"[Program]\nThermCoefA=", coefA, 0.001125308852122},
        {"[Program]\nDefaultWatt=2500", watt, 2.5},
        {"[Program]\nDefaultWatt=2.5", watt, -1.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        // Load rewrites the file for every case, so no case sees the keys of an earlier one.
        EXPECT_EQ(c.get(Load(c.line)), c.expected);
    }
}

TEST_F(ConfigRules, Macro3Default)
{
    struct Case {
        const char *macro;
        const char *caption;
        const char *command;
    };
    // The default appears only when Caption3 and Command3 are both absent or empty. Once either
    // has text, the other stays as the file has it.
    const Case cases[] = {
        {"", "Read Identification", "*idn?"},
        {"Caption3=\nCommand3=\n", "Read Identification", "*idn?"},
        {"Caption3=Beep\n", "Beep", ""},           // caption only: no default command
        {"Command3=SYST:BEEP\n", "", "SYST:BEEP"}, // command only: no caption, disabled
        {"Caption03=X\nCommand03=Y\n", "Read Identification", "*idn?"}, // no leading zeros
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.macro);
        const TJuxConfig cfg = Load(QByteArray("[Macro]\n") + c.macro);
        EXPECT_EQ(cfg.MacroCaption[3], c.caption);
        EXPECT_EQ(cfg.MacroCmd[3], c.command);
    }
}

// A new file lists the keys in the order they are written; an existing one keeps its keys in
// their places, other tools' keys and sections included, and adds new keys at the end of their
// section.
TEST_F(ConfigRules, SaveOrder)
{
    // Starts from the defaults of the absent file, then changes a few values so the written file
    // is not all defaults.
    TJuxConfig c = ReadConfig(TIniFile(path), false);
    c.Address = "/dev/ttyACM0";
    c.InitStrs[2] = "*cls";
    // The expected text below holds DefaultWatt=-2097151, and the read-back check confirms that
    // -2097.151 W round-trips exactly through milliwatts.
    c.DefaultWatt = -2097.151; // written back as it was read, not one milliwatt less
    {
        // The block ends the TMemIniFile before the file is read back.
        TMemIniFile ini(path);
        WriteConfigSettings(ini, c);
        WriteConfigMacros(ini, c);
        ASSERT_TRUE(ini.UpdateFile()) << ini.ErrorText().toStdString();
    }
    // Layout of a new file: the Device keys, then InitString0 to InitString5, then Program, then
    // Macro. Two empty lines separate one section from the next.
    QByteArray expected = "[Device]\n"
                          "Address=/dev/ttyACM0\n"
                          "Port=115200\n"
                          "LinuxLockPort=0\n"
                          "ResetOnConnect=1\n"
                          "RestartProgramAtEnd=0\n"
                          "CurrentFilter=0\n"
                          "ConnectAutomatically=0\n"
                          "SaveMeasEvery=10\n"
                          "GraphAddEvery=20\n"
                          "RestoreDMMSettings=0\n"
                          "DmmSetAuto=0\n"
                          "DmmSetFunc=-1\n"
                          "DmmSetRange=-1\n"
                          "InitString0=\n"
                          "InitString1=\n"
                          "InitString2=*cls\n"
                          "InitString3=\n"
                          "InitString4=\n"
                          "InitString5=\n"
                          "\n\n"
                          "[Program]\n"
                          "TaskbarVAW=0\n"
                          "OnOutClearStat=0\n"
                          "DirForSN=1\n"
                          "EnableComm=1\n"
                          "WideWindow=0\n"
                          "MonospaceFont=Lucida Console\n"
                          "DisplaysFontSize=32\n"
                          "DefaultWatt=-2097151\n"
                          "ThermCoefA=0.001125308852122\n"
                          "ThermCoefB=0.000234711863267\n"
                          "ThermCoefC=8.5663516e-08\n"
                          "\n\n"
                          "[Macro]\n";
    // The loop writes a Caption and Command pair for each of the 12 macros, and macro 3's default
    // is written out like any other value.
    for (int i = 1; i <= 12; ++i)
        expected += i == 3 ? QByteArray("Caption3=Read Identification\nCommand3=*idn?\n")
                           : "Caption" + QByteArray::number(i) + "=\nCommand"
                                 + QByteArray::number(i) + "=\n";
    EXPECT_EQ(Read().toStdString(), expected.toStdString());
    EXPECT_EQ(ReadConfig(TIniFile(path), false).DefaultWatt, -2097.151);

    // Another tool's additions stay where they are; ours keep their places.
    QByteArray edited = Read();
    // A foreign key is placed inside our section, after Port, and a foreign section is added at
    // the end of the file.
    edited.replace("Port=115200\n", "Port=115200\nToolKey=keep me\n");
    edited += "\n[Tool]\nWindow=3\n";
    Write(edited);
    // Only Port changes, so the new value must replace the old one in its own line.
    c.Port = "9600";
    TMemIniFile again(path);
    WriteConfigSettings(again, c);
    WriteConfigMacros(again, c);
    ASSERT_TRUE(again.UpdateFile());
    const QByteArray after = Read();
    // Address, the new Port, the foreign key and LinuxLockPort in this order prove that existing
    // lines are updated in place and the foreign key is not moved.
    EXPECT_NE(after.indexOf("Address=/dev/ttyACM0\nPort=9600\nToolKey=keep me\nLinuxLockPort=0\n"),
              -1)
        << after.toStdString();
    // Ending with the foreign section shows that nothing of ours is appended after it: every key
    // of ours already had a line.
    EXPECT_TRUE(after.endsWith("[Tool]\nWindow=3\n")) << after.toStdString();
}

// Every value off its default, written into a new file and read back: the same values, and
// written again, the same bytes.
TEST_F(ConfigRules, EveryKeyRoundTrips)
{
    // Every field is set off its default, so a key that is not written or not read back makes the
    // round trip differ.
    TJuxConfig c;
    c.Address = "/dev/ttyUSB7";
    c.Port = "9600";
    c.LinuxLockPort = true;
    c.InitStrs = {"SYST:BEEP", "*cls", "VOLT 1", "CURR 0.5", "OUTP 0", "SYST:REM"};
    c.ResetOnConnect = false;
    c.RestoreDMMSettings = true;
    c.DmmSetAuto = true;
    c.DmmSetFunc = 2;
    c.DmmSetRange = 3;
    c.RestartProgramAtEnd = true;
    c.CurrentFilter = true;
    c.ConnectAutomatically = true;
    c.SaveMeasEvery = 60;
    c.GraphAddMs = 250;
    c.TaskbarVAW = true;
    c.OnOutClearStat = true;
    c.DirForSN = false;
    c.EnableComm = false;
    c.WideWindow = true;
    c.NtcA = 0.0011;
    c.NtcB = 0.00025;
    c.NtcC = 9.5e-08;
    c.DefaultWatt = 2.5;
    c.DisplaysFontSize = 8;
    c.MonoFontName = "DejaVu Sans Mono";
    // Macros are indexed from 1 up to MacroCount inclusive.
    for (int i = 1; i <= MacroCount; ++i) {
        c.MacroCaption[i] = "Macro " + QString::number(i);
        c.MacroCmd[i] = "SYST:BEEP " + QString::number(i);
    }
    const auto save = [](const QString &file, const TJuxConfig &values) {
        TMemIniFile ini(file);
        WriteConfigSettings(ini, values);
        WriteConfigMacros(ini, values);
        EXPECT_TRUE(ini.UpdateFile()) << ini.ErrorText().toStdString();
    };
    save(path, c);
    const TJuxConfig back = ReadConfig(TIniFile(path), false);
    // The second save goes to a different, new file, so equal bytes show that reading and writing
    // again is stable for a new file.
    const QString again = dir.path() + "/again.ini";
    save(again, back);
    QFile written(again);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll().toStdString(), Read().toStdString());
    EXPECT_TRUE(back == c);
}

TEST(MacroRules, HintsAndPlaces)
{
    // A command with a '?' anywhere in it gets the status-bar hint, preceded by the command
    // itself. Any other command, the empty one included, gets the quoted Send Command text.
    EXPECT_EQ(MacroHint("*idn?"), "*idn?\nResult will be shown in Status Bar...");
    EXPECT_EQ(MacroHint("VOLT 1;MEAS:VOLT?;CURR 1"),
              "VOLT 1;MEAS:VOLT?;CURR 1\nResult will be shown in Status Bar...");
    EXPECT_EQ(MacroHint("output 1"), "Send Command: \"output 1\" to device.");
    EXPECT_EQ(MacroHint(""), "Send Command: \"\" to device.");

    // Odd macros sit at x 12 and even ones at x 256, two to a row. Each button is 228 wide, and
    // the row top is 16 + row × (height + 10). With height 30 the rows start 40 apart; with height
    // 28, macro 4 is in row 1 at 16 + 38 = 54.
    const int tops[] = {16, 56, 96, 136, 176, 216};
    for (int i = 1; i <= 12; ++i) {
        SCOPED_TRACE(i);
        const QRect r = MacroButtonBounds(i, 30);
        EXPECT_EQ(r, QRect(i % 2 ? 12 : 256, tops[(i - 1) / 2], 228, 30));
    }
    EXPECT_EQ(MacroButtonBounds(4, 28), QRect(256, 54, 228, 28));
}

TEST(ReadoutFont, Fitting)
{
    struct Case {
        // start is a size in points, height the space in pixels, dpi the screen's resolution.
        int start, height, dpi, expected;
    };
    // Points become pixels at the dpi, and pixels + 1 must stay below the height. At 96 dpi, 32 pt
    // is 43 px and 44 < 45 fits, while 33 pt is 44 px and 45 does not. A start of zero or less is
    // first replaced by 32. A huge start, up to INT_MAX, is fitted without overflow. A dpi of 0
    // keeps the start unchanged.
    const Case cases[] = {
        {32, 45, 96, 32},  // 43 pixels + 1 fits 45
        {33, 45, 96, 32},  // 44 + 1 does not
        {100, 45, 96, 32}, // the largest that fits
        {8, 45, 96, 8},           {100000, 45, 96, 32},
        {2147483647, 45, 96, 32}, {0, 45, 96, 32}, // no font size: from the default
        {-1, 45, 96, 32},         {-2147483647 - 1, 45, 96, 32},
        {32, 45, 120, 26},                          // 26 pt is 43 pixels at 120 dpi
        {100, 54, 96, 39},        {32, 54, 96, 32}, // only ever lowered
        {32, 2, 96, 1},                             // never below 1
        {32, 45, 0, 32},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " pt, " << c.height << " px, " << c.dpi);
        EXPECT_EQ(FitReadoutFontSize(c.start, c.height, c.dpi), c.expected);
    }
}

} // namespace
