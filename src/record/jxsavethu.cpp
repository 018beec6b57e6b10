// The hand-off of the measurement buffer to a writer thread.
#include "record/jxsavethu.h"

#include "app/msgwu.h"
#include "app/programrun.h"
#include "link/vcomm.h"
#include "platform/datetime.h"
#include "platform/messagebox.h"
#include "record/measfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <algorithm>
#include <optional>

std::array<TMeasRecord, MeasBufSize> SaveBuf{};
int SaveLastIdx = -1;
QString SaveFileName;
std::vector<TSaveSegment> SaveSegments;
int SaveKeptFrom = 0;
std::vector<TEndedConnection> EndedConnections;
int NotStoredRecords = 0;
int NotStoredTotal = 0;
QString NotStoredFile;
int WritersStarted = 0;
std::optional<TMeasSource> IdentifiedSource;

namespace {

// The recording may not write during the program's first 0.0006 day (51.84 s).
constexpr double StartGuardDays = 0.0006;
constexpr int LeastRecords = 3;

std::optional<QLocale> ChosenLocale;
// The running writer, for the wait at the end of the program.
QPointer<TSaveLogTH> Writer;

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

// Moves the records an earlier writer left unwritten to the front of SaveBuf, each segment
// with them.
void KeepUnwrittenInFront()
{
    const int from = std::min(SaveKeptFrom, SaveLastIdx + 1);
    const int kept = SaveLastIdx + 1 - from;
    std::vector<TSaveSegment> segments;
    for (size_t i = 0; i < SaveSegments.size(); ++i) {
        if (SaveSegmentEnd(i) > from)
            segments.push_back(
                {SaveSegments[i].source, std::max(SaveSegments[i].first, from) - from});
    }
    std::move(SaveBuf.begin() + from, SaveBuf.begin() + SaveLastIdx + 1, SaveBuf.begin());
    SaveSegments = std::move(segments);
    SaveLastIdx = kept - 1;
    SaveKeptFrom = 0;
}

void AddSegment(const TMeasSource &source, int first)
{
    if (SaveSegments.empty() || SaveSegments.back().source != source)
        SaveSegments.push_back({source, first});
}

// MeasBuf lost its first n records to SaveBuf.
void ShiftEndedConnections(int n)
{
    for (TEndedConnection &e : EndedConnections)
        e.end -= n;
    std::erase_if(EndedConnections, [](const TEndedConnection &e) { return e.end <= 0; });
}

// Appends as many records of MeasBuf as SaveBuf has room for, those of ended connections with
// their own sources and the rest with source; those that do not fit move to the front of MeasBuf
// for the next hand-off. Only a source with records in this hand-off gets a segment.
void TakeMeasBuf(const TMeasSource &source)
{
    const int take = std::min(MeasBufSize - (SaveLastIdx + 1), MeasIdx + 1);
    int from = 0;
    for (const TEndedConnection &e : EndedConnections) {
        if (from < take)
            AddSegment(e.source, SaveLastIdx + 1 + from);
        from = e.end;
    }
    if (from < take)
        AddSegment(source, SaveLastIdx + 1 + from);
    std::copy_n(MeasBuf.begin(), take, SaveBuf.begin() + SaveLastIdx + 1);
    SaveLastIdx += take;
    std::move(MeasBuf.begin() + take, MeasBuf.begin() + MeasIdx + 1, MeasBuf.begin());
    MeasIdx -= take;
    ShiftEndedConnections(take);
    SaveFileName = source.fileName;
}

// The folders of this hand-off: the base folder, the supply's folder when files go per supply,
// and the folder of every other file whose records it carries.
void CreateFolders(const QString &folder)
{
    QStringList dirs{MeasFolder(DocsDir, false, {}, {}), folder};
    for (const TSaveSegment &s : SaveSegments)
        dirs << QFileInfo(s.source.fileName).path();
    dirs.removeDuplicates();
    for (const QString &dir : dirs)
        CreateFolder(dir);
}

// The guards of the timed hand-offs do not hold back the records of an end.
THandOff HandOff(bool atEnd)
{
    if (SaveMeasEvery < 0)
        return THandOff::RecordingOff;
    if (!atEnd && AppStartTime + StartGuardDays > NowDays())
        return THandOff::TooEarly;
    const bool busy = SaveBusy;
    if (MeasIdx + 1 + (busy ? 0 : KeptRecordCount()) < (atEnd ? 1 : LeastRecords))
        return THandOff::TooFew;
    if (busy) {
        Log(QStringLiteral("Measurements to file Error: thread conflict..."));
        return THandOff::WriterBusy;
    }
    KeepUnwrittenInFront();
    const TMeasSource source = CurrentMeasSource();
    TakeMeasBuf(source);
    CreateFolders(QFileInfo(source.fileName).path());
    auto *writer = new TSaveLogTH(MeasFileLocale(), !EndIsUnattended() && !QuietEnd);
    Writer = writer;
    ++WritersStarted;
    SaveBusy = true;
    writer->start(QThread::TimeCriticalPriority);
    QString line = QStringLiteral("Measurements to file: ") + QString::number(SaveLastIdx) + u' '
                   + SaveFileName;
    if (NotStoredRecords > 0)
        line += QStringLiteral(", %1 records not stored").arg(NotStoredRecords);
    NotStoredRecords = 0;
    Log(line);
    return THandOff::Started;
}

} // namespace

bool QuietEnd = false;

int SaveSegmentEnd(size_t i)
{
    return i + 1 < SaveSegments.size() ? SaveSegments[i + 1].first : SaveLastIdx + 1;
}

int KeptRecordCount()
{
    return std::max(0, SaveLastIdx + 1 - SaveKeptFrom);
}

int EndedRecordCount()
{
    return EndedConnections.empty() ? 0 : EndedConnections.back().end;
}

QString CurrentMeasFile()
{
    return MeasFolder(DocsDir, DirForSN, ModelText.get(), SerialText.get()) + u'/'
           + MeasFileName(AppStartTime);
}

TMeasSource CurrentMeasSource()
{
    if (IdentifiedSource)
        return *IdentifiedSource;
    return {CurrentMeasFile(), MainCaption.get(), IdnText.get(), DmmPresent};
}

void CountNotStored(int n, const QString &file)
{
    if (n <= 0)
        return;
    NotStoredRecords += n;
    NotStoredTotal += n;
    NotStoredFile = file;
}

THandOff StartSaveLog()
{
    return HandOff(false);
}

THandOff StartSaveLogAtEnd()
{
    return HandOff(true);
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

bool WaitForMeasurementWriter(int maxMs, bool closeBoxes)
{
    const std::int64_t until = GetTickMs() + maxMs;
    if (closeBoxes) {
        // The box may be asked for while the wait serves events.
        ServeEventsWhile(
            [] {
                CloseBoxesThreadsWaitFor();
                return SaveBusy.load();
            },
            until);
    } else {
        ServeEventsWhile([] { return SaveBusy.load(); }, until);
    }
    // The thread's own last steps after it cleared the flag.
    if (Writer && !SaveBusy)
        Writer->wait(QDeadlineTimer(std::max<std::int64_t>(until - GetTickMs(), 0)));
    return !SaveBusy;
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
