// View options: the graph's scales and traces, the current and multimeter filters, clearing the
// graph, and the two direct requests (redraw the graph, measure once). Each handler only sets a
// shared flag, clears the graph history or posts one request; the flags show at the next redraw
// and the next display update.
#include "app/commonvars.h"
#include "link/graphhist.h"
#include "panel/clickfilter.h"
#include "panel/jxfront.h"
#include "ui_jxfront.h"

void TJUXfrontF::ConnectViewHandlers()
{
    connect(ui->fixedscalemn, &QAction::triggered, this, &TJUXfrontF::fixedscalemnClick);
    connect(ui->adaptfixmn, &QAction::triggered, this, &TJUXfrontF::adaptfixmnClick);
    connect(ui->singlemeasuremn, &QAction::triggered, this, &TJUXfrontF::singlemeasuremnClick);
    connect(ui->cur_filter_mn, &QAction::triggered, this, &TJUXfrontF::cur_filter_mnClick);
    connect(ui->DMMfiltMN, &QAction::triggered, this, &TJUXfrontF::DMMfiltMNClick);
    connect(ui->ClerGraphMN, &QAction::triggered, this, &TJUXfrontF::ClerGraphMNClick);
    auto *clicks = new TClickFilter(this, [this](QObject *w) {
        if (w == ui->statv)
            statvClick();
        else if (w == ui->stata)
            stataClick();
        else if (w == ui->statp)
            statpClick();
        else if (w == ui->statr)
            statrClick();
        else if (w == ui->statDMM)
            statDMMClick();
        else
            runpanClick();
    });
    clicks->Watch(
        {ui->statv, ui->stata, ui->statp, ui->statr, ui->statDMM, ui->runpan, ui->runpan1});
}

void TJUXfrontF::fixedscalemnClick()
{
    FixedScale = ui->fixedscalemn->isChecked();
    ui->adaptfixmn->setEnabled(ui->fixedscalemn->isChecked());
}

void TJUXfrontF::adaptfixmnClick()
{
    if (!ui->adaptfixmn->isChecked())
        fixedscalemnClick();
    AdaptiveScale = ui->adaptfixmn->isChecked();
}

void TJUXfrontF::runpanClick()
{
    PostMessage(hGraphWnd, WM_GRAPHCMD, GraphCmd::Redraw, 0);
}

void TJUXfrontF::singlemeasuremnClick()
{
    PostMessage(hCommWnd, WM_COMM_REQUEST, CommRequest::MeasureOnce, 0);
}

void TJUXfrontF::statvClick()
{
    ShowVolt = !ShowVolt;
}

void TJUXfrontF::stataClick()
{
    ShowAmp = !ShowAmp;
}

void TJUXfrontF::statpClick()
{
    ShowPow = !ShowPow;
}

void TJUXfrontF::statrClick()
{
    ShowRes = !ShowRes;
}

void TJUXfrontF::statDMMClick()
{
    ShowDmm = !ShowDmm;
}

void TJUXfrontF::cur_filter_mnClick()
{
    UseFiltCurr = ui->cur_filter_mn->isChecked();
}

void TJUXfrontF::DMMfiltMNClick()
{
    DmmUseFilt = ui->DMMfiltMN->isChecked();
}

// The communication thread inserts its samples under the same lock, so a sample is either
// cleared with the rest or counted from 0.
void TJUXfrontF::ClerGraphMNClick()
{
    ClearGraphHistory();
}
