#include "link/vcomm.h"

#include "app/commonvars.h"
#include "ui_vcomm.h"

Tpsucomf *psucomf = nullptr;

Tpsucomf::Tpsucomf(QWidget *parent) : QMainWindow(parent), ui(new Ui::Tpsucomf)
{
    ui->setupUi(this);
    m_sink = new MessageSink(this, [this](const WinMsg &m) { WMCommRequest(m); });
    hCommWnd = m_sink->handle();
}

Tpsucomf::~Tpsucomf()
{
    hCommWnd = 0;
    delete ui;
}

void Tpsucomf::RequestConnect()
{
    PostMessage(hCommWnd, WM_COMM_REQUEST, 2, 0);
    Delay(300);
    PostMessage(hCommWnd, WM_COMM_REQUEST, 1, 0);
}

void Tpsucomf::WMCommRequest(const WinMsg &) {}
