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
#include <cstdint>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

class QLocalSocket;
class QSocketNotifier;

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
// Whether the process that listens at the other end of a connected local socket is stopped by a
// signal (Ctrl+Z, SIGSTOP): it cannot take the connection until it goes on.
bool PeerIsStopped(int socketFd);
// Whether the other end of a connected local socket has closed it.
bool PeerHasHungUp(const QLocalSocket &socket);

// A search for the running copies behind the listening sockets of one or more groups (the
// sockets of one caption each, newest first). Every socket is tried at once, and a copy that
// takes a connection says so at once with the ready record it was given. For each group the
// search picks the newest socket whose copy said so and sends it the greeting at once. A socket of
// a copy that is stopped, of a listener that never takes its connections, or whose queue is full,
// stays silent: none of them holds up another, and all of them together cost the search no more
// than its one bound. When no copy of a group has said it is ready by then, the newest socket
// that took the connection is greeted all the same (a live copy may have been too busy to say so
// in time), unless its process is stopped. Sockets that nobody listens on any more are removed at
// once, in the constructor.
//
// The search waits in a thread of its own, so that the greeting goes out as soon as the copy is
// found, however long the program's own start keeps its message loop away.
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
    // the search began; the results below are there from then on.
    TPeerSearch(QObject *parent, std::vector<QStringList> groups, QByteArray ready,
                QByteArray greeting, int timeoutMs, std::function<void()> done);
    // Ends the search where it stands: nobody is greeted that was not before.
    ~TPeerSearch() override;
    TPeerSearch(const TPeerSearch &) = delete;
    TPeerSearch &operator=(const TPeerSearch &) = delete;

    // Whether the bound ended the search, and how many sockets were silent then.
    bool EndedAtDeadline() const { return m_atDeadline; }
    int SilentCount() const;
    // The connection to the copy greeted in group, handed over as a socket of parent; null when
    // none was greeted (or it was taken before).
    QLocalSocket *TakeGreeted(int group, QObject *parent);

private:
    struct Try {
        QString path;
        QByteArray name; // the path as the system takes it
        int fd = -1;
        bool connected = false;
        QByteArray got;
        Reach state = Reach::Trying;
    };

    void Connect(Try &t);
    void Read(Try &t);
    static void End(Try &t, Reach state);
    bool Waiting() const; // a connection still to be made
    bool Decide(bool atDeadline);
    void Run(std::int64_t deadline);
    void Finish(bool atDeadline);

    std::vector<std::vector<Try>> m_groups;
    std::vector<int> m_picked;
    QByteArray m_ready;
    QByteArray m_greeting;
    std::function<void()> m_done;
    bool m_atDeadline = false;
    int m_stop[2] = {-1, -1};  // a byte in it ends the search
    int m_ended[2] = {-1, -1}; // a byte in it: the search has ended
    QSocketNotifier *m_endedNotifier = nullptr;
    std::thread m_thread;
};
