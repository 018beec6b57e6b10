#pragma once
// Local sockets between the running copies of the program of one user: the private folder they
// live in, how the listening sockets of one name are found (newest first, dead ones removed),
// and the one fixed-size record that each direction of a connection carries.
//
// A listening socket stands for a window that other copies can find by its caption: its file
// name is the caption, a dot and a number of its own ("<caption>.<pid>-<n>"), so several copies
// can carry the same caption at once.
#include "platform/winmsg.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

class QLocalSocket;
class QSocketNotifier;
class QTimer;

// The user's private folder for the sockets: "brindlow-JUX-PSU" in the user's runtime folder
// ($XDG_RUNTIME_DIR), made owner-only. Empty when there is no runtime folder or the folder is
// not this user's own: then no copy listens or greets.
QString PeerSocketFolder();

// A socket path in folder for caption that no other listening socket of this process or of any
// other running process uses.
QString NewPeerSocketPath(const QString &folder, const QString &caption);

// The sockets for caption in folder, newest first, at most maxCount of them. The copies of the
// program name theirs exactly "<caption>.<pid>-<n>"; other files are not looked at.
QStringList PeerSocketsNewestFirst(const QString &folder, const QString &caption, int maxCount);

// Removes a socket file left behind by a copy that no longer runs.
void RemoveDeadPeerSocket(const QString &path);

// One message between copies: 4 bytes "JXPB", the message number (32 bits), wParam and lParam
// (64 bits each), all little-endian.
constexpr int PeerRecordSize = 24;
QByteArray EncodePeerRecord(const WinMsg &m);
// Exactly one record; anything else (other size, other marker) gives nothing.
std::optional<WinMsg> DecodePeerRecord(const QByteArray &bytes);

// Whether the process at the other end of a connected local socket runs as this user.
bool PeerIsSameUser(const QLocalSocket &socket);
bool PeerIsSameUser(int socketFd);

// A search for the running copies behind the listening sockets of one or more groups (the
// sockets of one caption each, newest first). Every socket is tried at once, and a copy that
// takes a connection says so at once with the ready record it was given. For each group the
// search picks the newest socket whose copy said so. A socket of a copy that is stopped, of a
// listener that never takes its connections, or whose queue is full, stays silent: none of them
// holds up another, and all of them together cost the search no more than its one bound.
// Sockets that nobody listens on any more are removed on the way, at once.
class TPeerSearch : public QObject
{
    Q_OBJECT

public:
    enum class Reach {
        Trying,  // no word yet
        Ready,   // the copy took the connection and said so
        Dead,    // nobody listens: the socket file is removed
        Refused, // another user's, closed without a word, or another word than the ready record
        Silent,  // no word within the bound
    };

    // done runs from the event loop once every group is decided, at the latest timeoutMs after
    // the search began.
    TPeerSearch(QObject *parent, std::vector<QStringList> groups, QByteArray ready, int timeoutMs,
                std::function<void()> done);
    ~TPeerSearch() override;
    TPeerSearch(const TPeerSearch &) = delete;
    TPeerSearch &operator=(const TPeerSearch &) = delete;

    bool Finished() const { return m_finished; }
    // Whether the bound ended the search, and how many sockets were silent then.
    bool EndedAtDeadline() const { return m_atDeadline; }
    int SilentCount() const;
    Reach State(int group, int index) const;
    // The connection to the copy picked in group, past its ready record, handed over as a
    // socket of parent; null when none was picked (or it was taken before).
    QLocalSocket *TakePicked(int group, QObject *parent);

private:
    struct Try {
        QString path;
        int fd = -1;
        bool connected = false;
        QByteArray got;
        Reach state = Reach::Trying;
        QSocketNotifier *notifier = nullptr;
    };

    void Connect(Try &t);
    void Read(Try &t);
    void StopNotifier(Try &t);
    void End(Try &t, Reach state);
    void Retry();
    void Decide(bool atDeadline);
    void Finish(bool atDeadline);

    std::vector<std::vector<Try>> m_groups;
    std::vector<int> m_picked;
    QByteArray m_ready;
    QTimer *m_retry;
    QTimer *m_deadline;
    std::function<void()> m_done;
    bool m_finished = false;
    bool m_atDeadline = false;
};
