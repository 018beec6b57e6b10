#pragma once
// The multimeter page's rules: which range items a function offers, which command lists the
// supply gets for a function or a range, which range item shows a range the supply reports, and
// the zero offset. Pure functions; the main window reads its controls, calls these and writes
// the results back.
#include <QString>
#include <QStringList>

// Functions as the supply reports them and as the function group lists them.
enum TDmmFunction : int {
    dfNone = -1,
    dfVoltDc = 0,
    dfVoltAc = 1,
    dfCurrDc = 2,
    dfCurrAc = 3,
    dfRes = 4,
    dfCap = 5,
    dfDiode = 6,
    dfCont = 7,
};

// The range group for a function: its items and whether the group is usable.
struct TDmmRangeItems {
    enum Enabling { Unchanged, Enable, Disable };
    bool replace = false; // false: the items stay as they are
    QStringList items;
    Enabling enabling = Unchanged;
};
TDmmRangeItems DmmRangeItems(int function);
// The most items any function has (capacitance).
constexpr int DmmMaxRangeItems = 11;

// The command list of a function item; empty for an index outside the group.
QString DmmFunctionCommand(int index);
// The command list of a range item of the function the supply reports; empty when nothing is
// to be sent (no ranges for that function, or an index outside its items). With autoFix the
// automatic voltage range first selects the top range.
QString DmmRangeCommand(int function, int index, bool autoFix);
// Whether a range click on the items of function `shown` comes too late: the supply has since
// reported another function that the page lists, so the click gives way to that function's items
// and sends nothing. A report that names no known function (-1: a reading the page cannot place)
// leaves the items on screen standing, and the click sends their command.
bool RangeItemsOutdated(int reported, int shown);
// The status bar's word when a choice is refused because too many commands wait already; it
// fits the status bar of the narrow window.
extern const QString DmmRefusedText;
// Hands the supply to local control, presses its display key and takes it back.
extern const QString DmmDisplayKeyCommand;

// What the range group shows for a reported range.
struct TDmmRangeView {
    int index = -1;          // item to select; -1: none
    bool thermistor = false; // a 2k, 20k or 200k resistance range: the thermistor item is usable
    bool disable = false;    // diode and continuity have one fixed range
};
TDmmRangeView DmmRangeView(int function, double range);

// The item a restored range selects: Auto for the functions that have it when auto ranging was
// saved, else the saved item; none for a function the group does not list.
int RestoredRangeIndex(int function, int savedRange, bool savedAuto);

// The zero toggle pressed or released with the present reading. Pressing takes the negated
// reading as the new offset; a reading that is the overload marker (or none) is refused.
struct TDmmZero {
    bool accepted = true;
    double zero = 0;
};
TDmmZero DmmZeroFor(bool pressed, double reading);
