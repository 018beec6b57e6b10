// The U/I curve's pure rules: the walk at a program second, and the [Curve] section of a file.
#include "panel/curvefile.h"
#include "panel/curverules.h"
#include "platform/inifile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using M = TRunMark;

// Builds a program from durations only: step i+1 gets the i-th duration, i volts and 0.1·i
// amperes, so {10, 20, 30} makes step 2 last 20 s at 2 V and 0.2 A. Index 0 and the rows after the
// last duration keep the values of the value-initialised table.
TCurveTab Program(const std::vector<int> &durations)
{
    TCurveTab tab{};
    for (size_t i = 0; i < durations.size(); ++i) {
        tab[i + 1].Duration = durations[i];
        tab[i + 1].Volt = double(i + 1);
        tab[i + 1].Ampere = 0.1 * double(i + 1);
    }
    return tab;
}

// One row of the walk table. The marks lists start at row 1, activated lists the steps the walk
// applies at that second, current 0 means no step is current, and sum is the program's length
// (e.g. 10 + 20 + 30 = 60).
struct WalkCase {
    const char *name;
    std::vector<int> durations;
    std::vector<M> marksBefore; // rows 1.. (missing ones Blank)
    int seconds;
    bool running;
    bool restartOption;
    std::vector<int> activated;
    int current;
    std::vector<M> marksAfter;
    int remaining; // Remaining of the current step (when there is one)
    bool restart;
    std::int64_t sum;
    std::int64_t remainder;
};

TEST(CurveWalk, OutcomesAtAProgramSecond)
{
    const std::vector<int> p{10, 20, 30};
    // clang-format off
    const WalkCase cases[] = {
        {"start", p, {}, 0, true, false, {1}, 1, {M::Remaining, M::Waiting, M::Waiting}, 10, false, 60, 60},
        {"inside step 1", p, {}, 9, true, false, {1}, 1, {M::Remaining, M::Waiting, M::Waiting}, 1, false, 60, 60},
        {"boundary 10 belongs to step 2", p, {}, 10, true, false, {2}, 2, {M::Done, M::Remaining, M::Waiting}, 20, false, 60, 50},
        {"inside step 3", p, {}, 59, true, false, {3}, 3, {M::Done, M::Done, M::Remaining}, 1, false, 60, 0},
        {"stopped: passed rows keep their marks", p, {M::Waiting}, 15, false, false, {2}, 2, {M::Waiting, M::Remaining, M::Waiting}, 15, false, 60, 50},
        {"at the end: no step, still running", p, {}, 60, true, false, {}, 0, {M::Done, M::Done, M::Done}, 0, false, 60, 0},
        {"past the end", p, {}, 61, true, false, {}, 0, {M::Done, M::Done, M::Done}, 0, false, 60, 0},
        {"at the end with restart", p, {}, 60, true, true, {}, 0, {M::Done, M::Done, M::Done}, 0, true, 60, 0},
        {"past the end with restart", p, {}, 500, true, true, {}, 0, {M::Done, M::Done, M::Done}, 0, true, 60, 0},
        {"instant step applied once", {10, 0, 20}, {}, 10, true, false, {2}, 2, {M::Done, M::Done, M::Waiting}, 0, false, 30, 20},
        {"instant step done: next step", {10, 0, 20}, {M::Done, M::Done, M::Waiting}, 10, true, false, {3}, 3, {M::Done, M::Done, M::Remaining}, 20, false, 30, 0},
        // While stopped an instant step is never marked Done: it stays the step applied.
        {"instant step while stopped", {10, -1, 20}, {}, 12, false, false, {2}, 2, {M::Blank, M::Remaining, M::Waiting}, -3, false, 29, 17},
        // A program of no length must not restart at every walk (it would restart for ever).
        {"no length, restart on", {0}, {}, 0, true, true, {1}, 1, {M::Done}, 0, false, 0, 0},
        {"negative length, restart on", {5, -9}, {}, 7, true, true, {2}, 2, {M::Done, M::Done}, -11, false, -4, -11},
        {"no steps", {}, {}, 0, true, true, {}, 0, {}, 0, false, 0, 0},
    };
    // clang-format on
    for (const WalkCase &c : cases) {
        SCOPED_TRACE(c.name);
        TCurveTab tab = Program(c.durations);
        TRunMarks marks{};
        for (size_t i = 0; i < c.marksBefore.size(); ++i)
            marks[i + 1] = c.marksBefore[i];
        const int n = int(c.durations.size());
        // WalkCurve changes marks and tab in place, so the checks below read both after the call
        // as well as the returned walk.
        const TCurveWalk w = WalkCurve(tab, marks, n, c.seconds, c.running, c.restartOption);
        EXPECT_EQ(w.activated, c.activated);
        EXPECT_EQ(w.current, c.current);
        // Only rows 1..n are compared; index 0 of the marks is never a step.
        EXPECT_EQ(std::vector<M>(marks.begin() + 1, marks.begin() + 1 + n), c.marksAfter);
        // Remaining is checked only when a step is current, since current 0 names no row.
        if (c.current > 0) {
            EXPECT_EQ(tab[c.current].Remaining, c.remaining);
        }
        EXPECT_EQ(w.restart, c.restart);
        EXPECT_EQ(w.sum, c.sum);
        EXPECT_EQ(w.remainder, c.remainder);
    }
}

// The remaining time shown: the current step's Remaining of its previous activation, then the
// rest of the program.
TEST(CurveWalk, RemainderCountsFromThePreviousActivation)
{
    TCurveTab tab = Program({10, 20, 30});
    TRunMarks marks{};
    // This first walk only sets state: step 2 becomes current at second 12 with 20 - (12 - 10) =
    // 18 s left.
    WalkCurve(tab, marks, 3, 12, true, false); // step 2 becomes current: Remaining 18
    // At 13 s the remainder uses step 2's Remaining of the previous walk (18), not the 17 this
    // walk stores, plus step 3's 30 s.
    const TCurveWalk w = WalkCurve(tab, marks, 3, 13, true, false);
    EXPECT_EQ(w.remainder, 18 + 30);
    EXPECT_EQ(tab[2].Remaining, 17);
    EXPECT_EQ(RunMarkText(marks[2], tab[2]), "0m 17s");
    EXPECT_EQ(RunMarkText(marks[1], tab[1]), "Done");
    EXPECT_EQ(RunMarkText(marks[3], tab[3]), "Waiting");
    EXPECT_EQ(RunMarkText(M::Blank, tab[3]), "");
}

TEST(CurveCells, TextsAndNumbers)
{
    // Step numbers get a leading space. A duration drops its zero seconds (5400 gives "1h 30m"),
    // and a negative one shows as "0s".
    EXPECT_EQ(StepCellText(12), " 12");
    EXPECT_EQ(DurationCellText(5400), "1h 30m");
    EXPECT_EQ(DurationCellText(5415), "1h 30m 15s");
    EXPECT_EQ(DurationCellText(-3), "0s");
    EXPECT_EQ(ValueCellText(2.5), "2.500");
    EXPECT_EQ(ValueCellText(-0.001), "-0.001");
    const struct {
        const char *text;
        bool ok;
        double value;
    } numbers[] = {{"12.5", true, 12.5}, {" 1e-3 ", true, 0.001}, {"-2", true, -2}, {"", false, 0},
                   {"1,5", false, 0},    {"abc", false, 0},       {"inf", false, 0}};
    for (const auto &n : numbers) {
        SCOPED_TRACE(n.text);
        double v = 0;
        // Surrounding spaces and exponents are accepted; a comma, empty text and "inf" are
        // refused, and v is 0 afterwards in every refused case.
        EXPECT_EQ(ParseCellNumber(n.text, v), n.ok);
        EXPECT_EQ(v, n.value);
    }
    // 5 000 000 000 s does not fit an int and is held to 2147483647.
    EXPECT_EQ(ClampSeconds(5'000'000'000LL), 2147483647);
}

TEST(CurveFileRules, KeysUnitsAndNames)
{
    // The step index is written with three digits, and 1000 is held to 999.
    EXPECT_EQ(CurveKey("Duration", 1), "Duration001");
    EXPECT_EQ(CurveKey("Ampe", 999), "Ampe999");
    EXPECT_EQ(CurveKey("Volt", 1000), "Volt999");
    const struct {
        double value;
        std::int32_t thousandths;
    } units[] = {{12.5, 12500}, {1.5, 1500},  {1.001, 1001},     {-1.001, -1001},
                 {0.123, 123},  {5.05, 5050}, {1e7, 2147483647}, {-1e7, -2147483647 - 1}};
    for (const auto &u : units) {
        SCOPED_TRACE(u.value);
        // Values become integer thousandths: 1.001 gives 1001 and 5.05 gives 5050 despite binary
        // rounding, and ±1e7 saturate at the int32 limits.
        EXPECT_EQ(ToThousandths(u.value), u.thousandths);
    }
    const struct {
        const char *chosen;
        const char *path;
    } names[] = {{"/d/test", "/d/test.time"},
                 {"/d/a.txt", "/d/a.txt.time"},
                 {"/d/b.TIME", "/d/b.TIME"},
                 {"/d/c.Time", "/d/c.Time"},
                 {"/d.x/e", "/d.x/e.time"}};
    for (const auto &n : names)
        EXPECT_EQ(WithTimeExtension(n.chosen), n.path);
}

class CurveFileTest : public ::testing::Test
{
protected:
    // Each call writes a new numbered file in the temporary directory; f closes as it leaves
    // scope, so the bytes are on disk before the caller opens the path.
    QString File(const QByteArray &bytes)
    {
        const QString path = dir.path() + "/p" + QString::number(++count) + ".time";
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    QByteArray Read(const QString &path)
    {
        QFile f(path);
        // A file that cannot be opened reads as empty bytes.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The directory and every file written into it are removed when the fixture is destroyed.
    QTemporaryDir dir;
    int count = 0;
};

TEST_F(CurveFileTest, ReadingEdgeCases)
{
    // 5000 steps, each with Volt i in thousandths, so step 999 reads 0.999 V.
    QByteArray many = "[Curve]\n";
    for (int i = 1; i <= 5000; ++i)
        many += QStringLiteral("Duration%1=1\nVolt%1=%2\nAmpe%1=1\n")
                    .arg(i, 3, 10, QChar(u'0'))
                    .arg(i)
                    .toUtf8();
    QByteArray binary(4096, '\0');
    // (i·7919) mod 255 + 1 lies in 1..255, so the binary file holds no zero byte.
    for (int i = 0; i < binary.size(); ++i)
        binary[i] = char((i * 7919) % 255 + 1);
    // clang-format off
    const struct {
        const char *name;
        QByteArray file;
        // rows is the count ReadCurveSection returns; step is the row whose values are checked. A
        // duration that is missing or no integer reads as -1, and a missing volt or ampere as
        // -0.001, that is -1 thousandth.
        int rows;
        int step;
        int duration;
        double volt;
        double amp;
    } cases[] = {
        {"steps 1 and 3", "[Curve]\nDuration001=5\nVolt001=1000\nAmpe001=100\nDuration003=7\n", 3, 2, -1, -0.001, -0.001},
        {"step 3 of steps 1 and 3", "[Curve]\nDuration001=5\nDuration003=7\nVolt003=3000\n", 3, 3, 7, 3.0, -0.001},
        {"a lone Duration001", "[Curve]\nDuration001=0\n", 1, 1, 0, -0.001, -0.001},
        {"no [Curve]", "[Device]\nDuration001=5\n", 2, 1, -1, -0.001, -0.001},
        {"lower-case section and keys", "[curve]\nduration002=4\nVOLT002=-5000\n", 2, 2, 4, -5.0, -0.001},
        {"values that are no integers", "[Curve]\nDuration001=1h\nVolt001=5.5\nAmpe001=99999999999\n", 2, 1, -1, -0.001, -0.001},
        {"negative duration is no step row", "[Curve]\nDuration001=3\nDuration002=-2\n", 1, 2, -2, -0.001, -0.001},
        {"5000 steps: the first 999", many, 999, 999, 1, 0.999, 0.001},
        {"binary", binary, 2, 1, -1, -0.001, -0.001},
    };
    // clang-format on
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const TIniFile ini(File(c.file));
        TCurveTab tab{};
        // tab starts empty for each case, so rows the file does not name keep their initial
        // values.
        EXPECT_EQ(ReadCurveSection(ini, tab), c.rows);
        EXPECT_EQ(tab[c.step].Duration, c.duration);
        EXPECT_DOUBLE_EQ(tab[c.step].Volt, c.volt);
        EXPECT_DOUBLE_EQ(tab[c.step].Ampere, c.amp);
    }
}

// Three steps written over an older program of five: exactly nine keys in order where the section
// stood, the older steps gone, the rest of the file kept; read back, every step comes again.
TEST_F(CurveFileTest, WriteReplacesTheSectionAndReadsBack)
{
    // The older program holds steps 1 and 5, and the [Device] section after it must survive the
    // rewrite.
    const QString path = File("[Curve]\nDuration001=1\nDuration005=1\n[Device]\nPort=9600\n");
    TCurveTab tab{};
    tab[1] = {5.0, 0.1, 10, 0};
    tab[2] = {12.5, 1.5, 0, 0};
    tab[3] = {1.001, -1.001, -3, 0};
    // Step 4 lies past the count of 3 passed below, so it must not be written.
    tab[4] = {9.0, 9.0, 9, 0};
    TMemIniFile ini(path);
    // Only steps 1..3 are written, as thousandths; UpdateFile puts the buffered section on disk.
    WriteCurveSection(ini, tab, 3);
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_EQ(Read(path).toStdString(), "[Curve]\n"
                                        "Duration001=10\nVolt001=5000\nAmpe001=100\n"
                                        "Duration002=0\nVolt002=12500\nAmpe002=1500\n"
                                        "Duration003=-3\nVolt003=1001\nAmpe003=-1001\n"
                                        "[Device]\nPort=9600\n");
    TCurveTab back{};
    EXPECT_EQ(ReadCurveSection(TIniFile(path), back), 2);
    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(back[i].Duration, tab[i].Duration);
        EXPECT_DOUBLE_EQ(back[i].Volt, tab[i].Volt);
        EXPECT_DOUBLE_EQ(back[i].Ampere, tab[i].Ampere);
    }
    // Step 4 was never written, so it reads back with the missing-duration value -1.
    EXPECT_EQ(back[4].Duration, -1);
}

} // namespace
