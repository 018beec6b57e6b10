#pragma once
// The U/I curve program: its steps, the walk that finds the current step at a program second,
// and the texts of the step grid. Pure rules; the main window applies them to its grid and
// setpoint controls.
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

constexpr int MaxCurveSteps = 999;

// One step of the program.
struct TCurveStep {
    double Volt = 0;            // volts
    double Ampere = 0;          // amperes
    std::int32_t Duration = 0;  // whole seconds; below 1 makes an instant step
    std::int32_t Remaining = 0; // seconds left in the step when the walk last found it current
};

// Step i is entry i (1 to 999); entry 0 is not used.
using TCurveTab = std::array<TCurveStep, MaxCurveSteps + 1>;

// What the Runtime column shows for a step. The walk keeps these marks with the steps: an
// instant step is applied only while its mark is not Done.
enum class TRunMark { Blank, Done, Waiting, Remaining };
using TRunMarks = std::array<TRunMark, MaxCurveSteps + 1>;

// The program (main thread).
extern TCurveTab CurveTab;
extern TRunMarks CurveMarks;
// The step found current by the last walk, 0 when none (the grid colours its rows by it).
extern int CurrentStep;
// The step whose setpoints were sent last; -1 makes the next current step send.
extern int LastSentStep;
// The program ran past its last step.
extern bool ProgramDone;

// The Runtime text of a step: "Done", "Waiting", its remaining time, or empty.
QString RunMarkText(TRunMark mark, const TCurveStep &step);

// Canonical cell texts: the duration with every unit it has, volts and amperes as "%.3f".
QString DurationCellText(std::int32_t seconds);
// A Duration cell read back into its step: the step's own duration while the cell still shows its
// text (also a duration below 1 s, which shows as "0s"), the text's duration once it was edited.
std::int32_t DurationFromCell(const QString &text, std::int32_t duration);
QString ValueCellText(double value);
// The Step column: " " and the row number.
QString StepCellText(int row);

// A V or A cell as a number ("." separator, blanks around it ignored). False for anything else,
// an empty cell included.
bool ParseCellNumber(const QString &text, double &value);

// Sum of the durations of steps from to to (inclusive), without overflow.
std::int64_t DurationSum(const TCurveTab &tab, int from, int to);
// A 64-bit count of seconds as the 32-bit value the time texts take (clamped).
std::int32_t ClampSeconds(std::int64_t seconds);

// One walk over steps 1 to n at the program second `seconds`.
struct TCurveWalk {
    std::vector<int> activated; // steps made current, in order (each one's setpoints apply)
    int current = 0;            // the step current at the end of the walk, 0 when none
    bool restart = false;       // the end was reached and the program is to restart from second 0
    std::int64_t sum = 0;       // total of all durations
    std::int64_t remainder = 0; // seconds to the end of the program, as the Runtime label shows
};

// Walks the steps as the runner does at each evaluation: marks the rows passed "Done" (while
// running) and the rows after the current step "Waiting", sets the current step's Remaining, and
// applies instant steps on the way (each once, while it is not marked Done). At the end of the
// program the restart option asks for a restart, but only for a program that lasts at least one
// second (a program of no length would restart at every walk).
TCurveWalk WalkCurve(TCurveTab &tab, TRunMarks &marks, int n, int seconds, bool running,
                     bool restartOption);
