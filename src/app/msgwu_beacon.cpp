#include "app/msgwu_beacon.h"

#include "app/TextToolsB.h"
#include "app/commonvars.h"
#include "app/sidebyside.h"
#include "platform/peerlink.h"
#include "platform/windowframe.h"

#include <QCoreApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <cstdio>
#include <vector>

const QString BeaconCaptionPrefix = QStringLiteral("MirbDigPSU_msgw_");
TWMirbMsg *WMirbMsg = nullptr;

namespace {

// Another copy reached on the local socket says at once that it is ready, and answers a greeting
// at once; the bounds only end talks with a peer that hangs or never answers. The whole search
// has one bound, however many sockets stay silent; the program starts meanwhile.
constexpr int SearchTimeoutMs = 1000;
constexpr int AnswerTimeoutMs = 10000;
constexpr int GreetingTimeoutMs = 5000;
// At most this many sockets of one caption are tried, and this many greetings served at once.
constexpr int MaxCandidates = 16;
constexpr int MaxTalks = 8;
constexpr int PeerCaptionCount = 21; // captions ..._020 down to ..._000

QString PeerCaption(int n)
{
    return BeaconCaptionPrefix + ByteToDec3(std::uint8_t(n));
}

QByteArray ReadyRecord()
{
    return EncodePeerRecord({WM_PEERHELLO, WParam(PeerHello::Ready), 0});
}

// A talk carries one record each way. False while it is still coming; then m is the record, or
// nothing for anything else (another size, another marker).
bool TakeRecord(QLocalSocket *s, std::optional<WinMsg> &m)
{
    if (s->bytesAvailable() < PeerRecordSize)
        return false;
    m = s->bytesAvailable() == PeerRecordSize ? DecodePeerRecord(s->read(PeerRecordSize))
                                              : std::nullopt;
    return true;
}

QString at(const QWidget *w)
{
    return w ? QStringLiteral("%1,%2").arg(w->x()).arg(w->y()) : QStringLiteral("-");
}

} // namespace

void TracePlacement(const QString &line)
{
    if (qEnvironmentVariableIsEmpty("JUX_TEST_TRACE_PLACEMENT"))
        return;
    std::fprintf(stderr, "%s\n", qPrintable(line));
    std::fflush(stderr);
}

TWMirbMsg::TWMirbMsg(QWidget *mainWindow)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint), m_main(mainWindow)
{
    setObjectName("WMirbMsg");
    setEnabled(false);
    setWindowTitle(BeaconCaptionPrefix + "tmp");
    m_sink = new MessageSink(this, [this](const WinMsg &m) { WMPeerHello(m); });
    FormCreate();
}

TWMirbMsg::~TWMirbMsg()
{
    // Talks still open end with the beacon; their sockets must not call it back meanwhile.
    for (QLocalSocket *s : findChildren<QLocalSocket *>())
        s->disconnect(this);
    // Messages to the beacon from now on go nowhere.
    if (hMsgWnd == m_sink->handle())
        hMsgWnd = 0;
    if (WMirbMsg == this)
        WMirbMsg = nullptr;
}

// The sockets to try are gathered before this beacon listens, so it cannot find itself. Of each
// caption, the newest socket of a live copy is greeted, as soon as it is found; sockets left by
// copies that were killed are removed at once.
void TWMirbMsg::FormCreate()
{
    const QString folder = PeerSocketFolder();
    std::vector<QStringList> groups;
    bool any = false;
    for (int n = PeerCaptionCount - 1; n >= 0; --n) {
        groups.push_back(PeerSocketsNewestFirst(folder, PeerCaption(n), MaxCandidates));
        any = any || !groups.back().isEmpty();
    }
    if (any) {
        const QByteArray greeting =
            EncodePeerRecord({WM_PEERHELLO, WParam(PeerHello::Greeting), LParam(hMainWnd)});
        m_search = new TPeerSearch(this, std::move(groups), ReadyRecord(), greeting,
                                   SearchTimeoutMs, [this] { GreetFound(); });
    }
    // Every copy carries the same caption.
    setWindowTitle(PeerCaption(1));
    Listen(folder);
    hMsgWnd = m_sink->handle();
    TracePlacement("beacon: ready at " + at(m_main));
}

// The answers of the copies greeted are read in the message loop.
void TWMirbMsg::GreetFound()
{
    if (m_search->EndedAtDeadline())
        TracePlacement(
            QStringLiteral("peer: search ended at its deadline of %1 ms, silent sockets: %2")
                .arg(SearchTimeoutMs)
                .arg(m_search->SilentCount()));
    for (int g = 0; g < PeerCaptionCount; ++g)
        if (QLocalSocket *s = m_search->TakeGreeted(g, this))
            AwaitAnswer(s, PeerCaption(PeerCaptionCount - 1 - g));
    m_search->deleteLater();
    m_search = nullptr;
}

// The search has sent the greeting on s already: the answer is awaited here.
void TWMirbMsg::AwaitAnswer(QLocalSocket *s, const QString &caption)
{
    TracePlacement("peer: greeted " + caption);
    s->setReadBufferSize(PeerRecordSize + 1);
    s->setProperty("greeting", true);
    connect(s, &QLocalSocket::readyRead, this, [this, s] { ReadAnswer(s); });
    connect(s, &QLocalSocket::disconnected, this, [this, s] { EndTalk(s); });
    QTimer::singleShot(AnswerTimeoutMs, s, [this, s] { EndTalk(s); });
}

void TWMirbMsg::ReadAnswer(QLocalSocket *s)
{
    // A copy greeted before it said that it is ready (it was too busy to say so in time) says so
    // first.
    if (s->bytesAvailable() >= PeerRecordSize && s->peek(PeerRecordSize) == ReadyRecord()) {
        s->read(PeerRecordSize);
        if (s->bytesAvailable() < PeerRecordSize)
            return;
    }
    std::optional<WinMsg> m;
    if (!TakeRecord(s, m))
        return;
    if (m && m->msg == WM_MAIN_NOTIFY && m->code<MainNotify>() == MainNotify::PlaceBesidePeer) {
        s->setProperty("answered", true);
        TracePlacement(QStringLiteral("peer: answer %1").arg(m->lParam));
        PostMessage(hMainWnd, WM_MAIN_NOTIFY, MainNotify::PlaceBesidePeer, m->lParam);
    }
    EndTalk(s);
}

void TWMirbMsg::Listen(const QString &folder)
{
    if (folder.isEmpty())
        return;
    const QString path = NewPeerSocketPath(folder, windowTitle());
    // A socket of the same name can only be left over from a copy that was killed.
    QLocalServer::removeServer(path);
    auto *server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    server->setMaxPendingConnections(MaxTalks);
    if (!server->listen(path)) {
        TracePlacement("beacon: cannot listen: " + server->errorString());
        delete server;
        return;
    }
    m_server = server;
    connect(m_server, &QLocalServer::newConnection, this, &TWMirbMsg::AcceptGreetings);
}

QString TWMirbMsg::ListeningPath() const
{
    return m_server ? m_server->fullServerName() : QString();
}

void TWMirbMsg::AcceptGreetings()
{
    while (QLocalSocket *s = m_server->nextPendingConnection()) {
        if (m_talks >= MaxTalks || !PeerIsSameUser(*s)) {
            s->abort();
            s->deleteLater();
            continue;
        }
        ++m_talks;
        s->write(ReadyRecord());
        s->flush();
        s->setReadBufferSize(PeerRecordSize + 1);
        connect(s, &QLocalSocket::readyRead, this, [this, s] { ReadGreeting(s); });
        connect(s, &QLocalSocket::disconnected, this, [this, s] { EndTalk(s); });
        QTimer::singleShot(GreetingTimeoutMs, s, [this, s] { EndTalk(s); });
    }
}

// A greeting of any other size or kind is ignored.
void TWMirbMsg::ReadGreeting(QLocalSocket *s)
{
    std::optional<WinMsg> m;
    if (!TakeRecord(s, m))
        return;
    if (!m || m->msg != WM_PEERHELLO) {
        TracePlacement("beacon: message ignored");
        EndTalk(s);
        return;
    }
    disconnect(s, &QLocalSocket::readyRead, this, nullptr);
    const LParam id = m_nextGreeting++;
    m_greetings[id] = s;
    PostMessage(m_sink->handle(), WM_PEERHELLO, m->code<PeerHello>(), id);
}

void TWMirbMsg::WMPeerHello(const WinMsg &m)
{
    if (m.msg != WM_PEERHELLO)
        return;
    // wParam is not looked at: every WM_PEERHELLO is a greeting, whatever number a copy of
    // another version puts there.
    const auto it = m_greetings.find(m.lParam);
    if (it == m_greetings.end())
        return;
    QLocalSocket *s = it->second;
    m_greetings.erase(it);
    if (!s)
        return;
    // A greeting that waited while this copy was stopped, its sender long gone, moves nothing.
    if (PeerHasHungUp(*s)) {
        TracePlacement("beacon: greeting ignored, its sender has gone");
        EndTalk(s);
        return;
    }
    const std::optional<QPoint> to =
        m_main ? GreetedPosition(PosFromCmdLine, TileLeftMax, m_main->pos()) : std::nullopt;
    if (!to) {
        TracePlacement("beacon: greeting ignored at " + at(m_main));
        EndTalk(s);
        return;
    }
    // The answer tells where the window goes, also while it waits for its frame.
    const LParam left = to->x();
    WhenFramed(m_main, [w = m_main, to, left] {
        if (!w)
            return;
        w->move(*to);
        TracePlacement("beacon: moved to " + at(w) + QStringLiteral(", answered %1").arg(left));
    });
    s->write(EncodePeerRecord({WM_MAIN_NOTIFY, WParam(MainNotify::PlaceBesidePeer), left}));
    s->flush();
    // Closes once the answer is out; the disconnection ends the talk.
    s->disconnectFromServer();
}

void TWMirbMsg::EndTalk(QLocalSocket *s)
{
    if (!s || s->property("ended").toBool())
        return;
    s->setProperty("ended", true);
    if (s->property("greeting").toBool() && !s->property("answered").toBool())
        TracePlacement("peer: no answer");
    else if (!s->property("greeting").toBool())
        --m_talks;
    s->disconnect(this);
    s->abort();
    s->deleteLater();
}

void CreateBeaconWindow(QWidget *mainWindow)
{
    DestroyBeaconWindow();
    WMirbMsg = new TWMirbMsg(mainWindow);
    // Never shown: it exists for the other copies only.
    WMirbMsg->setGeometry(-3, -3, 1, 1);
    if (mainWindow)
        QObject::connect(mainWindow, &QObject::destroyed, WMirbMsg, &QObject::deleteLater);
    // Gone before the program's end: its socket goes with it.
    if (QCoreApplication *app = QCoreApplication::instance())
        QObject::connect(app, &QCoreApplication::aboutToQuit, WMirbMsg, &DestroyBeaconWindow);
}

void DestroyBeaconWindow()
{
    delete WMirbMsg;
}
