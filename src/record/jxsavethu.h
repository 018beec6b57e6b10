#pragma once
// The measurement-file writer: the hand-off of the measurement buffer to a writer thread, and the
// thread that appends the records to the run's measurement file.
//
// The main thread fills MeasBuf. An accepted hand-off moves its records into SaveBuf and starts
// one writer thread, which owns SaveBuf, SaveLastIdx, SaveSegments and SaveFileName until it
// clears SaveBusy as its last step. Records the writer could not write (a file that cannot be
// opened, a disk that fills) stay in SaveBuf and go out first with the next accepted hand-off.
// A writer's end hands on what waited for it (jxsavethu_end.cpp), and the end of the program
// reports what could not be written.
#include "app/commonvars.h"
#include "record/measfile.h"

#include <QLocale>
#include <QString>
#include <QThread>
#include <array>
#include <atomic>
#include <optional>
#include <vector>

// The writer's copy of the records, oldest first: SaveBuf[0..SaveLastIdx].
extern std::array<TMeasRecord, MeasBufSize> SaveBuf;
extern int SaveLastIdx;
// The file of the newest hand-off's records.
extern QString SaveFileName;

// Where a batch of records comes from, fixed before they are written: the file they go to and
// what that file begins with when it is new (the title, the supply's identification, and whether
// the supply has a multimeter, which also decides the fields of each record line).
struct TMeasSource {
    QString fileName;
    QString caption;
    QString idn;
    bool dmmColumns = false;
    bool operator==(const TMeasSource &) const = default;
};
// The source of the records taken from now on: that of the supply identified last (taken by
// DropRecordsOfLastConnection), or the shared state as it stands while none has been identified.
// Main thread.
TMeasSource CurrentMeasSource();
// The source taken at the last identification; empty before the first. Main thread.
extern std::optional<TMeasSource> IdentifiedSource;

// The records of SaveBuf from first up to the next segment's first come from source. Several
// segments appear when the hand-off carries records kept from an earlier one or those of ended
// connections, whose supply (and perhaps file) was another.
struct TSaveSegment {
    TMeasSource source;
    int first = 0;
};
extern std::vector<TSaveSegment> SaveSegments;
// One past the last SaveBuf record of SaveSegments[i].
int SaveSegmentEnd(size_t i);

// Index of the first SaveBuf record that the last writer did not write (SaveLastIdx + 1 when it
// wrote every one). The writer's like the records: set before it clears SaveBusy, which hands it
// to the main thread.
extern int SaveKeptFrom;

// Records kept from an earlier hand-off, waiting for the next one. Main thread, while no writer
// runs.
int KeptRecordCount();

// MeasBuf records of connections whose end came while a writer still ran: those before end (and
// from the previous entry's end on) come from source, fixed when their connection ended. They
// stay over the next supply's identification and go to their file with the next hand-off. Main
// thread.
struct TEndedConnection {
    TMeasSource source;
    int end = 0;
};
extern std::vector<TEndedConnection> EndedConnections;
int EndedRecordCount();

// Readings taken but never stored (a full buffer that could not be handed off, a connection's rest
// dropped at the next identification) since the last accepted hand-off, whose log line gives
// their number. Main thread.
extern int NotStoredRecords;
// The same readings over the whole run, never reset: the figure the user sees, in the status bar
// while it grows and in the end report. Main thread.
extern int NotStoredTotal;
// The file the last of them were meant for.
extern QString NotStoredFile;
// Counts n readings that are not stored; they were meant for file.
void CountNotStored(int n, const QString &file);

// What an attempt to hand the measurement buffer on came to. The status bar shows it as the
// number in brackets after " Writing data to measurement file " (HandOffStatusText).
enum class THandOff {
    Started,      // (1) a writer took the records (those kept from a failed writer first)
    WriterBusy,   // (-1) refused: the previous writer is still running (logged)
    RecordingOff, // (-2) refused: recording is switched off
    TooEarly,     // (-3) refused: the program started less than 0.0006 day (51.84 s) ago
    TooFew,       // (-4) refused: fewer than three records wait
};
// " Writing data to measurement file " and the result's number.
QString HandOffStatusText(THandOff r);

// Tries to hand the measurement buffer to a new writer thread. Main thread. A refused hand-off
// leaves every record where it is.
THandOff StartSaveLog();
// The hand-off at an end, of a connection or of the program: the guards of the timed hand-offs
// (TooEarly, TooFew) do not hold records back there, so TooFew only means that no record waits.
THandOff StartSaveLogAtEnd();

// Writers started so far: tells one writer from the next. Main thread.
extern int WritersStarted;

// The measurement file of this program run for the supply as the shared state describes it.
QString CurrentMeasFile();

// A writer has ended (main thread): what waited for it goes on at once, provided it wrote every
// record: the records of ended connections, and a full buffer. After a writer that could not
// write, they wait for the next attempt (or the end of the program) instead.
void HandOffAfterWriter();

// The hand-off when a connection ends. What it cannot take (a writer still runs, or the records
// a full disk kept from an earlier writer fill the writer's share) waits with its source
// (EndedConnections); those records go as soon as a writer has written everything.
THandOff HandOffAtConnectionEnd();

// A supply has been identified: the last connection's records that no hand-off took (recording
// was switched off at its end) are dropped and counted, but not those of EndedConnections; the
// records from now on come from this supply (IdentifiedSource). Returns how many were dropped.
// Main thread.
int DropRecordsOfLastConnection();

// Waits while a writer runs, serving the main thread's events meanwhile (the writer's warning box
// and log lines need them), for at most maxMs. With closeBoxes, a box the writer waits in is closed
// unanswered (nobody attends the end), and the writer goes on. True when no writer is left. Main
// thread.
bool WaitForMeasurementWriter(int maxMs = 5000, bool closeBoxes = false);

// The end of the program: hands on what waits (the guards of the timed hand-offs do not hold it
// back), once more after each writer that got further, until every record is in its file or a
// writer got nowhere. Records left unwritten, and the readings of the run that were never stored,
// are reported with their number and file on stderr and, with box, in a warning box; never in a
// box while the end is unattended (EndIsUnattended), nor from a writer that this end starts.
// Records held back because recording is switched off are not reported. The same number is not
// reported twice in a row (EndTold), and a writer that outlasted one wait here is not waited for
// again. Main thread.
void WriteWaitingRecordsAtEnd(bool box);
// The number of unwritten records the end reported last; 0 before.
extern int EndTold;
// Set while the end reports without a box: the writers it starts report on stderr too.
extern bool QuietEnd;

// The locale whose date and time formats the record times use: the system's unless a test has
// chosen one. Main thread.
QLocale MeasFileLocale();
void SetMeasFileLocale(const QLocale &locale);
void ResetMeasFileLocale();

// One writer per accepted hand-off; it frees itself when it ends.
class TSaveLogTH : public QThread
{
public:
    // box: a file that cannot be opened is reported in a warning box that the writer waits for;
    // otherwise on stderr.
    TSaveLogTH(const QLocale &timeLocale, bool box);

protected:
    void run() override;

private:
    void Execute();
    // Opens the source's file for appending, creating it with the source's comment lines when it
    // does not exist yet; -1 when that fails (reported).
    int OpenFile(const TMeasSource &source);
    void ReportOpenError(const QString &text) const;
    // Writes SaveBuf[first..last] to the source's file; returns the index of the first record not
    // written (last + 1 when all were).
    int WriteSegment(const TMeasSource &source, int first, int last);
    // Returns the index of the first record not written (last + 1 when all were).
    int WriteRecords(int fd, const TMeasSource &source, int first, int last);

    TMeasTimeText m_timeText;
    bool m_box;
};
