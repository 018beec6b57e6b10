// The recording's owner and its counts.
#include "record/recorder.h"

#include <algorithm>

TRecorder &Recorder()
{
    // Never destroyed: a writer the end gave up on (a file nobody reads) may still hold its batch
    // while the process exits.
    static TRecorder *const recorder = new TRecorder;
    return *recorder;
}

int TSaveBatch::SegmentEnd(size_t i) const
{
    return i + 1 < SaveSegments.size() ? SaveSegments[i + 1].first : SaveLastIdx + 1;
}

int TSaveBatch::KeptCount() const
{
    return std::max(0, SaveLastIdx + 1 - SaveKeptFrom);
}

int TRecorder::KeptRecordCount() const
{
    return m.Batch.KeptCount();
}

int TRecorder::EndedRecordCount() const
{
    return m.EndedConnections.empty() ? 0 : m.EndedConnections.back().end;
}

int TRecorder::NotStoredTotal() const
{
    return m.NotStoredTotal;
}

void TRecorder::CountNotStored(int n, const QString &file)
{
    if (n <= 0)
        return;
    m.NotStoredRecords += n;
    m.NotStoredTotal += n;
    m.NotStoredFile = file;
}
