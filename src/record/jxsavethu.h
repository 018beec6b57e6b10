#pragma once
// The measurement-file writer: what a hand-off gives a writer thread, and the thread that appends
// the records to their measurement files.
//
// The recorder (recorder.h) fills its measurement buffer. An accepted hand-off moves its records
// into the batch (TSaveBatch) and starts one writer thread, which owns the batch until it clears
// the batch's SaveBusy as its last step. Records the writer could not write (a file that cannot be
// opened, a disk that fills) stay in the batch and go out first with the next accepted hand-off.
#include "app/commonvars.h"
#include "record/measfile.h"

#include <QLocale>
#include <QString>
#include <QThread>
#include <array>
#include <atomic>
#include <optional>
#include <vector>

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
// The records of SaveBuf from first up to the next segment's first come from source. Several
// segments appear when the hand-off carries records kept from an earlier one or those of ended
// connections, whose supply (and perhaps file) was another.
struct TSaveSegment {
    TMeasSource source;
    int first = 0;
};

// MeasBuf records of connections whose end came while a writer still ran: those before end (and
// from the previous entry's end on) come from source, fixed when their connection ended. They
// stay over the next supply's identification and go to their file with the next hand-off.
struct TEndedConnection {
    TMeasSource source;
    int end = 0;
};

// The records of one hand-off, oldest first: SaveBuf[0..SaveLastIdx], in segments by source.
struct TSaveBatch {
    // Set by the hand-off that starts a writer; the writer clears it as its last step, which
    // hands the batch back to the main thread.
    std::atomic<bool> SaveBusy{false};
    std::array<TMeasRecord, MeasBufSize> SaveBuf{};
    int SaveLastIdx = -1;
    // The file of the newest hand-off's records.
    QString SaveFileName;
    std::vector<TSaveSegment> SaveSegments;
    // Index of the first record that the last writer did not write (SaveLastIdx + 1 when it
    // wrote every one). The writer's like the records: set before it clears SaveBusy.
    int SaveKeptFrom = 0;

    // One past the last record of SaveSegments[i].
    int SegmentEnd(size_t i) const;
    // Records kept from an earlier hand-off, waiting for the next one (while no writer runs).
    int KeptCount() const;
};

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

// The measurement file of this program run for the supply as the shared state describes it.
QString CurrentMeasFile();

// The locale whose date and time formats the record times use: the system's unless a test has
// chosen one. Main thread.
QLocale MeasFileLocale();
void SetMeasFileLocale(const QLocale &locale);
void ResetMeasFileLocale();

// One writer per accepted hand-off; it frees itself when it ends, and the recorder hands on what
// waited for it.
class TSaveLogTH : public QThread
{
public:
    // box: a file that cannot be opened is reported in a warning box that the writer waits for;
    // otherwise on stderr.
    TSaveLogTH(TSaveBatch &batch, const QLocale &timeLocale, bool box);

protected:
    void run() override;

private:
    void Execute();
    // Opens the source's file for appending, creating it with the source's comment lines when it
    // does not exist yet; -1 when that fails (reported).
    int OpenFile(const TMeasSource &source);
    void ReportOpenError(const QString &text) const;
    // Writes the records first..last to the source's file; returns the index of the first record
    // not written (last + 1 when all were).
    int WriteSegment(const TMeasSource &source, int first, int last);
    // Returns the index of the first record not written (last + 1 when all were).
    int WriteRecords(int fd, const TMeasSource &source, int first, int last);

    TSaveBatch &m_batch;
    TMeasTimeText m_timeText;
    bool m_box;
};
