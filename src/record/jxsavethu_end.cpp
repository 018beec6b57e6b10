// The records that wait for a writer: at the end of a connection, after each writer, and at the
// end of the program, where those that cannot be written are reported.
#include "app/msgwu.h"
#include "record/jxsavethu.h"

#include <QFileInfo>
#include <cstdio>

int EndTold = 0;

namespace {

// The writer that the end waited for in vain (a FIFO nobody reads, a warning box nobody answers).
int GivenUpOn = 0;

// Whether no writer runs, after a wait for one that has not outlasted a wait before.
bool WaitAtEnd()
{
    if (SaveBusy && WritersStarted == GivenUpOn)
        return false;
    if (WaitForMeasurementWriter())
        return true;
    GivenUpOn = WritersStarted;
    return false;
}

int WaitingRecords()
{
    return MeasIdx + 1 + KeptRecordCount();
}

// The file of the first record that is not written.
QString FileOfFirstWaitingRecord()
{
    if (SaveBusy)
        return SaveFileName;
    const int firstKept = SaveLastIdx + 1 - KeptRecordCount();
    for (size_t i = 0; firstKept <= SaveLastIdx && i < SaveSegments.size(); ++i) {
        if (SaveSegmentEnd(i) > firstKept)
            return SaveSegments[i].fileName;
    }
    return EndedConnections.empty() ? CurrentMeasFile() : EndedConnections.front().fileName;
}

void ReportUnwritten(int count, bool box)
{
    const QString text =
        QStringLiteral("%1 measurement records could not be written to the file:\n").arg(count)
        + FileOfFirstWaitingRecord();
    std::fprintf(stderr, "%s\n", qPrintable(text));
    std::fflush(stderr);
    if (box)
        WarnBox(text);
}

} // namespace

void HandOffAfterWriter()
{
    if (SaveBusy || KeptRecordCount() > 0)
        return;
    if (EndedRecordCount() > 0 || MeasIdx >= MeasBufSize - 1)
        StartSaveLog();
}

int HandOffAtConnectionEnd()
{
    const int r = StartSaveLog();
    if (r == -1 && MeasIdx + 1 > EndedRecordCount())
        EndedConnections.push_back({CurrentMeasFile(), MeasIdx + 1});
    return r;
}

void DropRecordsOfLastConnection()
{
    const int keep = EndedRecordCount();
    NotStoredRecords += MeasIdx + 1 - keep;
    MeasIdx = keep - 1;
}

void WriteWaitingRecordsAtEnd(bool box)
{
    bool idle = WaitAtEnd();
    int result = 1;
    int before = -1;
    while (idle && WaitingRecords() > 0 && WaitingRecords() != before) {
        before = WaitingRecords();
        result = StartSaveLog();
        if (result != 1)
            break;
        idle = WaitAtEnd();
    }
    // A rule that refuses the hand-off (-2 to -4) holds the buffer's records back on purpose.
    const int unwritten = !idle ? SaveLastIdx + 1 + MeasIdx + 1
                                : KeptRecordCount() + (result <= -2 ? 0 : MeasIdx + 1);
    if (unwritten == 0 || unwritten == EndTold)
        return;
    EndTold = unwritten;
    ReportUnwritten(unwritten, box);
}
