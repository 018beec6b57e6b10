// The records that wait for a writer: at the end of a connection, after each writer, and at the
// end of the program, where those that cannot be written are reported.
#include "app/msgwu.h"
#include "app/programrun.h"
#include "platform/datetime.h"
#include "record/recorder.h"

#include <QFileInfo>
#include <algorithm>
#include <cstdio>

namespace {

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

// The flag quiet for as long as one lives, when the end has no box.
class QuietEndScope
{
public:
    QuietEndScope(bool &flag, bool quiet) : m_flag(flag), m_was(flag) { flag = flag || quiet; }
    ~QuietEndScope() { m_flag = m_was; }
    QuietEndScope(const QuietEndScope &) = delete;
    QuietEndScope &operator=(const QuietEndScope &) = delete;

private:
    bool &m_flag;
    bool m_was;
};

} // namespace

// Whether no writer runs, after a wait for one that has not outlasted a wait before.
bool TRecorder::WaitAtEnd()
{
    if (m.Batch.SaveBusy && m.WritersStarted == m.GivenUpOn)
        return false;
    // An end without a box is one nobody attends: a writer's box would wait in vain.
    if (WaitForMeasurementWriter(5000, m.QuietEnd))
        return true;
    m.GivenUpOn = m.WritersStarted;
    return false;
}

int TRecorder::WaitingRecords() const
{
    return m.MeasIdx + 1 + KeptRecordCount();
}

// The file of the first record that waits to be written (that of the records taken now when none
// waits).
QString TRecorder::WaitingRecordsFile() const
{
    const TSaveBatch &b = m.Batch;
    if (m.Batch.SaveBusy)
        return b.SaveFileName;
    const int firstKept = b.SaveLastIdx + 1 - KeptRecordCount();
    for (size_t i = 0; firstKept <= b.SaveLastIdx && i < b.SaveSegments.size(); ++i) {
        if (b.SegmentEnd(i) > firstKept)
            return b.SaveSegments[i].source.fileName;
    }
    return m.EndedConnections.empty() ? CurrentMeasSource().fileName
                                      : m.EndedConnections.front().source.fileName;
}

void TRecorder::HandOffAfterWriter()
{
    if (m.Batch.SaveBusy || KeptRecordCount() > 0)
        return;
    // The records of an ended connection are those of an end.
    if (EndedRecordCount() > 0)
        StartSaveLogAtEnd();
    else if (m.MeasIdx >= MeasBufSize - 1)
        StartSaveLog();
}

THandOff TRecorder::HandOffAtConnectionEnd()
{
    const THandOff r = StartSaveLogAtEnd();
    // Whatever the writer could not take (it is still busy, or it took only part: the records it
    // still holds from a full disk go first) waits with its source. Recording switched off holds
    // the records back on purpose: they go with the next identification.
    if (r != THandOff::RecordingOff && m.MeasIdx + 1 > EndedRecordCount())
        m.EndedConnections.push_back({CurrentMeasSource(), m.MeasIdx + 1});
    return r;
}

int TRecorder::SupplyIdentified()
{
    m.NextFlushTick = GetTickMs() + FirstFlushAfterMs;
    const int keep = EndedRecordCount();
    const int dropped = m.MeasIdx + 1 - keep;
    CountNotStored(dropped, CurrentMeasSource().fileName);
    m.MeasIdx = keep - 1;
    // The records from now on come from the supply just identified, as the shared state now
    // describes it.
    m.IdentifiedSource.reset();
    m.IdentifiedSource = CurrentMeasSource();
    return std::max(dropped, 0);
}

void TRecorder::WriteWaitingRecordsAtEnd(bool box)
{
    // The link's last readings, which no notification may have brought in yet.
    TakeLinkReadings();
    box = box && !EndIsUnattended();
    const QuietEndScope quiet(m.QuietEnd, !box);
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
        !idle ? m.Batch.SaveLastIdx + 1 + m.MeasIdx + 1
              : KeptRecordCount() + (result == THandOff::RecordingOff ? 0 : m.MeasIdx + 1);
    const int unwritten = waiting + m.NotStoredTotal;
    if (unwritten == 0 || unwritten == m.EndTold)
        return;
    m.EndTold = unwritten;
    ReportUnwritten(unwritten, waiting > 0 ? WaitingRecordsFile() : m.NotStoredFile, box);
}
