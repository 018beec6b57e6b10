/*
 * Maps the multimeter page's function and range items to the command text the supply gets, and
 * maps a range the supply reports back to an item. Static tables drive both directions:
 * TRangeCommands gives the argument of each range item after an optional Auto, while WholeRanges
 * and SmallRanges turn a reported value into an item index. DmmRangeItems, DmmRangeCommand,
 * DmmRangeView and RestoredRangeIndex share one item order per function, so an index chosen with
 * one is read by another. Commands within one list are joined by line feeds.
 */
#include "panel/dmmrules.h"

#include "app/commonvars.h"

#include <array>
#include <cmath>

namespace {

// Separator between the commands of one list.
const QString Lf = QStringLiteral("\n");

// The fixed-range commands of a function, in the order of its items after "Auto" (if any).
struct TRangeCommands {
    const char *prefix; // "volt:dc:rang"
    // args[i] belongs to item i + 1 when hasAuto, else to item i: DC volts item 3 sends
    // "volt:dc:rang 20".
    QStringList args;
    // Must agree with whether DmmRangeItems lists "Auto" first for the function.
    bool hasAuto;
    const char *autoTop; // the top range that AutoFix selects first; nullptr: none
};

// Capacitance, diode and continuity have no entry, so their range clicks send nothing.
const TRangeCommands *RangeCommandsOf(int function)
{
    static const TRangeCommands voltDc{
        "volt:dc:rang", {"200e-3", "2", "20", "200", "1000", "min", "max"}, true, "1000"};
    static const TRangeCommands voltAc{
        "volt:ac:rang", {"200e-3", "2", "20", "200", "750", "min", "max"}, true, "750"};
    static const TRangeCommands currDc{
        "curr:dc:rang", {"200e-3", "10", "min", "max"}, false, nullptr};
    static const TRangeCommands currAc{
        "curr:ac:rang", {"200e-3", "10", "min", "max"}, false, nullptr};
    // Auto without autoTop: AutoCommand adds the empty line instead of a top range.
    static const TRangeCommands res{
        "res:rang",
        {"200", "2e3", "20e3", "200e3", "2e6", "20e6", "100e6", "min", "max"},
        true,
        nullptr};
    switch (function) {
    case dfVoltDc: return &voltDc;
    case dfVoltAc: return &voltAc;
    case dfCurrDc: return &currDc;
    case dfCurrAc: return &currAc;
    case dfRes: return &res;
    default: return nullptr;
    }
}

// Voltage Auto without the autoFix flag gives the single command "volt:dc:rang:auto on" with no
// line feed; resistance gives "res:rang:auto on" and two line feeds whatever the flag.
QString AutoCommand(const TRangeCommands &c, bool autoFix)
{
    const QString prefix = QLatin1String(c.prefix);
    QString on = prefix + QStringLiteral(":auto on");
    if (!c.autoTop) // resistance: the supply wants the list's empty line after it
        return on + Lf + Lf;
    if (!autoFix)
        return on;
    // Top range first, then auto on: "volt:ac:rang 750", "volt:ac:rang:auto on" and an empty line.
    return prefix + ' ' + QLatin1String(c.autoTop) + Lf + on + Lf + Lf;
}

bool Near(double r, double x, double d)
{
    // Inclusive: Near(0.2000099, 0.2, 1e-5) is true.
    return std::fabs(r - x) <= d;
}

// Reported ranges whose whole part picks an item, tested in this order.
struct TWholeRange {
    double whole;
    int index;
    bool thermistor;
};
// First match wins. Indices follow DmmRangeItems: 1000 is item 5 of DC volts, 10 item 1 of
// current, 2000 item 2 ("2k") of resistance; thermistor marks the 2k, 20k and 200k entries.
constexpr std::array<TWholeRange, 13> WholeRanges{{{2, 2, false},
                                                   {10, 1, false},
                                                   {20, 3, false},
                                                   {200, 4, false},
                                                   {750, 5, false},
                                                   {1000, 5, false},
                                                   {201, 1, false},
                                                   {2000, 2, true},
                                                   {20000, 3, true},
                                                   {200000, 4, true},
                                                   {2000000, 5, false},
                                                   {20000000, 6, false},
                                                   {100000000, 7, false}}};

// Small ranges (capacitance and milli ranges), each with its tolerance.
struct TSmallRange {
    double range;
    double tolerance;
    int index;
};
// Indices match the capacitance items: 2e-6 is item 4, 0.01 item 8; each value must lie within its
// own tolerance.
constexpr std::array<TSmallRange, 8> SmallRanges{{{2e-9, 1e-10, 1},
                                                  {2e-8, 1e-9, 2},
                                                  {2e-7, 1e-8, 3},
                                                  {2e-6, 1e-7, 4},
                                                  {2e-5, 1e-6, 5},
                                                  {2e-4, 1e-5, 6},
                                                  {0.002, 1e-5, 7},
                                                  {0.01, 1e-5, 8}}};

const TWholeRange *WholeRangeOf(double r)
{
    // Truncation makes 2.5 count as 2 and 0.2 as 0, which no entry has, so ranges below 1 fall
    // through to SmallRanges.
    const double whole = std::trunc(r);
    for (const TWholeRange &w : WholeRanges)
        if (whole == w.whole)
            return &w;
    return nullptr;
}

int IndexOfRange(double r)
{
    // Whole ranges are tried first; small ones only when the whole part matches nothing.
    if (const TWholeRange *w = WholeRangeOf(r))
        return w->index;
    for (const TSmallRange &s : SmallRanges)
        if (Near(r, s.range, s.tolerance))
            return s.index;
    return -1;
}

} // namespace

const QString DmmRefusedText =
    QStringLiteral(" Multimeter: not sent, earlier commands wait; choose again ");

const QString DmmDisplayKeyCommand = QStringLiteral("syst:loc\nSIM:KEY:DISP\nsyst:rem\n");

TDmmRangeItems DmmRangeItems(int function)
{
    TDmmRangeItems r;
    // Defaults for functions with ranges; capacitance and the fixed-range functions change the
    // enabling below.
    r.replace = true;
    r.enabling = TDmmRangeItems::Enable;
    switch (function) {
    case dfVoltDc:
        r.items = QStringList{"Auto", "200m", "2", "20", "200", "1000", "Min", "Max"};
        break;
    case dfVoltAc:
        r.items = QStringList{"Auto", "200m", "2", "20", "200", "750", "Min", "Max"};
        break;
    case dfCurrDc:
    case dfCurrAc: r.items = QStringList{"200m", "10", "Min", "Max"}; break;
    case dfRes:
        r.items =
            QStringList{"Auto", "200", "2k", "20k", "200k", "2M", "20M", "100M", "Min", "Max"};
        break;
    case dfCap:
        r.items = QStringList{"Auto",
                              "2n",
                              "20n",
                              "200n",
                              QStringLiteral("2µ"),
                              QStringLiteral("20µ"),
                              QStringLiteral("200µ"),
                              "2m",
                              "10m",
                              "Min",
                              "Max"};
        // Capacitance lists its ranges but the group is disabled, and no range command exists for
        // it.
        r.enabling = TDmmRangeItems::Disable;
        break;
    case dfDiode:
        r.items = QStringList{"Fixed 2V"};
        // One fixed item; the group's enabling is left as it stands, and DmmRangeView disables it.
        r.enabling = TDmmRangeItems::Unchanged;
        break;
    case dfCont:
        r.items = QStringList{QStringLiteral("Fixed 200Ω / Beep < 50Ω")};
        r.enabling = TDmmRangeItems::Unchanged;
        break;
    // An unknown function gives replace false, so the items on screen stay.
    default: return TDmmRangeItems();
    }
    return r;
}

QString DmmFunctionCommand(int index)
{
    // Ordered as the function group lists them, the TDmmFunction values 0 to 7.
    static const char *const commands[] = {"func:volt:dc", "func:volt:ac", "func:curr:dc",
                                           "func:curr:ac", "func:res",     "func:cap",
                                           "func:diod",    "func:cont"};
    if (index < 0 || index >= int(std::size(commands)))
        return QString();
    return QLatin1String(commands[index]);
}

QString DmmRangeCommand(int function, int index, bool autoFix)
{
    const TRangeCommands *c = RangeCommandsOf(function);
    // A negative index, nothing selected, sends nothing.
    if (!c || index < 0)
        return QString();
    if (c->hasAuto && index == 0)
        return AutoCommand(*c, autoFix);
    const int fixed = c->hasAuto ? index - 1 : index;
    // Item 8 of DC volts gives fixed 7, past its seven arguments, so nothing is sent.
    if (fixed >= c->args.size())
        return QString();
    return QLatin1String(c->prefix) + ' ' + c->args[fixed];
}

bool RangeItemsOutdated(int reported, int shown)
{
    return reported >= dfVoltDc && reported <= dfCont && reported != shown;
}

TDmmRangeView DmmRangeView(int function, double range)
{
    TDmmRangeView v;
    // A function the group does not list has no items to match against.
    if (function < dfVoltDc || function > dfCont)
        return v;
    // 0.2 is the 200m item: item 1 for the two voltage functions, after Auto, and item 0
    // otherwise.
    if (Near(range, 0.2, 1e-5))
        v.index = function < dfCurrDc ? 1 : 0;
    if (function < dfDiode) {
        // A table match overrides that choice; with -1 the earlier choice, or -1, stays.
        const int index = IndexOfRange(range);
        if (index >= 0)
            v.index = index;
        const TWholeRange *w = WholeRangeOf(range);
        v.thermistor = w && w->thermistor;
    } else {
        // Diode and continuity show their single item with the group disabled.
        v.index = 0;
        v.disable = true;
    }
    return v;
}

int RestoredRangeIndex(int function, int savedRange, bool savedAuto)
{
    if (!DmmRangeItems(function).replace)
        return -1; // no items of that function to select from
    const TRangeCommands *c = RangeCommandsOf(function);
    // Capacitance has an Auto item but no TRangeCommands, so it restores savedRange, as do diode
    // and continuity.
    return c && c->hasAuto && savedAuto ? 0 : savedRange;
}

TDmmZero DmmZeroFor(bool pressed, double reading)
{
    // Releasing clears the offset.
    if (!pressed)
        return TDmmZero{true, 0};
    // NaN and overload fail the first test, infinity the second; the offset is not changed.
    if (!(reading > InvalidReading) || !std::isfinite(reading))
        return TDmmZero{false, 0};
    // A reading of 0.013 gives an offset of -0.013.
    return TDmmZero{true, -reading};
}
