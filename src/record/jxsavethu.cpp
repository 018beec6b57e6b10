// The hand-off of the measurement buffer to a writer thread.
#include "record/jxsavethu.h"

#include "app/msgwu.h"
#include "app/programrun.h"
#include "link/vcomm.h"
#include "platform/datetime.h"
#include "platform/messagebox.h"
#include "record/measfile.h"
#include "record/recorder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <optional>

namespace {

// The recording may not write during the program's first 0.0006 day (51.84 s).
constexpr double StartGuardDays = 0.0006;
constexpr int LeastRecords = 3;

std::optional<QLocale> ChosenLocale;

void Log(const QString &line)
{
    if (psucomf)
        psucomf->AddLogLine(line);
}

// A folder that cannot be created does not stop the hand-off: the writer then reports that it
// cannot open its file.
void CreateFolder(const QString &path)
{
    if (!QDir().mkpath(path))
        Log(QStringLiteral("Error while creating directory: ") + path);
}

// The folders of this hand-off: the base folder, the supply's folder when files go per supply,
// and the folder of every other file whose records it carries.
void CreateFolders(const QString &folder, const std::vector<TSaveSegment> &segments)
{
    QStringList dirs{MeasFolder(DocsDir, false, {}, {}), folder};
    for (const TSaveSegment &s : segments)
        dirs << QFileInfo(s.source.fileName).path();
    dirs.removeDuplicates();
    for (const QString &dir : dirs)
        CreateFolder(dir);
}

} // namespace

// Moves the records an earlier writer left unwritten to the front of the batch, each segment with
// them.
void TRecorder::KeepUnwrittenInFront()
{
    TSaveBatch &b = m.Batch;
    const int from = std::min(b.SaveKeptFrom, b.SaveLastIdx + 1);
    const int kept = b.SaveLastIdx + 1 - from;
    std::vector<TSaveSegment> segments;
    for (size_t i = 0; i < b.SaveSegments.size(); ++i) {
        if (b.SegmentEnd(i) > from)
            segments.push_back(
                {b.SaveSegments[i].source, std::max(b.SaveSegments[i].first, from) - from});
    }
    std::move(b.SaveBuf.begin() + from, b.SaveBuf.begin() + b.SaveLastIdx + 1, b.SaveBuf.begin());
    b.SaveSegments = std::move(segments);
    b.SaveLastIdx = kept - 1;
    b.SaveKeptFrom = 0;
}

void TRecorder::AddSegment(const TMeasSource &source, int first)
{
    std::vector<TSaveSegment> &segments = m.Batch.SaveSegments;
    if (segments.empty() || segments.back().source != source)
        segments.push_back({source, first});
}

// MeasBuf lost its first n records to the batch.
void TRecorder::ShiftEndedConnections(int n)
{
    for (TEndedConnection &e : m.EndedConnections)
        e.end -= n;
    std::erase_if(m.EndedConnections, [](const TEndedConnection &e) { return e.end <= 0; });
}

// Appends as many records of MeasBuf as the batch has room for, those of ended connections with
// their own sources and the rest with source; those that do not fit move to the front of MeasBuf
// for the next hand-off. Only a source with records in this hand-off gets a segment.
void TRecorder::TakeMeasBuf(const TMeasSource &source)
{
    TSaveBatch &b = m.Batch;
    const int take = std::min(MeasBufSize - (b.SaveLastIdx + 1), m.MeasIdx + 1);
    int from = 0;
    for (const TEndedConnection &e : m.EndedConnections) {
        if (from < take)
            AddSegment(e.source, b.SaveLastIdx + 1 + from);
        from = e.end;
    }
    if (from < take)
        AddSegment(source, b.SaveLastIdx + 1 + from);
    std::copy_n(m.MeasBuf.begin(), take, b.SaveBuf.begin() + b.SaveLastIdx + 1);
    b.SaveLastIdx += take;
    std::move(m.MeasBuf.begin() + take, m.MeasBuf.begin() + m.MeasIdx + 1, m.MeasBuf.begin());
    m.MeasIdx -= take;
    ShiftEndedConnections(take);
    b.SaveFileName = source.fileName;
}

// The guards of the timed hand-offs do not hold back the records of an end.
THandOff TRecorder::HandOff(bool atEnd)
{
    if (SaveMeasEvery < 0)
        return THandOff::RecordingOff;
    if (!atEnd && AppStartTime + StartGuardDays > NowDays())
        return THandOff::TooEarly;
    const bool busy = m.Batch.SaveBusy;
    if (m.MeasIdx + 1 + (busy ? 0 : KeptRecordCount()) < (atEnd ? 1 : LeastRecords))
        return THandOff::TooFew;
    if (busy) {
        Log(QStringLiteral("Measurements to file Error: thread conflict..."));
        return THandOff::WriterBusy;
    }
    KeepUnwrittenInFront();
    const TMeasSource source = CurrentMeasSource();
    TakeMeasBuf(source);
    CreateFolders(QFileInfo(source.fileName).path(), m.Batch.SaveSegments);
    auto *writer = new TSaveLogTH(m.Batch, MeasFileLocale(), !EndIsUnattended() && !m.QuietEnd);
    m.Writer = writer;
    ++m.WritersStarted;
    m.Batch.SaveBusy = true;
    writer->start(QThread::TimeCriticalPriority);
    QString line = QStringLiteral("Measurements to file: ") + QString::number(m.Batch.SaveLastIdx)
                   + u' ' + m.Batch.SaveFileName;
    if (m.NotStoredRecords > 0)
        line += QStringLiteral(", %1 records not stored").arg(m.NotStoredRecords);
    m.NotStoredRecords = 0;
    Log(line);
    return THandOff::Started;
}

THandOff TRecorder::StartSaveLog()
{
    return HandOff(false);
}

THandOff TRecorder::StartSaveLogAtEnd()
{
    return HandOff(true);
}

bool TRecorder::WaitForMeasurementWriter(int maxMs, bool closeBoxes)
{
    const std::int64_t until = GetTickMs() + maxMs;
    // The one recording's flag: the wait takes a plain function.
    if (closeBoxes) {
        // The box may be asked for while the wait serves events.
        ServeEventsWhile(
            [] {
                CloseBoxesThreadsWaitFor();
                return Recorder().m.Batch.SaveBusy.load();
            },
            until);
    } else {
        ServeEventsWhile([] { return Recorder().m.Batch.SaveBusy.load(); }, until);
    }
    // The thread's own last steps after it cleared the flag.
    if (m.Writer && !m.Batch.SaveBusy)
        m.Writer->wait(QDeadlineTimer(std::max<std::int64_t>(until - GetTickMs(), 0)));
    return !m.Batch.SaveBusy;
}

TMeasSource TRecorder::CurrentMeasSource() const
{
    if (m.IdentifiedSource)
        return *m.IdentifiedSource;
    return {CurrentMeasFile(), MainCaption.get(), IdnText.get(), DmmPresent};
}

QString CurrentMeasFile()
{
    return MeasFolder(DocsDir, DirForSN, ModelText.get(), SerialText.get()) + u'/'
           + MeasFileName(AppStartTime);
}

QString HandOffStatusText(THandOff r)
{
    int number = 0;
    switch (r) {
    case THandOff::Started: number = 1; break;
    case THandOff::WriterBusy: number = -1; break;
    case THandOff::RecordingOff: number = -2; break;
    case THandOff::TooEarly: number = -3; break;
    case THandOff::TooFew: number = -4; break;
    }
    return QStringLiteral(" Writing data to measurement file ") + QString::number(number);
}

QLocale MeasFileLocale()
{
    return ChosenLocale ? *ChosenLocale : QLocale::system();
}

void SetMeasFileLocale(const QLocale &locale)
{
    ChosenLocale = locale;
}

void ResetMeasFileLocale()
{
    ChosenLocale.reset();
}
