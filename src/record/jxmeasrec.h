#pragma once
// The measurement sampling's rule (TRecorder::TakeMeasurementRecord, recorder.h): when the buffer
// goes to the writer, and what taking the link's readings gives the main window to show.
#include <QString>

#include <cstdint>

// The timed hand-offs of the measurement buffer: the first this long after the supply has been
// identified, each later one this long after the attempt before it.
inline constexpr std::int64_t FirstFlushAfterMs = 66000;
inline constexpr std::int64_t FlushEveryMs = 300000;

// What TRecorder::TakeLinkReadings took.
struct TTakenReadings {
    int count = 0; // readings taken from the queue
    QString shown; // the status-bar text, empty when there is none
};
