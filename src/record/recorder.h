#pragma once
// The recording's one owner: the measurement buffer that the link's readings fill, the hand-offs
// of its records to writer threads, the records of ended connections that wait for their file,
// and every count of what was not stored. The main thread drives it; a writer owns the batch it
// was handed (TSaveBatch) from its start until it clears the batch's SaveBusy.
#include "app/commonvars.h"
#include "link/readingsink.h"
#include "record/jxmeasrec.h"
#include "record/jxsavethu.h"

#include <QPointer>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// What the recorder holds. The names are those of the recording's rules.
struct TRecorderState {
    // The records taken and not handed off yet: MeasBuf[0..MeasIdx], oldest first.
    std::array<TMeasRecord, MeasBufSize> MeasBuf{};
    int MeasIdx = -1;
    // GetTickMs of the next timed hand-off.
    std::int64_t NextFlushTick = 0;
    // GetTickMs at which the last record was taken; 0 at start.
    std::int64_t LastMeasTick = 0;
    // While the buffer is full and readings are not stored, the GetTickMs after which the next
    // reading tries the hand-off again.
    std::int64_t NextRetryTick = 0;
    // Whether readings are not stored now (the buffer is full); the first of a run of them shows
    // a box.
    bool DroppingReadings = false;
    // The link's number of the last reading taken; readings are numbered from 1.
    std::uint64_t LastReadingNo = 0;

    // The records of the newest hand-off, with what the writer made of them.
    TSaveBatch Batch;
    // MeasBuf records of connections whose end no hand-off could take whole, each part with its
    // source, fixed when the connection ended.
    std::vector<TEndedConnection> EndedConnections;
    // The source taken at the last identification; empty before the first.
    std::optional<TMeasSource> IdentifiedSource;

    // Readings never stored since the last accepted hand-off, whose log line gives their number.
    int NotStoredRecords = 0;
    // The same over the whole run, never reset: the figure the user sees.
    int NotStoredTotal = 0;
    // The file the last of them were meant for.
    QString NotStoredFile;

    // Writers started so far: tells one writer from the next.
    int WritersStarted = 0;
    // The running writer, for the waits.
    QPointer<TSaveLogTH> Writer;
    // The writer that the end waited for in vain (a FIFO nobody reads, a box nobody answers).
    int GivenUpOn = 0;
    // The number of unwritten records the end reported last; 0 before.
    int EndTold = 0;
    // Set while the end reports without a box: the writers it starts report on stderr too.
    bool QuietEnd = false;
};

class TRecorder
{
public:
    // ---- taking readings (jxmeasrec.cpp) ----

    // Takes one reading into the measurement buffer when one is due (SaveMeasEvery seconds after
    // the last) and hands the buffer to the writer when its time has come or it is full.
    // ReadingNo is the link's number of the reading: a reading is taken once, however many
    // display updates pass it. A reading that finds the buffer full and cannot hand it off is not
    // stored: it is counted, and when such readings begin a box tells it and the status bar shows
    // the run's count, as it does with each later attempt. Returns the status-bar text, empty
    // when there is none.
    QString TakeMeasurementRecord(double Volt, double Amp, double DmmValue, std::uint32_t Flag,
                                  const QString &DmmUnit, std::uint64_t ReadingNo);
    // The same for a reading handed over by the link: taken at its tick, the record's time is
    // days.
    QString TakeMeasurementRecord(const TLinkReading &reading, double days);
    // Takes every reading the link has handed over since the last call (none while recording is
    // switched off), oldest first, and counts those the queue could not keep.
    TTakenReadings TakeLinkReadings();

    // ---- hand-offs (jxsavethu.cpp) ----

    // Tries to hand the measurement buffer to a new writer thread. A refused hand-off leaves
    // every record where it is.
    THandOff StartSaveLog();
    // The hand-off at an end, of a connection or of the program: the guards of the timed
    // hand-offs (TooEarly, TooFew) do not hold records back there, so TooFew only means that no
    // record waits.
    THandOff StartSaveLogAtEnd();
    // Waits while a writer runs, serving the main thread's events meanwhile (the writer's warning
    // box and log lines need them), for at most maxMs. With closeBoxes, a box the writer waits in
    // is closed unanswered (nobody attends the end), and the writer goes on. True when no writer
    // is left.
    bool WaitForMeasurementWriter(int maxMs = 5000, bool closeBoxes = false);
    // The source of the records taken from now on: that of the supply identified last, or the
    // shared state as it stands while none has been identified.
    TMeasSource CurrentMeasSource() const;

    // ---- connections, writers' ends and the program's end (jxsavethu_end.cpp) ----

    // A writer has ended: what waited for it goes on at once, provided it wrote every record:
    // the records of ended connections, and a full buffer. After a writer that could not write,
    // they wait for the next attempt (or the end of the program) instead.
    void HandOffAfterWriter();
    // The hand-off when a connection ends. What it cannot take (a writer still runs, or the
    // records a full disk kept from an earlier writer fill the writer's share) waits with its
    // source; those records go as soon as a writer has written everything.
    THandOff HandOffAtConnectionEnd();
    // A supply has been identified: its first timed hand-off is due FirstFlushAfterMs from now;
    // the last connection's records that no hand-off took (recording was switched off at its
    // end) are dropped and counted, but not those of ended connections; the records from now on
    // come from this supply. Returns how many were dropped.
    int SupplyIdentified();
    // The end of the program: hands on what waits (the guards of the timed hand-offs do not hold
    // it back), once more after each writer that got further, until every record is in its file
    // or a writer got nowhere. Records left unwritten, and the readings of the run that were never
    // stored, are reported with their number and file on stderr and, with box, in a warning box;
    // never in a box while the end is unattended, nor from a writer that this end starts. Records
    // held back because recording is switched off are not reported. The same number is not
    // reported twice in a row, and a writer that outlasted one wait here is not waited for again.
    void WriteWaitingRecordsAtEnd(bool box);

    // ---- counts (recorder.cpp) ----

    // Records kept from an earlier hand-off, waiting for the next one (while no writer runs).
    int KeptRecordCount() const;
    // MeasBuf records that belong to ended connections.
    int EndedRecordCount() const;
    // Readings of this run that were never stored.
    int NotStoredTotal() const;

private:
    friend struct TRecorderProbe; // the tests' view of the state

    void CountNotStored(int n, const QString &file);
    // jxmeasrec.cpp
    QString FlushMeasurements();
    QString NotStored(const QString &shown);
    // jxsavethu.cpp
    THandOff HandOff(bool atEnd);
    void KeepUnwrittenInFront();
    void AddSegment(const TMeasSource &source, int first);
    void ShiftEndedConnections(int n);
    void TakeMeasBuf(const TMeasSource &source);
    // jxsavethu_end.cpp
    bool WaitAtEnd();
    int WaitingRecords() const;
    QString WaitingRecordsFile() const;

    TRecorderState m;
};

// The program's recording. Main thread.
TRecorder &Recorder();
