// The shared state's way back to its start: the start-up (InitModules) and the tests' reset
// (ResetSharedState) each give the variables they cover the values a new process starts with.
#include "app/commonvars.h"
#include "panel/configrules.h"
#include "start/dralto.h"
#include "support/sharedstate.h"

#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Every value as a text, to compare and to show.
QString Text(double v)
{
    // Seventeen significant digits tell any two different doubles apart, so a scribble that
    // changes only the last bits still reads as a change; for example, 0.1 reads as
    // 0.10000000000000001.
    return QString::number(v, 'g', 17);
}
QString Text(const QString &v)
{
    // The quotes keep a text apart from a number's text, so the text "5" and the number 5 never
    // compare equal.
    return '"' + v + '"';
}
template <class T>
QString Text(const std::atomic<T> &v)
{
    // Every atomic, whatever its T, goes through the double overload, so true reads 1 and 0x55u
    // reads 85.
    return Text(double(v.load()));
}
QString Text(const SharedText &v)
{
    return Text(v.get());
}
template <class T, std::size_t N>
QString Text(const std::array<T, N> &v)
{
    // Each element goes through its own Text overload, and the results are joined with commas: two
    // texts a and b give "a","b".
    QStringList texts;
    for (const T &t : v)
        texts << Text(t);
    return texts.join(',');
}
template <class T, class V>
void Scribble(std::atomic<T> &v, V other)
{
    // T(other) converts the scribble value to the atomic's own type, so 13 can be stored into a
    // double and 0x55u into an unsigned.
    v = T(other);
}
void Scribble(SharedText &v, const char *other)
{
    v.set(other);
}
template <std::size_t N>
void Scribble(std::array<SharedText, N> &v, const char *other)
{
    // Every element gets the same text, so the whole array reads differently from its start unless
    // every element already held that text.
    for (SharedText &t : v)
        t.set(other);
}
template <std::size_t N>
void Scribble(std::array<QString, N> &v, const char *other)
{
    v.fill(other);
}
template <class T, class V>
void Scribble(T &v, V other)
{
    // Catch-all for plain variables; the more specialised overloads above are preferred for
    // atomics, SharedText and arrays.
    v = T(other);
}

// Which of the two ways back covers a variable.
enum Cover { ByReset = 1, ByStartUp = 2, ByBoth = ByReset | ByStartUp };

// One entry per variable: the closures are bound to the variable itself, so the loops below can
// scribble on and read any type through one shape.
struct SharedVar {
    const char *name;
    Cover cover;
    std::function<QString()> read;
    std::function<void()> scribble;
    QString fresh; // as the process started
};

template <class T, class Other>
SharedVar Var(const char *name, Cover cover, T &var, Other other)
{
    // var is captured by reference and other by copy; fresh is read right here, so the moment Var
    // runs decides what counts as the start value.
    return {name, cover, [&var] { return Text(var); }, [&var, other] { Scribble(var, other); },
            Text(var)};
}

// #var turns the variable's own spelling into the name that failure traces show.
#define SHARED(cover, var, other) Var(#var, cover, var, other)

// Read before any test runs, while every variable still holds what its definition gives it.
const std::vector<SharedVar> &Vars()
{
    static const std::vector<SharedVar> vars = {
        // The identified device.
        SHARED(ByReset, IdnText, "idn"),
        SHARED(ByReset, ModelText, "model"),
        SHARED(ByReset, SerialText, "serial"),
        SHARED(ByReset, FirmwareText, "firmware"),
        SHARED(ByReset, MaxVolt, 30.5),
        SHARED(ByReset, MaxAmp, 10.5),
        SHARED(ByReset, MaxPower, 300.5),
        SHARED(ByReset, VoltLimit, 31.5),
        SHARED(ByReset, CurrLimit, 11.5),
        SHARED(ByReset, DmmPresent, false),
        SHARED(ByReset, LastConnectError, 13),
        SHARED(ByReset, LastConnectErrorDesc, "denied"),
        // The published reading.
        SHARED(ByReset, PsuVolt, 1.5),
        SHARED(ByReset, PsuCurr, 2.5),
        SHARED(ByReset, PsuCurrFilt, 3.5),
        SHARED(ByReset, DmmValue, 4.5),
        SHARED(ByReset, DmmFilt, 5.5),
        SHARED(ByReset, EnergyWh, 6.5),
        SHARED(ByReset, ChargeAh, 7.5),
        SHARED(ByReset, DmmFunction, 3),
        SHARED(ByReset, DmmRange, 20.0),
        SHARED(ByReset, DmmAuto, true),
        SHARED(ByReset, DmmUnit, "mV"),
        SHARED(ByReset, DmmRaw, "raw"),
        SHARED(ByReset, PsuStatusWord, 0x55u),
        SHARED(ByReset, ProgramSeconds, 77),
        SHARED(ByReset, PowerPeak, 8.5),
        // Setpoints and requests.
        SHARED(ByReset, VoltSetpoint, 12.5),
        SHARED(ByReset, CurrSetpoint, 1.25),
        SHARED(ByReset, OutputRequest, true),
        SHARED(ByReset, OutputCmd, 2),
        SHARED(ByReset, ProgramRunning, true),
        SHARED(ByReset, MacroCmdText, "*rst"),
        SHARED(ByReset, MacroReply, "ok"),
        // The settings.
        SHARED(ByBoth, SaveMeasEvery, 60),
        SHARED(ByBoth, GraphAddMs, 500),
        SHARED(ByBoth, UseFiltCurr, true),
        SHARED(ByBoth, DmmUseFilt, true),
        SHARED(ByBoth, NtcMode, 2),
        SHARED(ByBoth, NtcA, 0.5),
        SHARED(ByBoth, NtcB, 0.25),
        SHARED(ByBoth, NtcC, 0.125),
        SHARED(ByBoth, DmmZero, 0.75),
        SHARED(ByBoth, DmmMathMul, 3.0),
        SHARED(ByBoth, DmmMathAdd, 4.0),
        SHARED(ByBoth, DmmMathUnit, "degC"),
        SHARED(ByBoth, DmmMathOn, true),
        SHARED(ByBoth, AutoFix, false),
        SHARED(ByBoth, DirForSN, true),
        SHARED(ByBoth, MonoFontName, "Mono"),
        SHARED(ByBoth, LinuxLockPort, true),
        SHARED(ByBoth, ResetOnConnect, true),
        SHARED(ByBoth, InitStrs, "syst:rem"),
        SHARED(ByBoth, MacroCaption, "caption"),
        SHARED(ByBoth, MacroCmd, "command"),
        SHARED(ByBoth, DmmSetFunc, 4),
        SHARED(ByBoth, DmmSetRange, 2),
        SHARED(ByBoth, DmmSetAuto, true),
        SHARED(ByBoth, Wide, true),
        SHARED(ByBoth, EnableComm, false),
        SHARED(ByBoth, DefaultWatt, 50.0),
        SHARED(ByBoth, DisplaysFontSize, 12),
        // The flags between the threads.
        SHARED(ByReset, Connected, true),
        SHARED(ByReset, DisplayBusy, true),
        SHARED(ByReset, GraphPaused, true),
        SHARED(ByReset, GraphDrawing, true),
        SHARED(ByReset, MeasPaused, true),
        // The main window's own.
        SHARED(ByReset, TitleOption, "Bench"),
        SHARED(ByReset, FirstShowDone, true),
        SHARED(ByReset, SetpointLock, true),
        SHARED(ByBoth, PosFromCmdLine, true),
        SHARED(ByBoth, TileLeftMax, 640),
        // Window handles, the link's timing and the colour scheme.
        SHARED(ByStartUp, hMainWnd, 11),
        SHARED(ByStartUp, hCommWnd, 12),
        SHARED(ByStartUp, hGraphWnd, 13),
        SHARED(ByStartUp, hMsgWnd, 14),
        SHARED(ByStartUp, MeasPeriodMs, 20),
        SHARED(ByStartUp, IdleSleepMs, 3),
        SHARED(ByStartUp, CurrFiltB, 0.5),
        SHARED(ByStartUp, CurrFiltA, 0.5),
        SHARED(ByStartUp, ColorVolt, 1u),
        SHARED(ByStartUp, ColorAmp, 2u),
        SHARED(ByStartUp, ColorRes, 3u),
        SHARED(ByStartUp, ColorPow, 4u),
        SHARED(ByStartUp, ColorEnergy, 5u),
        SHARED(ByStartUp, ColorBar, 6u),
        SHARED(ByStartUp, ColorDmm, 7u),
        SHARED(ByStartUp, ColorAux1, 8u),
        SHARED(ByStartUp, ColorAux2, 9u),
    };
    return vars;
}
// Taken while static objects are made, before any test has changed a variable.
const bool FreshTaken = !Vars().empty();

#undef SHARED

void ScribbleAll()
{
    // ASSERT_NE returns from ScribbleAll at the first variable whose scribble equals its start
    // value, since that entry could not show a way back working.
    for (const SharedVar &v : Vars()) {
        v.scribble();
        ASSERT_NE(v.read(), v.fresh) << v.name;
    }
}

void ExpectFresh(Cover way)
{
    for (const SharedVar &v : Vars()) {
        // Names the variable in any failure raised during this iteration.
        SCOPED_TRACE(v.name);
        // The bits make a ByBoth entry match either way; entries of the other way only are
        // skipped, because this way leaves their scribbles standing.
        if (v.cover & way) {
            // Compared as std::string, so that gtest can print both sides of a mismatch.
            EXPECT_EQ(v.read().toStdString(), v.fresh.toStdString());
        }
    }
}

TEST(SharedState, TheTestsResetGivesTheStartValues)
{
    // An empty table would let the test pass while checking nothing.
    ASSERT_TRUE(FreshTaken);
    ScribbleAll();
    // Only the ByReset entries are checked after the reset; the ByStartUp ones keep their
    // scribbles until InitModules runs below.
    ResetSharedState();
    ExpectFresh(ByReset);
    InitModules(); // leaves no scribble behind for the next test
}

TEST(SharedState, TheStartUpGivesTheStartValues)
{
    ASSERT_TRUE(FreshTaken);
    ScribbleAll();
    InitModules();
    ExpectFresh(ByStartUp);
    // Brings back the ByReset-only variables that the start-up left scribbled, so the next test
    // sees start values.
    ResetSharedState();
}

} // namespace
