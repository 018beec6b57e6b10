// End to end by X events: the communication window's fields reached by their label shortcuts in
// the built program, on a window-managed X screen. What a field has taken shows in the lines the
// program writes with JUX_TEST_TRACE_ADJUST, and in the configuration it saves.
#include "support/pump.h"
#include "support/xprogramtest.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

class VcommFieldsXEndToEnd : public XProgramTest
{
protected:
    void SetUp() override
    {
        XProgramTest::SetUp();
        StartScreen();
    }

    // Starts the program with this configuration and opens its communication window (Settings >
    // Communication & Settings ...), which then has the keyboard focus.
    void OpenCommunicationWindow(const QByteArray &configuration)
    {
        ASSERT_TRUE(WriteUserConfiguration(home.path(), configuration));
        program = std::make_unique<ProgramCopy>(home.path(), QStringList{}, x->name,
                                                QStringList{"JUX_TEST_TRACE_ADJUST=1"});
        in = std::make_unique<XInput>(x->name);
        ASSERT_TRUE(in->ActivateWindow("JUX Controller", XWait::StartMs)) << program->Trace();
        ASSERT_TRUE(in->Keys({"alt+s", "m"}));
        ASSERT_TRUE(in->ActivateWindow("PSU +Communication.*", XWait::StartMs)) << program->Trace();
        // The showing refreshes the multimeter fields, and says so, once it is done.
        ASSERT_FALSE(NextAdjustLine().isEmpty()) << program->Trace();
    }

    // Waits for the next line the Adjustment page writes, and returns it without its prefix.
    QString NextAdjustLine()
    {
        const QString prefix = QStringLiteral("adjust: ");
        const auto adjustLines = [&] {
            program->Read();
            QStringList found;
            for (const QString &l : program->lines)
                if (l.startsWith(prefix))
                    found << l.mid(prefix.size());
            return found;
        };
        QStringList lines;
        PumpUntil([&] { return (lines = adjustLines()).size() > seenAdjustLines; },
                  BusyBoundMs(XWait::ReactionMs));
        if (lines.size() <= seenAdjustLines)
            return {};
        seenAdjustLines = lines.size();
        return lines.last();
    }

    // The [Device] key of the configuration the program saved last.
    QString SavedDeviceKey(const QString &key) const
    {
        QSettings ini(home.path() + "/config/brindlow/JUX-PSU/JUX-PSU.ini", QSettings::IniFormat);
        return ini.value("Device/" + key).toString();
    }

    qsizetype seenAdjustLines = 0;
};

// Each label shortcut selects its field's whole text, also when the field has the focus already
// (after Ctrl+Tab, or after an entry): what is typed replaces the value. A field left as it was
// shown keeps its value, however many units it has.
TEST_F(VcommFieldsXEndToEnd, LabelShortcutsSelectTheirFieldsOnTheAdjustmentPage)
{
    OpenCommunicationWindow("[Device]\nSaveMeasEvery=5200\nGraphAddEvery=20\n");
    ASSERT_TRUE(in->Keys({"ctrl+Tab"})); // to the Adjustment page
    const struct {
        const char *shortcut;
        const char *typed;
        const char *taken;
    } rows[] = {
        {"alt+m", "", "save every 5200 s, graph every 20 ms, zero 0, mul 1, add 0"},
        {"alt+m", "5", "save every 5 s, graph every 20 ms, zero 0, mul 1, add 0"},
        {"alt+g", "100", "save every 5 s, graph every 100 ms, zero 0, mul 1, add 0"},
        {"alt+g", "60", "save every 5 s, graph every 60 ms, zero 0, mul 1, add 0"},
        {"alt+x", "3", "save every 5 s, graph every 60 ms, zero 0, mul 3, add 0"},
        {"alt+x", "4", "save every 5 s, graph every 60 ms, zero 0, mul 4, add 0"},
        {"alt+z", "0.5", "save every 5 s, graph every 60 ms, zero 0.5, mul 4, add 0"},
        {"alt+z", "2", "save every 5 s, graph every 60 ms, zero 2, mul 4, add 0"},
        {"alt+b", "1", "save every 5 s, graph every 60 ms, zero 2, mul 4, add 1"},
        {"alt+b", "7", "save every 5 s, graph every 60 ms, zero 2, mul 4, add 7"},
        {"alt+m", "1h 30m 15s", "save every 5415 s, graph every 60 ms, zero 2, mul 4, add 7"},
        {"alt+m", "", "save every 5415 s, graph every 60 ms, zero 2, mul 4, add 7"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(std::string(r.shortcut) + " " + r.typed);
        ASSERT_TRUE(in->Keys({r.shortcut}));
        if (*r.typed) {
            ASSERT_TRUE(in->Type(r.typed));
        }
        ASSERT_TRUE(in->Keys({"Return"}));
        EXPECT_EQ(NextAdjustLine().toStdString(), r.taken);
    }
}

// The port's shortcut selects the port name, also when the name has the focus from a first try;
// the configuration saved then holds the name typed last, and the interval it was given.
TEST_F(VcommFieldsXEndToEnd, PortShortcutSelectsTheName)
{
    OpenCommunicationWindow("[Device]\nAddress=ttyOLD\nSaveMeasEvery=694861\n");
    for (const char *name : {"ttyTRY", "ttyNEW"}) {
        ASSERT_TRUE(in->Keys({"alt+p"}));
        ASSERT_TRUE(in->Type(name));
    }
    const QString ini = home.path() + "/config/brindlow/JUX-PSU/JUX-PSU.ini";
    ASSERT_TRUE(QFile::remove(ini));
    ASSERT_TRUE(in->Keys({"alt+t", "s"})); // Tools > Save Program Configuration!
    ASSERT_TRUE(PumpUntil([&] { return !SavedDeviceKey("SaveMeasEvery").isEmpty(); },
                          BusyBoundMs(XWait::ReactionMs)))
        << program->Trace();
    EXPECT_EQ(SavedDeviceKey("Address").toStdString(), "ttyNEW");
    EXPECT_EQ(SavedDeviceKey("SaveMeasEvery").toStdString(), "694861");
}

} // namespace
