#pragma once
#include "platform/winmsg.h"

#include <QWidget>

namespace Ui {
class TNgrafF;
}

// The graph window.
class TNgrafF : public QWidget
{
public:
    explicit TNgrafF(QWidget *parent = nullptr);
    ~TNgrafF() override;

    // Redraws from the sample history when shown and not paused.
    void UpdateGraph();

    Ui::TNgrafF *ui;

private:
    void WMGraphCmd(const WinMsg &m);
    MessageSink *m_sink;
};

extern TNgrafF *NgrafF;
