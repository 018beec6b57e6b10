// U/I curve program files: Load, Save and Save as of the File menu.
#include "app/commonvars.h"
#include "panel/curvefile.h"
#include "panel/jxfront.h"
#include "platform/filedialog.h"
#include "platform/inifile.h"
#include "platform/messagebox.h"
#include "ui_jxfront.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

namespace {

// A file name in a menu item: an "&" in it is shown, not taken as the item's letter, which would
// share a letter of the File menu.
QString MenuItemText(QString name)
{
    return name.replace(QLatin1Char('&'), QLatin1String("&&"));
}

} // namespace

QString TJUXfrontF::ProgramFileName() const
{
    return QFileInfo(ProgramFile).fileName();
}

void TJUXfrontF::ReadCurve(const TIniFile &ini)
{
    const int rows = ReadCurveSection(ini, CurveTab);
    const int before = CurveRows();
    ui->vacurvesg->setRowCount(rows);
    // Rows the grid gains start without a Runtime mark, as new rows do.
    for (int r = before + 1; r <= rows; ++r) {
        PrepareCurveRow(r);
        CurveMarks[r] = TRunMark::Blank;
    }
    RenumberCurveRows();
}

void TJUXfrontF::WriteCurve(TMemIniFile &ini) const
{
    WriteCurveSection(ini, CurveTab, CurveRows());
}

void TJUXfrontF::readtimingmnClick()
{
    const QString path = ExecFileDialog(*OpenDialog1);
    if (path.isEmpty())
        return;
    // A missing file is an empty program; one that exists but cannot be read changes nothing.
    const TIniFile ini(path);
    if (!ini.LoadError().isEmpty()) {
        ShowWarningBox(MainCaption.get(),
                       "The program file\n" + path + "\ncannot be read: " + ini.LoadError());
        return;
    }
    ProgramFile = path;
    ui->tabInfo->setCurrentWidget(ui->Tabcurve);
    QDir().mkpath(DocsDir);
    ui->selprgmn->setText(MenuItemText(ProgramFileName()));
    ReadCurve(ini);
    EvaluateCurve();
    ui->frontstb->showMessage(" Loaded profile: " + ProgramFileName());
}

// Writes the program to ProgramFile, keeping the rest of the file; a failure is shown.
bool TJUXfrontF::WriteProgramFile()
{
    TMemIniFile ini(ProgramFile);
    WriteCurve(ini);
    if (ini.UpdateFile())
        return true;
    ShowWarningBox(MainCaption.get(),
                   "The program file\n" + ProgramFile + "\ncannot be written: " + ini.ErrorText());
    return false;
}

void TJUXfrontF::savetimesmnClick()
{
    if (!GridToCurve())
        return;
    QDir().mkpath(DocsDir);
    if (!WriteProgramFile())
        return;
    ui->frontstb->showMessage(" Saved profile: " + ProgramFileName());
}

void TJUXfrontF::saveasmnClick()
{
    ui->frontstb->showMessage(" Aborted ");
    const QString chosen = ExecFileDialog(*SaveDialog1);
    if (chosen.isEmpty())
        return;
    const QString path = WithTimeExtension(chosen);
    if (QFileInfo::exists(path)) {
        QMessageBox box(QMessageBox::Question, "Warning - file exists!",
                        "Do you want to overwrite existing file?\n\n" + path,
                        QMessageBox::Yes | QMessageBox::No, this);
        // A refused overwrite leaves the current program file as it was: a later Save must not
        // write to the file the operator has just protected.
        if (ExecMessageBox(box) != QMessageBox::Yes)
            return;
    }
    ProgramFile = path;
    if (!GridToCurve() || !WriteProgramFile())
        return;
    ui->selprgmn->setText(MenuItemText(ProgramFileName()));
    ui->frontstb->showMessage(" Saved profile: " + ProgramFileName());
}
