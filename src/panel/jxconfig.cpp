// The configuration file: loaded once at start-up into the main window, the communication window
// and the shared settings; saved when the operator asks for it in the communication window.
#include "app/commonvars.h"
#include "link/vcomm.h"
#include "panel/configrules.h"
#include "panel/configtable.h"
#include "panel/curvefile.h"
#include "panel/jxfront.h"
#include "platform/inifile.h"
#include "platform/messagebox.h"
#include "platform/monofont.h"
#include "ui_jxfront.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString ConfigPath()
{
    return CfgDir + CfgFileName;
}

} // namespace

void TJUXfrontF::LoadConfiguration()
{
    QDir().mkpath(CfgDir);
    ui->selprgmn->setText(QStringLiteral("Program loaded from JUX configuration..."));
    const QString path = ConfigPath();
    const TIniFile ini(path);
    ApplyConfig(ReadConfig(ini, DmmAuto));
    if (!ini.LoadError().isEmpty()) {
        // A file that is there but cannot be read is not a loaded configuration: the defaults
        // stand, and the program keeps the grid it has.
        ui->frontstb->showMessage(" Configuration not read: " + QFileInfo(path).fileName() + " ("
                                  + ini.LoadError() + ")");
    } else if (QFileInfo::exists(path)) {
        // A file without a program (one written by hand for its macros, say) keeps the empty
        // one: read, its missing keys would make two instant steps of -0.001 V and -0.001 A.
        if (ini.SectionExists(CurveSection))
            ReadCurve(ini);
        ui->frontstb->showMessage(" Loaded configuration: " + QFileInfo(path).fileName());
    }
    EvaluateCurve();
    ui->commmn->setEnabled(EnableComm);
    ApplyConfigFonts();
}

QAction *TJUXfrontF::OptionItem(TFrontOption option) const
{
    switch (option) {
    case TFrontOption::CurrentFilter: return ui->cur_filter_mn;
    case TFrontOption::TaskbarTitle: return ui->vatittlemn;
    case TFrontOption::ClearStatsOnOutputOn: return ui->OnOutpuClearStatMN;
    }
    return nullptr;
}

bool TJUXfrontF::OptionChecked(TFrontOption option) const
{
    return OptionItem(option)->isChecked();
}

void TJUXfrontF::SetOptionChecked(TFrontOption option, bool on)
{
    OptionItem(option)->setChecked(on);
}

int TJUXfrontF::CheckedDmmFunction() const
{
    return CheckedIndex(ui->dmmFuncRG);
}

int TJUXfrontF::CheckedDmmRange() const
{
    return CheckedIndex(ui->dmmRangRG);
}

void TJUXfrontF::ApplyConfig(const TJuxConfig &c)
{
    for (const TConfigSetting &s : ConfigSettings())
        s.apply(*this, c);
}

void TJUXfrontF::ApplyConfigFonts()
{
    for (QWidget *w : {static_cast<QWidget *>(ui->psustatusl), static_cast<QWidget *>(ui->sruntime),
                       static_cast<QWidget *>(ui->psuinfost), static_cast<QWidget *>(ui->frontstb),
                       static_cast<QWidget *>(ui->statv), static_cast<QWidget *>(ui->stata),
                       static_cast<QWidget *>(ui->statr), static_cast<QWidget *>(ui->statp),
                       static_cast<QWidget *>(ui->statDMM)})
        w->setFont(WithMonoFamily(w->font(), MonoFontName));
    if (psucomf)
        psucomf->SetLogFontFamily(MonoFontName);

    // The current readout sets the size; the other three large readouts follow it.
    const int pt =
        FitReadoutFontSize(DisplaysFontSize, ui->stata->height(), ui->stata->logicalDpiY());
    for (QLabel *readout : {ui->stata, ui->statv, ui->statr, ui->statp}) {
        QFont f = readout->font();
        f.setPointSize(pt);
        readout->setFont(f);
    }
}

// What the program holds now. Values the program has no place for here stay as the file has
// them.
TJuxConfig TJUXfrontF::ConfigFromWindow(const TIniFile &file) const
{
    TJuxConfig c = ReadConfig(file, DmmAuto);
    for (const TConfigSetting &s : ConfigSettings())
        s.collect(*this, c);
    return c;
}

void TJUXfrontF::SaveConfiguration()
{
    if (!GridToCurve())
        return;
    QDir().mkpath(CfgDir);
    const QString path = ConfigPath();
    TMemIniFile ini(path);
    const TJuxConfig c = ConfigFromWindow(ini);
    WriteConfigSettings(ini, c);
    WriteCurve(ini);
    WriteConfigMacros(ini, c);
    // The file is replaced only once the new one is complete: a failed write leaves the old
    // file whole.
    if (!ini.UpdateFile()) {
        ShowWarningBox(MainCaption.get(), "The configuration file\n" + path
                                              + "\ncannot be written: " + ini.ErrorText());
        return;
    }
    ui->frontstb->showMessage(" Saved: " + path);
    ui->frontstb->repaint();
}
