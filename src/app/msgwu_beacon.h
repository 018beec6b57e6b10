#pragma once
// The beacon of a running copy (the msgwu module's window): other copies started later find it
// by its caption and greet it; it lifts its main window to the top edge and answers with the
// main window's left edge, so that the new copy can place itself to the right.
//
// A caption here is the name of a listening local socket in the user's private folder
// (platform/peerlink.h). A beacon that takes a connection says at once that it is ready; the
// greeting and its answer then travel over that one connection.
#include "platform/winmsg.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <map>

class QLocalServer;
class QLocalSocket;
class TPeerSearch;

extern const QString BeaconCaptionPrefix; // "MirbDigPSU_msgw_"

class TWMirbMsg : public QWidget
{
public:
    // mainWindow: the window that is moved and whose left edge is told.
    explicit TWMirbMsg(QWidget *mainWindow);
    ~TWMirbMsg() override;

    // WM_PEERHELLO: another copy greeted this one; lParam names the greeting's connection.
    void WMPeerHello(const WinMsg &m);
    // The listening socket's path, empty when the beacon could not listen.
    QString ListeningPath() const;

private:
    void FormCreate();
    void GreetFound();
    void AwaitAnswer(QLocalSocket *s, const QString &caption);
    void Listen(const QString &folder);
    void AcceptGreetings();
    void ReadGreeting(QLocalSocket *s);
    void ReadAnswer(QLocalSocket *s);
    void EndTalk(QLocalSocket *s);

    QPointer<QWidget> m_main;
    MessageSink *m_sink;
    QLocalServer *m_server = nullptr;
    QPointer<TPeerSearch> m_search; // for the copies that run already, while it runs
    // Greetings handed to WMPeerHello, by the number that the message carries.
    std::map<LParam, QPointer<QLocalSocket>> m_greetings;
    LParam m_nextGreeting = 1;
    int m_talks = 0; // greetings being read or answered now
};

extern TWMirbMsg *WMirbMsg;

// The last step of start-up: creates the beacon for the main window (a beacon made before is
// ended first). The beacon ends with the main window or when the message loop ends.
void CreateBeaconWindow(QWidget *mainWindow);
void DestroyBeaconWindow();

// End-to-end tests read where the windows went: with JUX_TEST_TRACE_PLACEMENT set, each step of
// the placement writes one line to stderr.
void TracePlacement(const QString &line);
