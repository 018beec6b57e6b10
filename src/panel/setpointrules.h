#pragma once
// Rules of the setpoint controls: reading a typed value, the clamp to the model, scroll-bar
// positions and mouse-wheel steps. Pure functions; the main window applies them to its controls.
#include <QString>
#include <optional>

// One quantity's scales: the value of one scroll-bar position and the edit's text after a
// scroll-bar move.
struct TSetpointScale {
    double perPosition; // 0.1 V or 0.01 A
    int decimals;       // "%.3f" for the voltage, "%.2f" for the current
};
constexpr TSetpointScale VoltScale{0.1, 3};
constexpr TSetpointScale AmpScale{0.01, 2};

// The typed text as a number ("." separator, blanks around it ignored); none when it is no
// number ("1.2.3", "-", "e", an empty field).
std::optional<double> ParseSetpointText(const QString &text);

// What the status bar says when a typed text is refused and a value stays as it was:
// " "1.2.3" is not a number: the voltage stays 5 V".
QString RefusedNumberText(const QString &typed, const QString &what, const QString &kept,
                          const QString &unit);

// A value above 1.1 x the model's maximum becomes the maximum itself; anything up to that (and
// any negative value) stays as typed. A maximum of 0 is none known yet (no supply identified):
// the value stays as it is until the supply's maximum holds it.
double ClampSetpoint(double value, double modelMax);

// The scroll-bar position of a value: the value divided by one position's worth, cut towards
// zero (a value that stands for a whole position, such as 0.29 A, is that position). The scroll
// bar itself keeps the result within its range.
int SetpointPosition(double value, const TSetpointScale &scale);

// The setpoint and the edit text a scroll-bar position stands for.
double PositionValue(int position, const TSetpointScale &scale);
QString PositionText(int position, const TSetpointScale &scale);

// The scroll-bar maximum for a model maximum: two positions beyond it (30 V gives 302).
int ScrollMaxFor(double modelMax, const TSetpointScale &scale);

// Mouse wheel: one step is 120 units. Adds delta to the carried remainder and returns the whole
// steps it makes (positive: wheel up), leaving the rest in the remainder. A turn in the other
// direction first cancels what was carried.
constexpr int WheelStepUnits = 120;
int TakeWheelSteps(int &remainder, int delta);
