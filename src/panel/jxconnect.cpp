// The main window in step with the link: connected and disconnected states, the identified
// supply's data, the Info page's two commands, and the measurement records taken while connected.
#include "app/commonvars.h"
#include "app/msgwu.h"
#include "link/vcomm.h"
#include "panel/displaystate.h"
#include "panel/jxfront.h"
#include "panel/setpointrules.h"
#include "platform/apptitle.h"
#include "platform/colors.h"
#include "record/jxgraf.h"
#include "record/measfile.h"
#include "record/recorder.h"
#include "ui_jxfront.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>

namespace {

// A disabled menu shows disabled in the bar too.
void setMenuEnabled(QMenu *menu, bool on)
{
    menu->setEnabled(on);
    menu->menuAction()->setEnabled(on);
}

} // namespace

void TJUXfrontF::ShowConnected()
{
    ui->connectmi->setText("&Disconnect !");
    m_connection = TConnectionState::Running;
    setMenuEnabled(ui->contrlm, true);
    ui->timerinfMN->setText("Connected");
    ui->statuslabel->setText("Please wait...");
    LastStatusBits = StatusBitsUnknown;
}

void TJUXfrontF::ShowDisconnected()
{
    // Every reading taken before the end goes with the connection's records, handed off below.
    TakeLinkReadings();
    ui->connectmi->setText("&Connect !");
    m_connection = TConnectionState::Disconnected;
    setMenuEnabled(ui->contrlm, false);
    const QString desc = LastConnectErrorDesc.get();
    ui->timerinfMN->setToolTip(desc);
    ui->timerinfMN->setStatusTip(desc);
    const int err = LastConnectError;
    ui->timerinfMN->setText(err == 0 ? QStringLiteral("Not Connected")
                                     : "Error: " + QString::number(err));
    ui->frontstb->showMessage(HandOffStatusText(Recorder().HandOffAtConnectionEnd()));
    ui->statuslabel->setText("");
    ui->OutputMN->setText("&output");
    ui->OutputMN->setIcon(ui->disabledoutmn->icon());
    OutputRequest = false;
    ui->Output->setPalette(QPalette());
    ui->Output->setFrameShadow(QFrame::Sunken);
    LastStatusBits = StatusBitsUnknown;
}

void TJUXfrontF::ShowThreadEnded()
{
    TakeLinkReadings();
    setWindowTitle("JUX Controller");
    if (psucomf)
        psucomf->setWindowTitle("PSU Communication");
}

namespace {

QString deviceInfoText(const QString &port, const QString &speed)
{
    QString t = "Port: " + port + " @ " + speed + "\n";
    t += "\nIDN:   " + IdnText.get();
    t += "\nModel: " + ModelText.get();
    t += "\n"
         + QString::asprintf("Max. Voltage:  %8.3f V\nMax. Current:  %8.3f A", double(MaxVolt),
                             double(MaxAmp));
    t += "\n" + QString::asprintf("Max. Power:   %9.3f W", double(MaxPower));
    t += "\n" + QString::asprintf("Limit Volt.:  %9.3f V", double(VoltLimit));
    t += "\n" + QString::asprintf("Limit Curr.:  %9.3f A", double(CurrLimit));
    return t;
}

} // namespace

void TJUXfrontF::ShowPortToConnect(const QString &portName)
{
    QLabel *info = ui->psuinfost;
    if (!portName.isEmpty()) {
        info->setText("Connect to: " + portName);
        return;
    }
    info->setText(NoPortHelpText);
    QPalette pal = info->palette();
    pal.setColor(QPalette::WindowText, BgrColor(DarkTheme ? 0x80A0FF : 0x000050));
    info->setPalette(pal);
    ui->tabInfo->setCurrentWidget(ui->infisheet);
}

void TJUXfrontF::ShowDeviceInfo()
{
    // A narrower range stops a thumb at its end, as for a typed value beyond the range; the
    // setpoint is not taken from the thumb, which would show a setpoint that no supply got and
    // put it on the output with the next, unrelated line.
    SetpointLock = true;
    ui->voltsb->setMaximum(ScrollMaxFor(MaxVolt, VoltScale));
    ui->ampssb->setMaximum(ScrollMaxFor(MaxAmp, AmpScale));
    SetpointLock = false;
    // The model's maximum, known from now on, holds the setpoints as it holds a typed one.
    HoldSetpointsToModel();
    const QString model = ModelText.get();
    const QString serial = SerialText.get();
    setWindowTitle("JUX Controller: " + model + " " + serial);
    if (psucomf)
        psucomf->setWindowTitle("PSU Communication: " + model + " " + serial);
    if (Recorder().SupplyIdentified() > 0)
        ui->frontstb->showMessage(
            QStringLiteral(" Records of the last connection dropped, %1 records not stored")
                .arg(Recorder().NotStoredTotal()));
    const QColor resColor = ui->panelr->palette().color(QPalette::Window);
    for (QWidget *w : {static_cast<QWidget *>(ui->panelp), static_cast<QWidget *>(ui->statp)}) {
        QPalette pal = w->palette();
        pal.setColor(QPalette::Window, resColor);
        w->setPalette(pal);
    }
    ui->panelp->resize(ui->panelp->width(), 60);
    if (psucomf)
        ui->psuinfost->setText(deviceInfoText(psucomf->PortName(), psucomf->PortSpeed()));
    if (NgrafF && !NgrafF->isVisible())
        PostMessage(hMainWnd, WM_MAIN_NOTIFY, MainNotify::ShowGraph, 0);
    ShowDmmControls(DmmPresent);
    if (!TitleOption.isEmpty()) {
        SetApplicationTitle(TitleOption);
        setWindowTitle(TitleOption);
    } else {
        SetApplicationTitle("JUX " + model);
    }
    PostMessage(hCommWnd, WM_COMM_REQUEST, CommRequest::UpdateDmmMathEdits, 0);
}

void TJUXfrontF::ShowDmmControls(bool dmm)
{
    if (dmm) {
        ui->StatSG->setRowCount(7);
        if (!ui->StatSG->item(6, 0))
            ui->StatSG->setItem(6, 0, new QTableWidgetItem);
        ui->StatSG->item(6, 0)->setText("Multimeter");
        ShowDmmPage(true);
        ui->tabInfo->setCurrentWidget(ui->tabdmm);
    } else {
        ShowDmmPage(false);
        ui->StatSG->setRowCount(6);
    }
    for (QAction *a : {ui->DMMfiltMN, ui->ThermistorCalcMN, ui->CrearDMMStatMN, ui->DispKeyMN})
        a->setVisible(dmm);
    if (dmm && psucomf && psucomf->RestoreDmmSettings())
        PostMessage(hMainWnd, WM_MAIN_NOTIFY, MainNotify::RestoreDmmFunction, 0);
}

void TJUXfrontF::psuinfostDblClick()
{
    QString t = ui->psuinfost->text();
    t.replace("\n\n", "\n");
    t.replace("\n", "\r\n");
    QGuiApplication::clipboard()->setText(t);
}

void TJUXfrontF::opendatadirmnClick()
{
    const QString folder = MeasFolder(DocsDir, DirForSN, ModelText.get(), SerialText.get());
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
        ui->frontstb->showMessage(" No file manager could open " + folder);
}

void TJUXfrontF::AddMeasurementRecord(double Volt, double Amp, double DmmValue, std::uint32_t Flag,
                                      const QString &DmmUnit, std::uint64_t ReadingNo)
{
    if (m_connection != TConnectionState::Running)
        return;
    const QString handOff =
        Recorder().TakeMeasurementRecord(Volt, Amp, DmmValue, Flag, DmmUnit, ReadingNo);
    if (!handOff.isEmpty())
        ui->frontstb->showMessage(handOff);
}

int TJUXfrontF::TakeLinkReadings()
{
    const TTakenReadings taken = Recorder().TakeLinkReadings();
    if (!taken.shown.isEmpty())
        ui->frontstb->showMessage(taken.shown);
    // The link thread's last pass may report a reading after the disconnected state was shown,
    // whichever notification or tick takes it in: it goes with its connection's records, which
    // the next supply's identification would otherwise drop.
    if (taken.count > 0 && m_connection == TConnectionState::Disconnected && SaveMeasEvery >= 0)
        ui->frontstb->showMessage(HandOffStatusText(Recorder().HandOffAtConnectionEnd()));
    return taken.count;
}
