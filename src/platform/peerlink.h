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
#include <QString>
#include <QStringList>
#include <optional>

class QLocalSocket;

// The user's private folder for the sockets: "brindlow-JUX-PSU" in the user's runtime folder
// ($XDG_RUNTIME_DIR), made owner-only. Empty when there is no runtime folder or the folder is
// not this user's own: then no copy listens or greets.
QString PeerSocketFolder();

// A socket path in folder for caption that no other listening socket of this process or of any
// other running process uses.
QString NewPeerSocketPath(const QString &folder, const QString &caption);

// What an attempt to reach a listening socket found.
enum class PeerConnect { Connected, Dead, Unreachable };

// Connects socket to the listening socket at path within timeoutMs. A socket file that nobody
// listens on any more (its copy was killed) is Dead; anything else that fails is Unreachable.
PeerConnect ConnectToPeer(QLocalSocket &socket, const QString &path, int timeoutMs);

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
