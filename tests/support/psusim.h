#pragma once
// Runs tools/psu-sim, the simulated power supply, for the length of one test.
//
//   PsuSim sim({"--model", "SPM3103", "--latency", "20"});   // any psu-sim options
//   ASSERT_TRUE(sim.Started()) << sim.Error();
//   port.Connect(sim.Path());                  // open it like a serial port (any speed)
//   ...
//   ASSERT_TRUE(sim.Control("load 5"));        // in force when it returns (psu-sim --help)
//   ASSERT_TRUE(sim.WaitForLine("SYST:LOC", 3000));
//   QStringList sent = sim.Lines();            // every line the supply received, in order
//
// The helper adds --link, --log, --control and --parent-pid itself (in a private temporary
// folder), so don't pass them. The destructor stops the simulator (SIGTERM, then SIGKILL); if
// the test program dies first, the simulator notices within 0.1 s and ends too.
// Waits process events, so a communication thread that makes blocking calls into the main
// thread keeps running while a test waits here. Use it from the thread that created it.
#include "support/childprocess.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class PsuSim
{
public:
    struct LogLine {
        qint64 ms;    // milliseconds since the simulator started
        QString text; // the line as received, without its line end
    };

    explicit PsuSim(const QStringList &options = {}, int startTimeoutMs = 5000);
    ~PsuSim();
    PsuSim(const PsuSim &) = delete;
    PsuSim &operator=(const PsuSim &) = delete;

    bool Started() const { return started_; }
    QString Error() const { return error_; }
    // A symbolic link to the terminal, in a private folder: the port name to open.
    QString Path() const;
    // The terminal itself (/dev/pts/N).
    QString PtyPath() const { return ptyPath_; }

    QList<LogLine> Log() const;
    QStringList Lines() const;
    // The lines received from line `from` on, apart from every line equal to `skip` (the poll's).
    QStringList LinesApartFrom(const QString &skip, qsizetype from = 0) const;
    // Waits until a received line equals text; true when it came within the time.
    bool WaitForLine(const QString &text, int timeoutMs);
    // Waits until at least count lines were received.
    bool WaitForLineCount(int count, int timeoutMs);

    // Sends one control command and waits for the simulator to confirm it ("ok").
    bool Control(const QString &command, int timeoutMs = 3000);
    bool Running() const;
    // Stops the simulator now; the destructor does the same.
    void Stop();

private:
    bool ReadStatusLine(QString &line, int timeoutMs);

    QTemporaryDir dir_;
    mutable ChildProcess child_; // its standard output and error kept by it
    qsizetype outTaken_ = 0;     // how much of the output the status lines have taken
    QString ptyPath_;
    QString error_;
    bool started_ = false;
};
