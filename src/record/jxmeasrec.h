#pragma once
// The measurement sampling of the main window (TJUXfrontF::AddMeasurementRecord): its state.
// Main thread only.
#include <cstdint>

// GetTickMs at which the last record was taken; 0 at start.
extern std::int64_t LastMeasTick;
