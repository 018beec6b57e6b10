#include "record/jxgraf.h"

#include "app/commonvars.h"
#include "ui_jxgraf.h"

TNgrafF *NgrafF = nullptr;

TNgrafF::TNgrafF(QWidget *parent) : QWidget(parent), ui(new Ui::TNgrafF)
{
    ui->setupUi(this);
    m_sink = new MessageSink(this, [this](const WinMsg &m) { WMGraphCmd(m); });
    hGraphWnd = m_sink->handle();
}

TNgrafF::~TNgrafF()
{
    if (NgrafF == this)
        NgrafF = nullptr;
    hGraphWnd = 0;
    delete ui;
}

void TNgrafF::WMGraphCmd(const WinMsg &) {}

// The drawing comes with the graph itself.
void TNgrafF::UpdateGraph() {}
