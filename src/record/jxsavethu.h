#pragma once
// The measurement-file writer: the hand-off of the measurement buffer to a writer thread, and the
// thread that appends the records to the run's measurement file.
//
// The main thread fills MeasBuf. An accepted hand-off moves its records into SaveBuf and starts
// one writer thread, which owns SaveBuf, SaveLastIdx, SaveSegments and SaveFileName until it
// clears SaveBusy as its last step. Records the writer could not write (a file that cannot be
// opened, a disk that fills) stay in SaveBuf and go out first with the next accepted hand-off.
#include "app/commonvars.h"
#include "record/measfile.h"

#include <QLocale>
#include <QString>
#include <QThread>
#include <array>
#include <atomic>
#include <vector>

// The writer's copy of the records, oldest first: SaveBuf[0..SaveLastIdx].
extern std::array<TMeasRecord, MeasBufSize> SaveBuf;
extern int SaveLastIdx;
// The file of the newest hand-off's records.
extern QString SaveFileName;

// The records of SaveBuf from first up to the next segment's first go to fileName. Several
// segments appear only when records kept from an earlier hand-off belong to another file (another
// supply's folder).
struct TSaveSegment {
    QString fileName;
    int first = 0;
};
extern std::vector<TSaveSegment> SaveSegments;
// One past the last SaveBuf record of SaveSegments[i].
int SaveSegmentEnd(size_t i);

// Index of the first SaveBuf record that the last writer did not write (SaveLastIdx + 1 when it
// wrote every one). Set by the writer before it clears SaveBusy.
extern std::atomic<int> SaveKeptFrom;

// Records kept from an earlier hand-off, waiting for the next one. Main thread, while no writer
// runs.
int KeptRecordCount();

// Tries to hand the measurement buffer to a new writer thread. Main thread.
//   1  a writer took the records (those kept from a failed writer first)
//  -1  refused: the previous writer is still running (logged)
//  -2  refused: recording is switched off
//  -3  refused: the program started less than 0.0006 day (51.84 s) ago
//  -4  refused: fewer than three records wait
// A refused hand-off leaves every record where it is.
int StartSaveLog();

// Waits while a writer runs, serving the main thread's events meanwhile (the writer's warning box
// and log lines need them), for at most maxMs. True when no writer is left. Main thread; the
// program calls it on its way out so that no file is cut short.
bool WaitForMeasurementWriter(int maxMs = 5000);

// The locale whose date and time formats the record times use: the system's unless a test has
// chosen one. Main thread.
QLocale MeasFileLocale();
void SetMeasFileLocale(const QLocale &locale);
void ResetMeasFileLocale();

// One writer per accepted hand-off; it frees itself when it ends.
class TSaveLogTH : public QThread
{
public:
    explicit TSaveLogTH(const QLocale &timeLocale);

protected:
    void run() override;

private:
    void Execute();
    // Opens fileName for appending, creating it with its comment lines when it does not exist
    // yet; -1 when that fails (reported).
    int OpenFile(const QString &fileName);
    // Writes SaveBuf[first..last] to fileName; returns the index of the first record not written
    // (last + 1 when all were).
    int WriteSegment(const QString &fileName, int first, int last);
    // Returns the index of the first record not written (last + 1 when all were).
    int WriteRecords(int fd, const QString &fileName, int first, int last);

    TMeasTimeText m_timeText;
};
