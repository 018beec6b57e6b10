#pragma once
#include "platform/winmsg.h"

#include <QMainWindow>

namespace Ui {
class Tpsucomf;
}

// The communication window: port and speed, traffic log, manual commands.
class Tpsucomf : public QMainWindow
{
public:
    explicit Tpsucomf(QWidget *parent = nullptr);
    ~Tpsucomf() override;

    // Post request 2, wait 300 ms, post request 1 (Connect).
    void RequestConnect();

    Ui::Tpsucomf *ui;

private:
    void WMCommRequest(const WinMsg &m);
    MessageSink *m_sink;
};

extern Tpsucomf *psucomf;
