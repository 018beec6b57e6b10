#pragma once
// State of the main window's display update (main thread only). Other parts of the front panel
// set LastStatusBits to StatusBitsUnknown and ClearStatRequest to true; the window's creation
// resets the start-up statistics with ClearStartupStatistics(DisplayStats, GetTickMs()).
#include "panel/displayrules.h"

#include <cstdint>

extern TDisplayStats DisplayStats;
// The current of the running update: filtered or raw, as UseFiltCurr says.
extern double DisplayCurrent;
// The cycle time of the last full update; the quick update shows it again.
extern std::int32_t LastCycleMs;
// The status word last applied to the output controls.
extern std::int32_t LastStatusBits;
// The next update turns it into a statistics reset.
extern bool ClearStatRequest;
// The multimeter range and function last shown on the page (both written when they are shown; a
// function the page does not know, -1, leaves the range items as they were).
extern double DmmLastRange;
extern int DmmLastFunction;
