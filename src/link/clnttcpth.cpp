#include "link/clnttcpth.h"

#include "app/TextToolsA.h"
#include "app/commonvars.h"
#include "app/msgwu.h"
#include "link/cmdqueue.h"
#include "link/linkvars.h"
#include "link/psumodels.h"
#include "platform/mainthread.h"

#include <QApplication>
#include <QMutexLocker>
#include <algorithm>
#include <atomic>
#include <limits>

namespace {

constexpr unsigned StackBytes = 0x400000;
constexpr int BeepGapMs = 90;
constexpr int CmdListRecvMs = 1050;
constexpr int FlushPacketMs = 300;
constexpr int IdnWaitMs = 500;
constexpr int MultiLineSettleMs = 20;
// How long a poll waits for the multimeter's line once the supply's has come: a slow link or a
// busy machine puts it well past the settle above. After DmmLineMissLimit polls in a row whose
// line did not come in that time (a supply that no longer sends it, or always late), a poll waits
// only the settle, until a line comes within it again; a late line is still taken by the next
// poll.
constexpr int DmmLineWaitMs = 300;
constexpr int DmmLineMissLimit = 3;
constexpr int ClosePollMs = 10;
constexpr int MinStartupChars = 5;
// A supply that keeps sending while its reply is joined must not grow it without end.
constexpr int JoinedReplyMaxChars = 65536;
// The clock counts from the machine's start, so a stamp of 0 would hold back a connection's
// first graph sample while the clock reads less than one graph interval; this one never does.
constexpr std::int64_t NoGraphSampleYet = std::numeric_limits<std::int64_t>::min() / 2;
const QString CrLf = QStringLiteral("\r\n");

// The thread's reading and the port belong to one connection at a time: a thread started while
// the previous one still finishes its last pass waits here until that one has ended.
QMutex RunLock;
std::atomic<int> RunningThreads{0};

QString Num(std::int64_t n)
{
    return QString::number(n);
}

} // namespace

TClntTcpTh::TClntTcpTh()
{
    setStackSize(StackBytes);
    // The system's tools (top -H, bench/poll_cpu.sh) show the thread by this name.
    setObjectName(QStringLiteral("ClntTcpTh"));
    // The object lives on the main thread, so the deletion runs there once the thread is done.
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

TClntTcpTh::~TClntTcpTh() = default;

int TClntTcpTh::RunningCount()
{
    return RunningThreads.load();
}

void TClntTcpTh::Terminate()
{
    QThread::requestInterruption();
    WakeLink();
}

void TClntTcpTh::Execute()
{
    struct Running {
        Running() { ++RunningThreads; }
        ~Running() { --RunningThreads; }
    } running;
    while (!RunLock.tryLock(ClosePollMs)) {
        if (isInterruptionRequested())
            return;
    }
    if (Startup()) {
        CommandLoop();
        Finish();
    }
    RunLock.unlock();
}

// ---- start-up dialogue ----

bool TClntTcpTh::Startup()
{
    m_portName = StatusText;
    ReadingLog = false;
    RecvChars = 0;
    ErrCount = 0;
    ModelMaxPower = 0;
    DmmPresent = false;
    ThrReading.elec.energy = 0;
    ThrReading.elec.charge = 0;

    m_port = SerialFactory ? SerialFactory() : nullptr;
    Sleep(5);
    if (m_port)
        m_port->SetLinuxLock(LinuxLockPort);
    const QString speed = Num(CommBaud.load());
    Log(QStringLiteral("Starting ... ") + m_portName + QStringLiteral(" at ") + speed);
    try {
        if (m_port)
            m_port->Connect(m_portName);
    } catch (...) {
    }
    PendingLine = QStringLiteral("PSU Port: ") + m_portName + QStringLiteral(" at ") + speed;

    const int err = m_port ? m_port->LastError() : -1;
    const QString errText = m_port ? m_port->LastErrorDesc() : QStringLiteral("No serial port");
    LastConnectError = err;
    LastConnectErrorDesc = errText;
    if (err != 0) {
        StatusText = QStringLiteral("Connection error:") + Num(err) + CrLf + errText;
        ClosePort();
        return false;
    }
    Log(QStringLiteral("Connected ..."));
    Sleep(10);
    try {
        m_port->Config(CommBaud, 8, 'N', 2, false, false);
        m_port->SetConvertLineEnd(true);
    } catch (...) {
    }

    bool identified = false;
    try {
        identified = Identify();
    } catch (...) {
        StatusText = QStringLiteral("Communication not established ...");
        ClosePort();
        return false;
    }
    if (!identified)
        return false;
    if (RecvChars < MinStartupChars) {
        StatusText = QStringLiteral("No data received ...");
        ClosePort();
        return false;
    }

    Log(QStringLiteral("Running ..."));
    LinkCommands.Clear();
    // The loop's time stamps are set before it is announced.
    const std::int64_t now = LinkClock();
    NextSecondMs = now + 1000;
    LastPollMs = now;
    LastGraphMs = NoGraphSampleYet;
    NextFullUpdateMs = 0;
    Connected = true;
    PostMessage(hMainWnd, WM_MAIN_NOTIFY, MainNotify::DeviceInfo, 0);
    return true;
}

// Steps from the optional reset to the start-up commands. False when the start-up failed (the
// port is closed then); a silent supply passes and is caught by the character count.
bool TClntTcpTh::Identify()
{
    if (ResetOnConnect) {
        SendCmd(QStringLiteral("*rst"));
        Sleep(200);
    }
    m_port->RecvPacket(FlushPacketMs);
    SendCmd(QStringLiteral("*IDN?"));
    if (!m_port->CanRead(IdnWaitMs))
        return true;

    const QString reply = RecvReply();
    IdnText = reply;
    Log(QStringLiteral("IDN: ") + reply);
    if (!IsKnownMaker(reply)) {
        StatusText = QStringLiteral("No Voltcraft or Owon PSU, exiting ...");
        ClosePort();
        return false;
    }
    const TIdnFields idn = SplitIdn(reply);
    TModelLimits lim;
    const bool known = LookupModel(idn.model, lim);
    ModelMaxVolt = lim.volt;
    ModelMaxAmp = lim.amp;
    ModelMaxPower = lim.power;
    if (lim.dmm)
        DmmPresent = true;
    ModelText = known ? idn.model : idn.model + QStringLiteral(" Unsupported");
    SerialText = idn.serial;
    FirmwareText = idn.firmware;

    SendCmd(QStringLiteral("SYSTem:REMote"));
    ReadLimits();
    Log(QString::asprintf("Max volt:%.2f Max_Amp:%.2f Max_Pow:%.2f", ModelMaxVolt, ModelMaxAmp,
                          ModelMaxPower));
    SendInitStrings();
    MaxVolt = ModelMaxVolt;
    MaxAmp = ModelMaxAmp;
    MaxPower = ModelMaxPower;
    return true;
}

void TClntTcpTh::SendInitStrings()
{
    for (const SharedText &init : InitStrs) {
        const QString text = init.get();
        if (text.isEmpty())
            continue;
        SendCmd(text);
        Sleep(10);
        if (AsciiUpperText(text).contains(QLatin1String("*RST")))
            Sleep(500);
        const QString reply = RecvReply();
        if (!reply.isEmpty())
            Log(reply);
    }
}

void TClntTcpTh::ReadLimits()
{
    const auto limitOf = [](const QString &reply) {
        const double v = ReplyNumber(reply);
        return v == InvalidReading ? -1.0 : v;
    };
    CurrLimit = 0;
    VoltLimit = 0;
    SendCmd(QStringLiteral("VOLT:LIM?"));
    QString reply = AsciiUpperText(RecvReply());
    VoltLimit = limitOf(reply);
    Log(reply);
    SendCmd(QStringLiteral("CURR:LIM?"));
    reply = AsciiUpperText(RecvReply());
    CurrLimit = limitOf(reply);
    Log(reply);
    Log(QStringLiteral("Limits: ")
        + QString::asprintf("%.2f V;  %.2f A", VoltLimit.load(), CurrLimit.load()));
}

void TClntTcpTh::ClosePort()
{
    Connected = false;
    Log(StatusText + QStringLiteral(". Connection closed!"));
    m_port.reset();
    PostMessage(hCommWnd, WM_COMM_REQUEST, CommRequest::Disconnect, 0);
    // Disconnect asks us to terminate; until then stay idle, not spinning at our priority.
    while (!isInterruptionRequested() && !QCoreApplication::closingDown())
        Sleep(ClosePollMs);
}

// ---- command loop ----

// One pass reads the clock once: the program second and the poll decide on the same time.
void TClntTcpTh::CommandLoop()
{
    for (;;) {
        // Taken before the pass looks at anything a waker changes, the end request included:
        // a change made after this wakes the pass's wait at once.
        m_passWakes = LinkWakeCount();
        if (isInterruptionRequested())
            break;
        if (QCoreApplication::closingDown())
            break;
        TakeCommand();
        TakeMainRequests();
        const std::int64_t now = LinkClock();
        CountProgramSecond(now);
        try {
            DoCommand(now);
        } catch (...) {
            Sleep(IdleSleepMs);
        }
        if (!PendingLine.isEmpty()) {
            Log(PendingLine);
            PendingLine.clear();
        }
    }
}

void TClntTcpTh::Finish()
{
    SendCmd(QStringLiteral("SYST:LOC"));
    Connected = false;
    Log(QStringLiteral("Ending..."));
    Sleep(10);
    m_port.reset();
    PostMessage(hMainWnd, WM_MAIN_NOTIFY, MainNotify::ThreadEnded, 0);
}

// The operator's next command; when none waits, the poll (or idling while measuring is paused),
// which most passes find without taking a lock. A single measurement taken before the poll is
// due is owed until the poll goes out, measuring paused or not.
void TClntTcpTh::TakeCommand()
{
    if (LinkCommands.Take(Cmd, CmdText)) {
        m_measureOwed = m_measureOwed || Cmd == tcMeasure;
        return;
    }
    Cmd = MeasPaused && !m_measureOwed ? tcIdle : tcMeasure;
}

// The main thread's requests ResetTotals, ResetProgramSeconds and SetProgramSeconds are applied
// here, on this thread, so that neither their change nor the thread's own update can overwrite
// the other.
void TClntTcpTh::TakeMainRequests()
{
    int secs = 0;
    if (TakeProgramSeconds(secs))
        ThrReading.seconds = secs;
    if (TakeTotalsReset()) {
        ThrReading.elec.energy = 0;
        ThrReading.elec.charge = 0;
    }
}

void TClntTcpTh::CountProgramSecond(std::int64_t now)
{
    if (now < NextSecondMs)
        return;
    if (ThrReading.programRunning)
        ++ThrReading.seconds;
    NextSecondMs += 1000;
}

void TClntTcpTh::DoCommand(std::int64_t now)
{
    switch (Cmd) {
    case tcMeasure: Measure(now); break;
    case tcSendText: SendCmd(CmdText); break;
    case tcReadReply: {
        const QString reply = RecvReply();
        LogWithErr(reply);
        PendingLine = QStringLiteral("read end");
        break;
    }
    case tcSendQuery: DoQuery(); break;
    case tcLogOn: ReadingLog = true; break;
    case tcLogOff: ReadingLog = false; break;
    case tcMacro: DoMacro(); break;
    case tcCmdList: {
        struct Done {
            ~Done() { LinkCommands.ListDone(); }
        } done;
        DoCommandList();
        break;
    }
    case tcSetpoints:
        CmdText = CollapseSemicolons(CmdText);
        SendCmd(CmdText);
        break;
    case tcDmmFiltReset: RestartDmmFilter(ThrReading.dmm); break;
    case tcIdle: Sleep(IdleSleepMs); break;
    case tcNone: break;
    }
}

// Lists carry the multimeter page's commands: a supply without a multimeter gets none of them,
// whatever reached the queue.
void TClntTcpTh::DoCommandList()
{
    if (!DmmPresent) {
        Log(QStringLiteral("No multimeter, not sent: [") + CmdText + QLatin1Char(']'));
        return;
    }
    QString text = CmdText + QLatin1Char('\n');
    while (text.size() > 1) {
        const qsizetype lf = text.indexOf(QLatin1Char('\n'));
        const QString line = text.left(lf);
        SendCmd(line);
        const QString reply = RecvAnswerLine(CmdListRecvMs);
        Log(QStringLiteral("Send: [") + line + QStringLiteral("] Recv: [") + reply
            + QLatin1Char(']'));
        text.remove(0, lf + 1);
    }
    PostMessage(hCommWnd, WM_COMM_REQUEST, CommRequest::RestartDmmFilterLater, 0);
}

// The operator's typed line. Its replies go into one log line, separated as the supply separates
// the replies of one line's questions, behind the error number of the first read that failed
// (of the last read when none did).
void TClntTcpTh::DoQuery()
{
    CmdText = CollapseSemicolons(CmdText);
    SendCmd(CmdText);
    int err = 0;
    const QStringList replies = RecvLineReplies(CmdText, &err);
    if (!replies.isEmpty())
        Log(Num(err) + QLatin1Char('\t') + replies.join(QLatin1Char(';')));
}

// A macro's "\n" starts another line. Each line's questions are answered before the next line goes
// out, each reply within its own time-out, so no reply is left for the poll; the replies are shown
// together, separated as the supply separates the replies of one line's questions.
void TClntTcpTh::DoMacro()
{
    const QString text = CollapseSemicolons(EscapeToControlChars(CmdText));
    QStringList replies;
    bool asked = false;
    for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.isEmpty())
            continue;
        SendCmd(line.toString());
        const QStringList got = RecvLineReplies(line);
        asked = asked || !got.isEmpty();
        replies << got;
    }
    if (!asked)
        return;
    MacroReply = replies.join(QLatin1Char(';'));
    PostMessage(hMainWnd, WM_MAIN_NOTIFY, MainNotify::ShowMacroReply, 1);
}

// ---- sending and receiving ----

void TClntTcpTh::SendCmd(const QString &text)
{
    try {
        m_port->SendString(text + QLatin1Char('\n'));
        LastErr = m_port->LastError();
    } catch (...) {
    }
    CheckSent();
}

void TClntTcpTh::SendBytes(QByteArrayView line)
{
    try {
        m_port->SendBytes(line);
        LastErr = m_port->LastError();
    } catch (...) {
    }
    CheckSent();
}

void TClntTcpTh::CheckSent()
{
    if (LastErr <= 0)
        return;
    Log(QStringLiteral("Send error: ") + Num(LastErr) + QLatin1Char('\t')
        + m_port->LastErrorDesc());
    PostMessage(hCommWnd, WM_COMM_REQUEST, CommRequest::Disconnect, 0);
    ThreeBeeps();
}

QString TClntTcpTh::RecvReply()
{
    QString reply;
    RecvReplyInto(reply);
    return reply;
}

bool TClntTcpTh::RecvReplyInto(QString &reply, bool joinWaiting)
{
    RecvCounted(reply, true);
    if (DmmPresent && joinWaiting) {
        // The multimeter's line follows the supply's; join whatever has come in.
        Sleep(MultiLineSettleMs);
        JoinWaitingLines(reply);
    }
    return TakeReply(reply);
}

// The replies to a line just sent, one for each of its questions (RepliesOwed), each read within
// its own time-out; `err`, when given, gets the error number of the first read that failed, of the
// last read when none did. On a multimeter model the link joins the lines that wait after a reply,
// since a reply may spread over lines; only the last question's reply may, as the lines before it
// are the earlier questions' replies, each to be read as its own.
QStringList TClntTcpTh::RecvLineReplies(QStringView line, int *err)
{
    QStringList replies;
    const int owed = RepliesOwed(line);
    int firstErr = 0;
    for (int i = 1; i <= owed; ++i) {
        QString reply;
        RecvReplyInto(reply, i == owed);
        if (firstErr <= 0)
            firstErr = LastErr;
        replies << reply;
    }
    if (err)
        *err = firstErr;
    return replies;
}

// The multimeter's line is waited for until it comes, within a bound. When it does not come in
// time the reading goes without it, or with the line of an earlier poll that came first now:
// the newest the meter has sent.
bool TClntTcpTh::RecvPollReply(QString &reply)
{
    if (!DmmPresent)
        return RecvReplyInto(reply);
    QString late;
    RecvPollFirstLine(reply, late);
    if (LastErr > 0) {
        Sleep(MultiLineSettleMs);
        JoinWaitingLines(reply);
        return TakeReply(reply);
    }
    const bool settleOnly = m_dmmLineMisses >= DmmLineMissLimit;
    m_port->RecvLine(m_meterLine, settleOnly ? MultiLineSettleMs : DmmLineWaitMs);
    if (m_port->LastError() == 0) {
        m_dmmLineMisses = 0;
        reply += QLatin1Char(',');
        reply += m_meterLine;
        JoinWaitingLines(reply);
    } else {
        m_dmmLineMisses = std::min(m_dmmLineMisses + 1, DmmLineMissLimit);
        m_dmmLineOwed = true;
        if (!late.isEmpty())
            reply += QLatin1Char(',') + late;
    }
    return TakeReply(reply);
}

// One line into `line`, with the error counting of a reply. The poll looks for a late multimeter
// line itself.
void TClntTcpTh::RecvCounted(QString &line, bool setAsideMeterLine)
{
    if (setAsideMeterLine)
        RecvAnswerLine(line, RecvTimeoutMs);
    else
        m_port->RecvLine(line, RecvTimeoutMs);
    LastErr = m_port->LastError();
    if (LastErr > 0) {
        ++ErrCount;
        Log(QStringLiteral("Recv error: ") + Num(LastErr) + QLatin1Char('\t')
            + m_port->LastErrorDesc());
        if (ErrCount > 7) {
            PostMessage(hCommWnd, WM_COMM_REQUEST, CommRequest::Disconnect, 0);
            ThreeBeeps();
        }
    } else {
        ErrCount = 0;
    }
}

// The first line of a poll's reply, the supply's reading. A multimeter line that an earlier poll
// stopped waiting for comes ahead of it: it is never taken for the reading, but set aside in
// `late` and the line after it read. Once any line has come, no line of an earlier poll is on its
// way any more (the supply answers in order).
void TClntTcpTh::RecvPollFirstLine(QString &line, QString &late)
{
    RecvCounted(line, false);
    if (LastErr > 0 || !m_dmmLineOwed)
        return;
    m_dmmLineOwed = false;
    if (!IsDmmLine(line))
        return;
    late = line;
    RecvChars += line.size();
    RecvCounted(line, false);
}

QString TClntTcpTh::RecvAnswerLine(int timeoutMs)
{
    QString line;
    RecvAnswerLine(line, timeoutMs);
    return line;
}

// The first line of the reply to any question but the poll's. A multimeter line that a poll
// stopped waiting for may come ahead of it: it answers none of these questions and is passed over
// (the next poll has a line of its own), and the line after it read within the question's own
// time-out. Once any line has come, no line of an earlier poll is on its way any more.
void TClntTcpTh::RecvAnswerLine(QString &line, int timeoutMs)
{
    m_port->RecvLine(line, timeoutMs);
    if (!m_dmmLineOwed || m_port->LastError() != 0)
        return;
    m_dmmLineOwed = false;
    if (!IsMeterLine(line))
        return;
    RecvChars += line.size();
    m_port->RecvLine(line, timeoutMs);
}

void TClntTcpTh::JoinWaitingLines(QString &reply)
{
    while (m_port->WaitingDataEx() > 1 && reply.size() < JoinedReplyMaxChars) {
        reply += QLatin1Char(',') + m_port->RecvString(RecvTimeoutMs);
        if (m_port->LastError() != 0)
            break; // a line that never ends must not keep us here
    }
}

bool TClntTcpTh::TakeReply(QString &reply)
{
    RecvChars += reply.size();
    return NormaliseReplyInPlace(reply);
}

// ---- talking to the main thread ----

void TClntTcpTh::ShowStatus()
{
    if (StatusText == QLatin1String(";"))
        return;
    if (PendingLog.isEmpty())
        PendingLog = StatusText;
    else
        PendingLog += CrLf + StatusText;
    // Without a communication window nobody would ever empty it.
    if (!SendMessage(hCommWnd, WM_COMM_REQUEST, CommRequest::AddPendingLog, 0))
        PendingLog.clear();
}

void TClntTcpTh::Log(const QString &text)
{
    StatusText = text;
    CallOnMainThread([this] { ShowStatus(); });
}

void TClntTcpTh::LogWithErr(const QString &text)
{
    Log(Num(LastErr) + QLatin1Char('\t') + text);
}

void TClntTcpTh::ThreeBeeps()
{
    for (int i = 0; i < 3; ++i) {
        PostToMainThread([] { QApplication::beep(); });
        Sleep(BeepGapMs);
    }
}

void TClntTcpTh::Sleep(int ms)
{
    if (LinkSleep)
        LinkSleep(ms);
    else
        QThread::msleep(static_cast<unsigned long>(ms));
}
