#pragma once
// The measurement sampling of the main window (TJUXfrontF::AddMeasurementRecord, which takes
// records only while connected and shows what this returns): its state and its rule.
// Main thread only.
#include <QString>

#include <cstdint>

// GetTickMs at which the last record was taken; 0 at start.
extern std::int64_t LastMeasTick;

// Takes one reading into the measurement buffer when one is due (SaveMeasEvery seconds after the
// last) and hands the buffer to the writer when its time has come or it is full. Returns the
// status-bar text of such a hand-off, empty when there was none.
QString TakeMeasurementRecord(double Volt, double Amp, double DmmValue, std::uint32_t Flag,
                              const QString &DmmUnit);
