#pragma once
// The communication thread: one per connection. It opens the port, identifies the supply, then
// carries out one command per pass of its loop (measurement, texts, lists, macros) until it is
// asked to terminate; it frees itself when it ends.
#include "app/commonvars.h"
#include "link/dmmdecode.h"
#include "link/measreply.h"
#include "platform/datetime.h"
#include "platform/seriallink.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QThread>
#include <cstdint>
#include <memory>

// The thread's own reading. Only the communication thread touches it (one runs at a time); it
// survives from one connection to the next. The main thread sees it through CopyToGui.
struct TThreadReading {
    double volt = 0;
    double curr = 0;
    double powerReply = 0;
    int mode = 0;   // the reply's mode field, 128 when it is no number
    int status = 0; // the status word of the reply, published as PsuStatusWord
    TElecState elec;
    TDmmState dmm;
    double dmmZero = 0;
    double dmmLastValid = 0;
    bool programRunning = false;
    int seconds = 0; // the running program's second counter, published as ProgramSeconds
};
extern TThreadReading ThrReading;

class TClntTcpTh : public QThread
{
public:
    TClntTcpTh();
    ~TClntTcpTh() override;

    // The port name until Execute begins; then the text of the next log line.
    QString StatusText;
    TThreadCmd Cmd = tcNone;
    QString CmdText;

    void Execute();
    // Asks the thread to end, and wakes it from its wait between polls (QThread's
    // requestInterruption alone sets the flag, which the thread then sees only at its next pass).
    void Terminate();
    // Threads whose run has not ended yet (the program waits for them before it ends, so that a
    // supply is handed back to local control).
    static int RunningCount();
    // Run on the main thread through a blocking call.
    void ShowStatus();

    void SendCmd(const QString &text);
    // A line whose bytes are fixed (the poll's question), its line end included.
    void SendBytes(QByteArrayView line);
    QString RecvReply();
    // The measurement poll's reply (Measure), into the room of the text the poll keeps: on a
    // multimeter model with the meter's line. True when it came plain (NormaliseReplyInPlace).
    bool RecvPollReply(QString &reply);
    void ReadLimits();
    void ClosePort();
    void CopyToGui();

protected:
    void run() override { Execute(); }

private:
    bool Startup();
    bool Identify();
    void SendInitStrings();
    void CommandLoop();
    void TakeCommand();
    void Finish();
    void DoCommand(std::int64_t now);
    void DoCommandList();
    void DoQuery();
    void DoMacro();
    void Measure(std::int64_t pollStart);
    void WaitForNextDue(std::int64_t now);
    bool TakeElectrical(std::int64_t elapsed);
    void MeasureValid(std::int64_t pollStart, QStringView rest, const QString &reply);
    void AddGraphSample(std::int64_t pollStart);
    void Notify(std::int64_t pollStart, std::int64_t elapsed);
    void TakeMainRequests();
    void CountProgramSecond(std::int64_t now);

    // joinWaiting: on a multimeter model, the lines that wait after the reply are part of it.
    bool RecvReplyInto(QString &reply, bool joinWaiting = true);
    QStringList RecvLineReplies(QStringView line, int *err = nullptr);
    void RecvCounted(QString &line, bool setAsideMeterLine);
    QString RecvAnswerLine(int timeoutMs);
    void RecvAnswerLine(QString &line, int timeoutMs);
    void RecvPollFirstLine(QString &line, QString &late);
    void JoinWaitingLines(QString &reply);
    bool TakeReply(QString &reply);
    void CheckSent();

    void Log(const QString &text);
    void LogWithErr(const QString &text);
    void ThreeBeeps();
    void Sleep(int ms);

    std::unique_ptr<SerialLink> m_port;
    // The poll's texts, kept from poll to poll for their room: its reply, the meter's line, the
    // working text the fields are read from.
    QString m_pollReply;
    QString m_meterLine;
    QString m_pollWork;
    TDayClock m_dayClock;
    // The multimeter's texts as this thread published them last (none yet): the same texts are
    // not written again.
    bool m_dmmTextsPublished = false;
    QString m_publishedUnitOf;
    QString m_publishedRaw;
    QString m_portName;
    QString PendingLine;
    int LastErr = 0;
    int ErrCount = 0;
    std::int64_t RecvChars = 0;
    bool ReadingLog = false;
    double ModelMaxVolt = 0, ModelMaxAmp = 0, ModelMaxPower = 0;
    std::int64_t NextSecondMs = 0;
    std::int64_t LastPollMs = 0;
    std::int64_t LastGraphMs = 0;
    std::int64_t NextFullUpdateMs = 0;
    // The wake-up count taken at the start of the current pass.
    std::uint32_t m_passWakes = 0;
    // A poll stopped waiting for its multimeter line, which may still come ahead of the next
    // reply.
    bool m_dmmLineOwed = false;
    // A single measurement was taken from the queue and its poll has not gone out yet.
    bool m_measureOwed = false;
    // Polls in a row whose multimeter line did not come within the wait for it.
    int m_dmmLineMisses = 0;
};
