#include "panel/jxfront.h"

#include "app/commonvars.h"
#include "app/dralto.h"
#include "ui_jxfront.h"

TJUXfrontF *JUXfrontF = nullptr;

TJUXfrontF::TJUXfrontF(QWidget *parent) : QMainWindow(parent), ui(new Ui::TJUXfrontF)
{
    ui->setupUi(this);
    m_sink = new MessageSink(this, [this](const WinMsg &m) { WMMainNotify(m); });
    hMainWnd = m_sink->handle();
    const QString title = CommandLine().GetOptionValue('t', "title");
    if (!title.isEmpty())
        setWindowTitle("JUX Controller - " + title);
    MainCaption = windowTitle();
}

TJUXfrontF::~TJUXfrontF()
{
    hMainWnd = 0;
    delete ui;
}

void TJUXfrontF::LoadConfiguration() {}

void TJUXfrontF::CreateMacroButtons() {}

void TJUXfrontF::WMMainNotify(const WinMsg &m)
{
    if (m.msg != WM_MAIN_NOTIFY)
        return;
    switch (m.wParam) {
    case 8195:
        AutoConnectCountdown(m.lParam);
        break;
    default:
        break;
    }
}
