// The records that wait for a writer: at the end of a connection, after each writer, and at the
// end of the program, where those that cannot be written are reported.
#include "app/msgwu.h"
#include "app/programrun.h"
#include "record/jxmeasrec.h"
#include "record/jxsavethu.h"

#include <QFileInfo>
#include <algorithm>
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
    // An end without a box is one nobody attends: a writer's box would wait in vain.
    if (WaitForMeasurementWriter(5000, QuietEnd))
        return true;
    GivenUpOn = WritersStarted;
    return false;
}

int WaitingRecords()
{
    return MeasIdx + 1 + KeptRecordCount();
}

void ReportUnwritten(int count, const QString &file, bool box)
{
    const QString text =
        QStringLiteral("%1 measurement records could not be written to the file:\n").arg(count)
        + file;
    std::fprintf(stderr, "%s\n", qPrintable(text));
    std::fflush(stderr);
    if (box)
        WarnBox(text);
}

// QuietEnd for as long as one lives, when the end has no box.
class QuietEndScope
{
public:
    explicit QuietEndScope(bool quiet) : m_was(QuietEnd) { QuietEnd = QuietEnd || quiet; }
    ~QuietEndScope() { QuietEnd = m_was; }
    QuietEndScope(const QuietEndScope &) = delete;
    QuietEndScope &operator=(const QuietEndScope &) = delete;

private:
    bool m_was;
};

// The file of the first record that waits to be written (that of the records taken now when none
// waits).
QString WaitingRecordsFile()
{
    if (SaveBusy)
        return SaveFileName;
    const int firstKept = SaveLastIdx + 1 - KeptRecordCount();
    for (size_t i = 0; firstKept <= SaveLastIdx && i < SaveSegments.size(); ++i) {
        if (SaveSegmentEnd(i) > firstKept)
            return SaveSegments[i].source.fileName;
    }
    return EndedConnections.empty() ? CurrentMeasSource().fileName
                                    : EndedConnections.front().source.fileName;
}

} // namespace

void HandOffAfterWriter()
{
    if (SaveBusy || KeptRecordCount() > 0)
        return;
    // The records of an ended connection are those of an end.
    if (EndedRecordCount() > 0)
        StartSaveLogAtEnd();
    else if (MeasIdx >= MeasBufSize - 1)
        StartSaveLog();
}

THandOff HandOffAtConnectionEnd()
{
    const THandOff r = StartSaveLogAtEnd();
    // Whatever the writer could not take (it is still busy, or it took only part: the records it
    // still holds from a full disk go first) waits with its source. Recording switched off holds
    // the records back on purpose: they go with the next identification.
    if (r != THandOff::RecordingOff && MeasIdx + 1 > EndedRecordCount())
        EndedConnections.push_back({CurrentMeasSource(), MeasIdx + 1});
    return r;
}

int DropRecordsOfLastConnection()
{
    const int keep = EndedRecordCount();
    const int dropped = MeasIdx + 1 - keep;
    CountNotStored(dropped, CurrentMeasSource().fileName);
    MeasIdx = keep - 1;
    // The records from now on come from the supply just identified, as the shared state now
    // describes it.
    IdentifiedSource.reset();
    IdentifiedSource = CurrentMeasSource();
    return std::max(dropped, 0);
}

void WriteWaitingRecordsAtEnd(bool box)
{
    // The link's last readings, which no notification may have brought in yet.
    TakeLinkReadings();
    box = box && !EndIsUnattended();
    const QuietEndScope quiet(!box);
    bool idle = WaitAtEnd();
    THandOff result = THandOff::Started;
    int before = -1;
    while (idle && WaitingRecords() > 0 && WaitingRecords() != before) {
        before = WaitingRecords();
        result = StartSaveLogAtEnd();
        if (result != THandOff::Started)
            break;
        idle = WaitAtEnd();
    }
    // Recording switched off holds the buffer's records back on purpose.
    const int waiting =
        !idle ? SaveLastIdx + 1 + MeasIdx + 1
              : KeptRecordCount() + (result == THandOff::RecordingOff ? 0 : MeasIdx + 1);
    const int unwritten = waiting + NotStoredTotal;
    if (unwritten == 0 || unwritten == EndTold)
        return;
    EndTold = unwritten;
    ReportUnwritten(unwritten, waiting > 0 ? WaitingRecordsFile() : NotStoredFile, box);
}
