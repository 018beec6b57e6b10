// INI files: the reading rules, and a write that keeps what it did not touch.
#include "platform/inifile.h"
#include "support/fifoguard.h"
#include "support/filesizelimit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QVariant>
#include <gtest/gtest.h>

namespace {

class IniFileTest : public ::testing::Test
{
protected:
    QString Path(const QString &name) const { return dir.path() + "/" + name; }
    QString Write(const QString &name, const QByteArray &bytes) const
    {
        QFile f(Path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return Path(name);
    }
    QByteArray Read(const QString &path) const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    QTemporaryDir dir;
};

// A file as another program or an operator writes it.
const QByteArray Settings = "[Device]\n"
                            "Address = /dev/ttyUSB0\n"
                            "Port=\n"
                            "Count=42\n"
                            "Neg=-7\n"
                            "Plus=+5\n"
                            "Big=2147483648\n"
                            "Dec=1.5\n"
                            "Hex=0x10\n"
                            "Word=abc\n"
                            "Yes=yes\n"
                            "True=true\n"
                            "One=1\n"
                            "Ten=10\n"
                            "Zero=0\n"
                            "Coef=8.5663516E-8\n"
                            "Comma=1,5\n"
                            "NaN=nan\n"
                            "  spaced key   =   a = b  \n"
                            "Twice=first\n"
                            "twice=second\n"
                            "[other]\n"
                            "MixedCase=v\n";

enum class Kind { String, Integer, Bool, Float };

struct ReadCase {
    const char *section;
    const char *key;
    Kind kind;
    QVariant def;
    QVariant expected;
};

QVariant ReadAs(const TIniFile &ini, const ReadCase &c)
{
    switch (c.kind) {
    case Kind::String: return ini.ReadString(c.section, c.key, c.def.toString());
    case Kind::Integer: return ini.ReadInteger(c.section, c.key, c.def.toInt());
    case Kind::Bool: return ini.ReadBool(c.section, c.key, c.def.toBool());
    case Kind::Float: return ini.ReadFloat(c.section, c.key, c.def.toDouble());
    }
    return {};
}

TEST_F(IniFileTest, ReadingRules)
{
    const TIniFile ini(Write("a.ini", Settings));
    EXPECT_TRUE(ini.LoadError().isEmpty());
    const ReadCase cases[] = {
        {"Device", "Address", Kind::String, "-", "/dev/ttyUSB0"},
        {"DEVICE", "address", Kind::String, "-", "/dev/ttyUSB0"},
        {"Device", "Missing", Kind::String, "dflt", "dflt"},
        {"Nowhere", "Address", Kind::String, "dflt", "dflt"},
        {"Device", "Port", Kind::String, "115200", ""}, // present but empty: empty
        {"Device", "spaced key", Kind::String, "-", "a = b"},
        {"Device", "twice", Kind::String, "-", "first"},
        {"OTHER", "mixedcase", Kind::String, "-", "v"},
        {"Device", "Count", Kind::Integer, -1, 42},
        {"Device", "Neg", Kind::Integer, -1, -7},
        {"Device", "Plus", Kind::Integer, -1, 5},
        {"Device", "Big", Kind::Integer, -1, -1},
        {"Device", "Dec", Kind::Integer, -1, -1},
        {"Device", "Hex", Kind::Integer, -1, -1},
        {"Device", "Word", Kind::Integer, -1, -1},
        {"Device", "Port", Kind::Integer, 10, 10},
        {"Device", "Missing", Kind::Integer, 10, 10},
        {"Device", "Yes", Kind::Bool, true, false},
        {"Device", "True", Kind::Bool, true, false},
        {"Device", "One", Kind::Bool, false, true},
        {"Device", "Ten", Kind::Bool, false, true},
        {"Device", "Zero", Kind::Bool, true, false},
        {"Device", "Port", Kind::Bool, true, true}, // empty: the default
        {"Device", "Missing", Kind::Bool, true, true},
        {"Device", "Coef", Kind::Float, 0.0, 8.5663516e-8},
        {"Device", "Dec", Kind::Float, 0.0, 1.5},
        {"Device", "Count", Kind::Float, 0.0, 42.0},
        {"Device", "Comma", Kind::Float, 7.0, 7.0},
        {"Device", "NaN", Kind::Float, 7.0, 7.0},
        {"Device", "Word", Kind::Float, 7.0, 7.0},
    };
    for (const ReadCase &c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_EQ(ReadAs(ini, c), c.expected);
    }
    EXPECT_TRUE(ini.SectionExists("DEVICE"));
    EXPECT_FALSE(ini.SectionExists("Curve"));
    EXPECT_TRUE(ini.ValueExists("device", "PORT"));
    EXPECT_FALSE(ini.ValueExists("Device", "Missing"));
}

TEST_F(IniFileTest, MissingAndUnreadableFilesReadAsEmpty)
{
    const TIniFile missing(Path("none.ini"));
    EXPECT_TRUE(missing.LoadError().isEmpty());
    EXPECT_EQ(missing.ReadInteger("Curve", "Duration001", -1), -1);

    QDir(dir.path()).mkdir("folder.ini");
    const TIniFile folder(Path("folder.ini"));
    EXPECT_FALSE(folder.LoadError().isEmpty());

    QFile big(Path("big.ini"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    big.write("[Curve]\nDuration001=5\n");
    ASSERT_TRUE(big.resize(TIniFile::MaxFileBytes + 1));
    big.close();
    const TIniFile tooBig(Path("big.ini"));
    EXPECT_FALSE(tooBig.LoadError().isEmpty());
    EXPECT_EQ(tooBig.ReadInteger("Curve", "Duration001", -1), -1);

    // A NUL byte would end the text there: the file is not taken as text, and a write through it
    // would lose everything after the NUL, so it is refused.
    const QString binary = Write("nul.ini", QByteArray("[A]\nk=1\n\0[B]\nm=2\n", 17));
    TMemIniFile nul(binary);
    EXPECT_EQ(nul.LoadError(), "it holds NUL bytes, so it is no text file");
    EXPECT_EQ(nul.ReadInteger("A", "k", -1), -1);
    nul.WriteInteger("A", "k", 5);
    EXPECT_FALSE(nul.UpdateFile());
    EXPECT_EQ(Read(binary).size(), 17);
}

// Another tool's file, with Windows line ends: changed keys stay in place, new keys go to the end
// of their section and a new section to the end of the file, an erased section loses its header
// and keys (written again, it stands where it stood), and the rest (other sections, unknown keys,
// comments, the order of keys, the line ends) stays.
TEST_F(IniFileTest, WritingKeepsWhatItDidNotTouch)
{
    const QString path = Write("cfg.ini", "; written by hand\r\n"
                                          "\r\n"
                                          "[Device]\r\n"
                                          "Zeta=1\r\n"
                                          "; the port of the bench supply\r\n"
                                          "Port=9600\r\n"
                                          "Alpha=2\r\n"
                                          "[Curve]\r\n"
                                          "Duration001=5\r\n"
                                          "Duration002=6\r\n"
                                          "[Old]\r\n"
                                          "; of a former version\r\n"
                                          "Gone=1\r\n"
                                          "[OtherTool]\r\n"
                                          "Window=3\r\n"
                                          "; last words\r\n");
    TMemIniFile ini(path);
    ini.WriteString("device", "PORT", "115200");
    ini.WriteBool("Device", "ResetOnConnect", true);
    ini.WriteFloat("Program", "ThermCoefA", 0.001125308852122);
    ini.WriteInteger("Program", "DefaultWatt", -1000);
    ini.WriteString("Program", "Note", "two\nlines");
    ini.EraseSection("CURVE");
    ini.WriteInteger("Curve", "Duration001", 10);
    ini.EraseSection("old");
    EXPECT_FALSE(ini.SectionExists("Old"));
    ASSERT_TRUE(ini.UpdateFile()) << ini.ErrorText().toStdString();

    EXPECT_EQ(Read(path).toStdString(), "; written by hand\r\n"
                                        "\r\n"
                                        "[Device]\r\n"
                                        "Zeta=1\r\n"
                                        "; the port of the bench supply\r\n"
                                        "Port=115200\r\n"
                                        "Alpha=2\r\n"
                                        "ResetOnConnect=1\r\n"
                                        "[Curve]\r\n"
                                        "Duration001=10\r\n"
                                        "; of a former version\r\n"
                                        "[OtherTool]\r\n"
                                        "Window=3\r\n"
                                        "; last words\r\n"
                                        "\r\n"
                                        "\r\n"
                                        "[Program]\r\n"
                                        "ThermCoefA=0.001125308852122\r\n"
                                        "DefaultWatt=-1000\r\n"
                                        "Note=two lines\r\n");
    // Read back as written; and writing it again changes nothing.
    const TIniFile back(path);
    EXPECT_EQ(back.ReadFloat("Program", "ThermCoefA", 0), 0.001125308852122);
    EXPECT_TRUE(back.ReadBool("Device", "ResetOnConnect", false));
    EXPECT_FALSE(back.ValueExists("Curve", "Duration002"));
    const QByteArray once = Read(path);
    TMemIniFile again(path);
    ASSERT_TRUE(again.UpdateFile());
    EXPECT_EQ(Read(path), once);
    // The new file took the old one's place: nothing else is left in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"cfg.ini"});
}

// What other tools and editors put into a file: a signature, Windows line ends, Latin-1 text,
// lines that are no entry (one of a megabyte), comments, a section opened twice with a comment
// before it and keys given twice, keys before the first section, and no line end at the end.
QByteArray OtherToolsFile()
{
    // clang-format off
    return "\xEF\xBB\xBF; saved by another tool\r\n"
           "Loose=before any section\r\n"
           "[Macro]\r\n"
           "Caption1=Str\xF6m 5 \xB5" "A\r\n"
           "Command1=CURR 5e-6\r\n"
           "just some text\r\n" +
           QByteArray(1024 * 1024, 'y') +
           "\r\n"
           "  Caption2 =\t \xC3\xA9t\xC3\xA9  \r\n"
           "=no key\r\n"
           "[half a header\r\n"
           "\r\n"
           "# the tool's own part\r\n"
           "[Device]\r\n"
           "Port=9600\r\n"
           "Count=+5\r\n"
           "Coef=8.5663516E-8\r\n"
           "Flag=yes\r\n"
           "; opened again by the tool\r\n"
           "[device]\r\n"
           "Port=19200\r\n"
           "Extra=1\r\n"
           "Extra=2\r\n"
           "[Tail]\r\n"
           "Last=no line end";
    // clang-format on
}

// Written back with nothing changed, or with every value written as it was read, such a file
// keeps every byte; names and values read as the tool meant them.
TEST_F(IniFileTest, UnchangedFileComesBackByteForByte)
{
    const QByteArray original = OtherToolsFile();
    const QString path = Write("tool.ini", original);
    {
        TMemIniFile ini(path);
        EXPECT_EQ(ini.ReadString("", "loose", "-"), "before any section");
        EXPECT_EQ(ini.ReadString("Macro", "Caption1", "-"),
                  QString::fromUtf8("Str\u00f6m 5 \u00b5A"));
        EXPECT_EQ(ini.ReadString("Macro", "Caption2", "-"), QString::fromUtf8("\u00e9t\u00e9"));
        EXPECT_EQ(ini.ReadString("Device", "Port", "-"), "9600"); // the first of two counts
        EXPECT_EQ(ini.ReadString("Device", "Extra", "-"), "1");
        EXPECT_EQ(ini.ReadString("Tail", "Last", "-"), "no line end");
        EXPECT_FALSE(ini.SectionExists("half a header"));
        ASSERT_TRUE(ini.UpdateFile());
    }
    EXPECT_TRUE(Read(path) == original);

    TMemIniFile ini(path);
    for (const char *key : {"Caption1", "Command1", "Caption2"})
        ini.WriteString("MACRO", key, ini.ReadString("Macro", key, ""));
    ini.WriteString("Device", "Port", "9600");
    ini.WriteInteger("Device", "Count", 5);
    ini.WriteFloat("Device", "Coef", ini.ReadFloat("Device", "Coef", 0));
    ini.WriteBool("Device", "Flag", ini.ReadBool("Device", "Flag", true));
    ini.WriteInteger("Device", "Extra", 1);
    ini.WriteString("Tail", "Last", "no line end");
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_TRUE(Read(path) == original);
}

// A changed value changes its own line and no other byte: the key as the file spells it and the
// blanks before the value stay, and the new value is UTF-8. A new key after a last line without
// line end gives that line one.
TEST_F(IniFileTest, ChangedValueChangesOnlyItsLine)
{
    const QByteArray original = OtherToolsFile();
    struct Case {
        const char *section, *key, *value;
        QByteArray before, after;
    };
    const Case cases[] = {
        {"Macro", "Caption1", "Str\u00f6m 6 \u00b5A",
         "Caption1=Str\xF6m 5 \xB5"
         "A",
         "Caption1=Str\xC3\xB6m 6 \xC2\xB5"
         "A"},
        {"macro", "caption2", "", "  Caption2 =\t \xC3\xA9t\xC3\xA9  ", "  Caption2 =\t   "},
        {"Device", "Port", "115200", "Port=9600\r\n", "Port=115200\r\n"},
        {"Device", "Extra", "3", "Extra=1\r\nExtra=2", "Extra=3\r\nExtra=2"},
        {"Tail", "Last", "x", "Last=no line end", "Last=x"},
        {"Tail", "New", "1", "Last=no line end", "Last=no line end\r\nNew=1\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        const QString path = Write("tool.ini", original);
        TMemIniFile ini(path);
        ini.WriteString(c.section, c.key, QString::fromUtf8(c.value));
        ASSERT_TRUE(ini.UpdateFile());
        QByteArray expected = original;
        ASSERT_EQ(expected.count(c.before), 1);
        expected.replace(c.before, c.after);
        EXPECT_TRUE(Read(path) == expected) << Read(path).right(400).toStdString();
        EXPECT_EQ(TIniFile(path).ReadString(c.section, c.key, "-"), QString::fromUtf8(c.value));
    }
}

// Sections given twice in other case, keys given twice in other case, names that differ only in a
// letter beyond A-Z, keys after a broken header, a header split over two lines: a write changes
// the very entry that a read returns (or, when a read finds none, adds one that it then finds),
// and the same object reads the new value at once. Erasing a section takes out all that makes its
// header, so the lines after it keep their meaning.
TEST_F(IniFileTest, WriteChangesTheEntryThatReadsReturn)
{
    const QByteArray original = "[Dev]\n"
                                "port=p1\n"
                                "PORT=p2\n"
                                "[DEV]\n"
                                "Port=p3\n"
                                "Baud=b1\n"
                                "\xC3\x84=upper\n"
                                "\xC3\xA4=lower\n"
                                "[Dev\n"
                                "Parity=x1\n"
                                "[\n"
                                "  Split ]\n"
                                "Key=s1\n"
                                "[\n"
                                "[Odd]\n"
                                "Key=o1\n"
                                "[Odd]\n"
                                "Key=o2\n";
    struct Case {
        const char *section, *key, *read;
        QByteArray before, after;
    };
    const Case cases[] = {
        {"dev", "Port", "p1", "port=p1\n", "port=new\n"},
        {"DEV", "BAUD", "b1", "Baud=b1\n", "Baud=new\n"},
        {"Dev", "\u00e4", "lower", "\xC3\xA4=lower\n", "\xC3\xA4=new\n"},
        {"Dev", "\u00c4", "upper", "\xC3\x84=upper\n", "\xC3\x84=new\n"},
        {"Dev", "Parity", "-", "\xC3\xA4=lower\n", "\xC3\xA4=lower\nParity=new\n"},
        {"split", "key", "s1", "Key=s1\n", "Key=new\n"},
        {"[Odd", "Key", "o1", "Key=o1\n", "Key=new\n"},
        {"Odd", "Key", "o2", "Key=o2\n", "Key=new\n"},
    };
    const QString path = Path("twice.ini");
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        Write("twice.ini", original);
        TMemIniFile ini(path);
        EXPECT_EQ(ini.ReadString(c.section, c.key, "-"), c.read);
        ini.WriteString(c.section, c.key, "new");
        EXPECT_EQ(ini.ReadString(c.section, c.key, "-"), "new");
        ASSERT_TRUE(ini.UpdateFile());
        QByteArray expected = original;
        ASSERT_EQ(expected.count(c.before), 1);
        expected.replace(c.before, c.after);
        EXPECT_EQ(Read(path).toStdString(), expected.toStdString());
        EXPECT_EQ(TIniFile(path).ReadString(c.section, c.key, "-"), "new");
    }

    Write("twice.ini", original);
    TMemIniFile ini(path);
    ini.EraseSection("Split");
    EXPECT_FALSE(ini.SectionExists("split"));
    EXPECT_EQ(ini.ReadString("Odd", "Key", "-"), "o2");
    ini.WriteString("Split", "Key", "s1");
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_EQ(Read(path).toStdString(), original.toStdString());

    // A "[" at the end would take a new section's header for the rest of its own: the new
    // section goes before it.
    TMemIniFile open(Write("open.ini", "[A]\nk=1\n[\n"));
    open.WriteString("B", "k", "2");
    EXPECT_EQ(open.ReadString("B", "k", "-"), "2");
    ASSERT_TRUE(open.UpdateFile());
    EXPECT_EQ(Read(Path("open.ini")).toStdString(), "[A]\nk=1\n\n\n[B]\nk=2\n[\n");
}

// A section erased and written again with the same keys and values stands as it stood; with
// fewer keys only the others go.
TEST_F(IniFileTest, ErasedSectionWrittenAgainStaysInPlace)
{
    const QByteArray original = "[Device]\nPort=9600\n"
                                "[Curve]\n; my program\nDuration001 = 10\nVolt001=1000\n"
                                "Duration002=20\nVolt002=2000\n"
                                "[Macro]\nCaption1=x\n";
    const QString path = Write("prog.time", original);
    {
        TMemIniFile ini(path);
        ini.EraseSection("Curve");
        EXPECT_FALSE(ini.ValueExists("Curve", "Duration001"));
        ini.WriteInteger("Curve", "Duration001", 10);
        ini.WriteInteger("Curve", "Volt001", 1000);
        ini.WriteInteger("Curve", "Duration002", 20);
        ini.WriteInteger("Curve", "Volt002", 2000);
        ASSERT_TRUE(ini.UpdateFile());
    }
    EXPECT_EQ(Read(path).toStdString(), original.toStdString());

    TMemIniFile ini(path);
    ini.EraseSection("Curve");
    ini.WriteInteger("Curve", "Duration001", 15);
    ini.WriteInteger("Curve", "Volt001", 1000);
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_EQ(Read(path).toStdString(), "[Device]\nPort=9600\n"
                                        "[Curve]\n; my program\nDuration001 = 15\nVolt001=1000\n"
                                        "[Macro]\nCaption1=x\n");
}

// New lines take the file's line end, a lone CR in a file that has no other.
TEST_F(IniFileTest, NewLinesTakeTheFilesLineEnd)
{
    const struct {
        const char *name;
        QByteArray end;
    } rows[] = {{"LF", "\n"}, {"CR LF", "\r\n"}, {"lone CR", "\r"}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        const QByteArray e = r.end;
        const QString path = Write("ends.ini", "[Device]" + e + "Port=9600" + e);
        TMemIniFile ini(path);
        ini.WriteString("Device", "Address", "/dev/ttyUSB0");
        ini.WriteInteger("Macro", "Caption1", 1);
        ASSERT_TRUE(ini.UpdateFile());
        EXPECT_TRUE(Read(path)
                    == "[Device]" + e + "Port=9600" + e + "Address=/dev/ttyUSB0" + e + e + e
                           + "[Macro]" + e + "Caption1=1" + e)
            << Read(path).toStdString();
    }
}

// Bytes that are not UTF-8 read as Latin-1, as an editor that writes Latin-1 meant them.
TEST_F(IniFileTest, TextThatIsNotUtf8ReadsAsLatin1)
{
    const struct {
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"plain", "plain"},
        {"\xC3\xA9t\xC3\xA9", QString::fromUtf8("\u00e9t\u00e9")},
        {"Str\xF6m", QString::fromUtf8("Str\u00f6m")},
        {"\xC3\x28", QString::fromUtf8("\u00c3(")},
        {"end \xC3", QString::fromUtf8("end \u00c3")},             // a sequence cut off
        {"\xED\xA0\x80", QString::fromUtf8("\u00ed\u00a0\u0080")}, // a surrogate
        {"\xEF\xBF\xBD", QString::fromUtf8("\ufffd")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bytes.toHex().toStdString());
        const TIniFile ini(Write("t.ini", "[A]\nk=" + c.bytes + "\n"));
        EXPECT_EQ(ini.ReadString("A", "k", "-"), c.text);
    }
}

// A named pipe or a device where the file should be would keep its open waiting for a writer:
// it is refused at once, like a folder, and never replaced.
TEST_F(IniFileTest, PipeOrDeviceIsRefusedAtOnce)
{
    const FifoGuard pipe(Path("pipe.ini"));
    ASSERT_TRUE(pipe.Made());
    QDir(dir.path()).mkdir("folder.ini");
    const struct {
        QString path;
        const char *error;
    } cases[] = {
        {Path("pipe.ini"), "it is not a regular file"},
        {"/dev/null", "it is not a regular file"},
        {Path("folder.ini"), "it is a folder"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const TIniFile ini(c.path);
        EXPECT_EQ(ini.LoadError(), c.error);
    }
    TMemIniFile ini(Path("pipe.ini"));
    ini.WriteInteger("Curve", "Duration001", 1);
    EXPECT_FALSE(ini.UpdateFile());
    EXPECT_FALSE(pipe.Released());
    EXPECT_FALSE(QFileInfo(Path("pipe.ini")).isFile());
}

TEST_F(IniFileTest, SignatureAndCommentOnlyFilesStay)
{
    const QString signed_ = Write("bom.ini", "\xEF\xBB\xBF[A]\nk=1\n");
    TMemIniFile a(signed_);
    a.WriteString("A", "name", "\xC3\xA9t\xC3\xA9");
    ASSERT_TRUE(a.UpdateFile());
    EXPECT_EQ(Read(signed_), QByteArray("\xEF\xBB\xBF[A]\nk=1\nname=\xC3\xA9t\xC3\xA9\n"));
    EXPECT_EQ(TIniFile(signed_).ReadString("a", "NAME", ""),
              QString::fromUtf8("\xC3\xA9t\xC3\xA9"));

    const QString notes = Write("notes.ini", "; only notes\n\n# here\n");
    TMemIniFile b(notes);
    b.WriteInteger("Curve", "Duration001", 1);
    ASSERT_TRUE(b.UpdateFile());
    EXPECT_EQ(Read(notes), QByteArray("; only notes\n\n# here\n\n\n[Curve]\nDuration001=1\n"));
}

TEST_F(IniFileTest, FailedWriteLeavesTheFileAsItWas)
{
    TMemIniFile nowhere(Path("missing/folder/x.ini"));
    nowhere.WriteInteger("A", "k", 1);
    EXPECT_FALSE(nowhere.UpdateFile());
    EXPECT_FALSE(nowhere.ErrorText().isEmpty());
    EXPECT_FALSE(QFile::exists(Path("missing/folder/x.ini")));

    // A write the system cuts short (a full disk; here a size limit) leaves the old file whole
    // and gives the system's reason.
    const QString cut = Write("cut.ini", "[A]\nk=0\n");
    TMemIniFile cutShort(cut);
    cutShort.WriteString("A", "long", QString(4000, u'x'));
    {
        const FileSizeLimit limit(1000);
        ASSERT_TRUE(limit.InForce());
        EXPECT_FALSE(cutShort.UpdateFile());
    }
    EXPECT_EQ(cutShort.ErrorText(), "File too large");
    EXPECT_EQ(Read(cut), QByteArray("[A]\nk=0\n"));

    // A file too large to be read is never replaced by what little was written.
    QFile big(Path("big.ini"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize(TIniFile::MaxFileBytes + 1));
    big.close();
    TMemIniFile huge(Path("big.ini"));
    huge.WriteInteger("A", "k", 1);
    EXPECT_FALSE(huge.UpdateFile());
    EXPECT_NE(huge.ErrorText().indexOf("left as it is"), -1) << huge.ErrorText().toStdString();
    EXPECT_EQ(QFileInfo(Path("big.ini")).size(), TIniFile::MaxFileBytes + 1);
}

} // namespace
