#pragma once
#include "platform/winmsg.h"

#include <QMainWindow>

namespace Ui {
class TJUXfrontF;
}

// The main window (front panel).
class TJUXfrontF : public QMainWindow
{
public:
    explicit TJUXfrontF(QWidget *parent = nullptr);
    ~TJUXfrontF() override;

    void LoadConfiguration();
    void CreateMacroButtons();

    Ui::TJUXfrontF *ui;

private:
    void WMMainNotify(const WinMsg &m);
    MessageSink *m_sink;
};

extern TJUXfrontF *JUXfrontF;
