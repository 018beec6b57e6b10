#pragma once
// The measurement sampling of the main window (TJUXfrontF::AddMeasurementRecord, which takes
// records only while connected and shows what this returns): its state and its rule.
// Main thread only.
#include "link/readingsink.h"

#include <QString>

#include <cstdint>

// The timed hand-offs of the measurement buffer: the first this long after the supply has been
// identified, each later one this long after the attempt before it.
inline constexpr std::int64_t FirstFlushAfterMs = 66000;
inline constexpr std::int64_t FlushEveryMs = 300000;

// GetTickMs at which the last record was taken; 0 at start.
extern std::int64_t LastMeasTick;
// While the buffer is full and readings are not stored, the GetTickMs after which the next reading
// tries the hand-off again; every attempt of the sampling step moves it a few seconds ahead.
extern std::int64_t NextRetryTick;
// Whether the readings are not stored now (the buffer is full); the first of a run of them shows
// a box.
extern bool DroppingReadings;

// Takes one reading into the measurement buffer when one is due (SaveMeasEvery seconds after the
// last) and hands the buffer to the writer when its time has come or it is full. ReadingNo is the
// link's number of the reading (PsuReadingNo): a reading is taken once, however many display
// updates pass it. A reading that finds the buffer full and cannot hand it off is not stored: it
// is counted, and when such readings begin a box tells it and the status bar shows the run's
// count, as it does with each later attempt.
// Returns the status-bar text, empty when there is none.
QString TakeMeasurementRecord(double Volt, double Amp, double DmmValue, std::uint32_t Flag,
                              const QString &DmmUnit, std::uint64_t ReadingNo);

// The same for a reading handed over by the link: taken at its tick, the record's time is days.
QString TakeMeasurementRecord(const TLinkReading &r, double days);

// Takes every reading the link has handed over since the last call into the measurement buffer
// (none while recording is switched off), oldest first, and counts those the queue could not
// keep. Main thread.
struct TTakenReadings {
    int count = 0; // readings taken from the queue
    QString shown; // the status-bar text, empty when there is none
};
TTakenReadings TakeLinkReadings();
