// The U/I curve's step grid: its rows and cells, the editing rules, the row colours and the
// Shift + double click that applies one step by hand. CurveTab is the program; the grid is where
// the operator edits it.
#include "app/TextToolsA.h"
#include "app/TextToolsB.h"
#include "app/commonvars.h"
#include "panel/curverules.h"
#include "panel/jxfront.h"
#include "panel/setpointrules.h"
#include "platform/colors.h"
#include "platform/keyboard.h"
#include "platform/messagebox.h"
#include "ui_jxfront.h"

#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <algorithm>

namespace {

enum CurveColumn { StepCol = 0, RuntimeCol = 1, DurationCol = 2, VoltCol = 3, AmpCol = 4 };
constexpr int CurveColumns = 5;
constexpr std::uint32_t clGray = 0x808080;
constexpr std::uint32_t clGreen = 0x008000;

const QString DisabledWhileRunning = QStringLiteral(" Disabled while program running...");

// While the program runs, its rows stay as the walk has marked them: a row added or removed
// shifts the steps under the walk, which would then apply steps the program has passed or not
// reached (an empty row is an instant step of 0 V and 0 A).
bool RowsLockedWhileRunning(QStatusBar *bar)
{
    if (!ProgramRunning)
        return false;
    bar->showMessage(DisabledWhileRunning);
    return true;
}

const char *columnName(int aCol)
{
    return aCol == VoltCol ? "V" : aCol == AmpCol ? "A" : "Duration";
}

// The grid's cell editor, its colours and the hand-back of an edited cell go through the
// window's handlers.
class CurveGridDelegate : public QStyledItemDelegate
{
public:
    CurveGridDelegate(TJUXfrontF *window, QObject *parent)
        : QStyledItemDelegate(parent), m_window(window)
    {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override
    {
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
            const int col = index.column();
            const int row = index.row() + 1;
            TJUXfrontF *w = m_window;
            connect(edit, &QLineEdit::textEdited, w,
                    [w, col, row](const QString &t) { w->vacurvesgSetEditText(col, row, t); });
        }
        return editor;
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override
    {
        const QString oldValue = index.data().toString();
        QStyledItemDelegate::setModelData(editor, model, index);
        QString newValue = index.data().toString();
        m_window->vacurvesgValidateEntry(index.column(), index.row() + 1, oldValue, newValue);
    }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const QColor c = m_window->vacurvesgPrepareCanvas(index.column(), index.row() + 1);
        if (c.isValid()) {
            option->palette.setColor(QPalette::Text, c);
            option->palette.setColor(QPalette::HighlightedText, c);
        }
    }

    // Typed characters go through the window's key filter; editing keys (Enter, Tab, Escape,
    // arrows) and shortcuts stay the editor's.
    bool eventFilter(QObject *object, QEvent *event) override
    {
        auto *edit = qobject_cast<QLineEdit *>(object);
        if (edit && event->type() == QEvent::KeyPress) {
            auto *ke = static_cast<QKeyEvent *>(event);
            const QString text = ke->text();
            const bool command =
                ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
            const bool control = !text.isEmpty() && text.at(0) != QChar(8)
                                 && (text.at(0).unicode() < 0x20 || text.at(0).unicode() == 0x7F);
            if (!text.isEmpty() && !command && !control) {
                QChar key = text.at(0);
                const QChar typed = key;
                m_window->vacurvesgKeyPress(key);
                if (key.isNull())
                    return true;
                if (key != typed) {
                    edit->insert(QString(key));
                    return true;
                }
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    TJUXfrontF *m_window;
};

} // namespace

void TJUXfrontF::ConnectCurveHandlers()
{
    QTableWidget *g = ui->vacurvesg;
    g->setItemDelegate(new CurveGridDelegate(this, g));
    for (int r = 1; r <= CurveRows(); ++r)
        PrepareCurveRow(r);
    SetCurveEditing(true);
    connect(ui->insertva, &QPushButton::clicked, this, &TJUXfrontF::insertvaClick);
    connect(ui->appendva, &QPushButton::clicked, this, &TJUXfrontF::appendvaClick);
    connect(ui->deleteva, &QPushButton::clicked, this, &TJUXfrontF::deletevaClick);
    connect(g, &QTableWidget::currentCellChanged, this, [this](int row, int col, int, int) {
        bool canSelect = true;
        if (row >= 0 && col >= 0)
            vacurvesgSelectCell(col, row + 1, canSelect);
    });
    connect(g, &QTableWidget::cellDoubleClicked, this, [this](int, int) { vacurvesgDblClick(); });
    connect(ui->readtimingmn, &QAction::triggered, this, &TJUXfrontF::readtimingmnClick);
    connect(ui->savetimesmn, &QAction::triggered, this, &TJUXfrontF::savetimesmnClick);
    connect(ui->saveasmn, &QAction::triggered, this, &TJUXfrontF::saveasmnClick);
    connect(ui->statstopmenu, &QAction::triggered, this, &TJUXfrontF::statstopmenuClick);
    connect(ui->restartm, &QAction::triggered, this, &TJUXfrontF::restartmClick);
    connect(ui->setactualmn, &QAction::triggered, this, &TJUXfrontF::setactualmnClick);
    // The program's own question comes before a file is overwritten.
    SaveDialog1->setOption(QFileDialog::DontConfirmOverwrite, true);
}

// ---- cells ----

int TJUXfrontF::CurveRows() const
{
    return ui->vacurvesg->rowCount();
}

QString TJUXfrontF::CurveCell(int aCol, int aRow) const
{
    const QTableWidgetItem *item = ui->vacurvesg->item(aRow - 1, aCol);
    return item ? item->text() : QString();
}

void TJUXfrontF::SetCurveCell(int aCol, int aRow, const QString &text)
{
    QTableWidgetItem *item = ui->vacurvesg->item(aRow - 1, aCol);
    if (!item) {
        PrepareCurveRow(aRow);
        item = ui->vacurvesg->item(aRow - 1, aCol);
    }
    if (item->text() != text)
        item->setText(text);
}

// A step's Duration, V and A cells in their canonical texts.
void TJUXfrontF::ShowStepCells(int aRow)
{
    const TCurveStep &s = CurveTab[aRow];
    SetCurveCell(DurationCol, aRow, DurationCellText(s.Duration));
    SetCurveCell(VoltCol, aRow, ValueCellText(s.Volt));
    SetCurveCell(AmpCol, aRow, ValueCellText(s.Ampere));
}

void TJUXfrontF::ShowRunMarks(int fromRow, int toRow)
{
    for (int i = std::max(fromRow, 1); i <= std::min(toRow, MaxCurveSteps); ++i)
        SetCurveCell(RuntimeCol, i, RunMarkText(CurveMarks[i], CurveTab[i]));
}

// Every cell of a step row gets its item: the Step column is fixed, Runtime can be selected but
// not edited, and the three value columns are right-aligned.
void TJUXfrontF::PrepareCurveRow(int aRow)
{
    QTableWidget *g = ui->vacurvesg;
    for (int c = 0; c < CurveColumns; ++c) {
        QTableWidgetItem *item = g->item(aRow - 1, c);
        if (!item) {
            item = new QTableWidgetItem;
            g->setItem(aRow - 1, c, item);
        }
        if (c == StepCol)
            item->setFlags(Qt::ItemIsEnabled);
        else if (c == RuntimeCol)
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        else
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
}

void TJUXfrontF::RenumberCurveRows()
{
    for (int r = 1; r <= CurveRows(); ++r)
        SetCurveCell(StepCol, r, StepCellText(r));
}

void TJUXfrontF::SetCurveEditing(bool on)
{
    ui->vacurvesg->setEditTriggers(on ? QAbstractItemView::DoubleClicked
                                            | QAbstractItemView::EditKeyPressed
                                            | QAbstractItemView::AnyKeyPressed
                                      : QAbstractItemView::NoEditTriggers);
}

// ---- rows ----
// The table moves with the rows, so that a program started after an edit runs the steps the
// grid shows; a new row is an empty step (0 s, 0 V, 0 A) until it is filled in.

void TJUXfrontF::appendvaClick()
{
    if (RowsLockedWhileRunning(ui->frontstb))
        return;
    const int rows = CurveRows();
    if (rows < MaxCurveSteps) {
        ui->vacurvesg->setRowCount(rows + 1);
        PrepareCurveRow(rows + 1);
        CurveTab[rows + 1] = TCurveStep{};
        CurveMarks[rows + 1] = TRunMark::Blank;
    }
    RenumberCurveRows();
}

void TJUXfrontF::insertvaClick()
{
    if (RowsLockedWhileRunning(ui->frontstb))
        return;
    const int rows = CurveRows();
    if (rows < MaxCurveSteps) {
        const int at = std::max(ui->vacurvesg->currentRow(), 0) + 1;
        const int col = ui->vacurvesg->currentColumn();
        ui->vacurvesg->insertRow(at - 1);
        PrepareCurveRow(at);
        // The current row stays where it was: on the new row.
        ui->vacurvesg->setCurrentCell(at - 1, col >= 0 ? col : 1);
        std::move_backward(CurveTab.begin() + at, CurveTab.end() - 1, CurveTab.end());
        std::move_backward(CurveMarks.begin() + at, CurveMarks.end() - 1, CurveMarks.end());
        CurveTab[at] = TCurveStep{};
        CurveMarks[at] = TRunMark::Blank;
    }
    RenumberCurveRows();
}

void TJUXfrontF::deletevaClick()
{
    if (RowsLockedWhileRunning(ui->frontstb))
        return;
    if (CurveRows() > 0) {
        const int at = std::max(ui->vacurvesg->currentRow(), 0) + 1;
        ui->vacurvesg->removeRow(at - 1);
        std::move(CurveTab.begin() + at + 1, CurveTab.end(), CurveTab.begin() + at);
        std::move(CurveMarks.begin() + at + 1, CurveMarks.end(), CurveMarks.begin() + at);
        CurveTab[MaxCurveSteps] = TCurveStep{};
        CurveMarks[MaxCurveSteps] = TRunMark::Blank;
    }
    RenumberCurveRows();
}

// ---- editing ----

void TJUXfrontF::vacurvesgKeyPress(QChar &Key)
{
    const int col = ui->vacurvesg->currentColumn();
    if (col == VoltCol || col == AmpCol)
        Key = NumericKeyFilter(Key);
}

void TJUXfrontF::vacurvesgSelectCell(int aCol, int aRow, bool &CanSelect)
{
    Q_UNUSED(CanSelect);
    if (aCol != RuntimeCol)
        SetCurveEditing(true);
    if (aRow < 1 || aRow > MaxCurveSteps)
        return;
    const TCurveStep &s = CurveTab[aRow];
    if (aCol == DurationCol)
        ui->vacurla->setText(DurationCellText(s.Duration));
    else if (aCol == VoltCol)
        ui->vacurla->setText(QString::asprintf("%6.3f", s.Volt));
    else if (aCol == AmpCol)
        ui->vacurla->setText(QString::asprintf("%6.3f", s.Ampere));
    ui->restimel->setText(SecondsToShortText(ClampSeconds(DurationSum(CurveTab, 1, aRow))));
}

void TJUXfrontF::vacurvesgSetEditText(int ACol, int ARow, const QString &Value)
{
    Q_UNUSED(ARow);
    Q_UNUSED(Value);
    if (ACol == RuntimeCol)
        SetCurveEditing(false);
}

void TJUXfrontF::vacurvesgValidateEntry(int aCol, int aRow, const QString &OldValue,
                                        QString &NewValue)
{
    Q_UNUSED(OldValue);
    Q_UNUSED(NewValue);
    // While the program runs the step keeps its value, and the cell shows it again at once: a
    // refused text left standing would reach the table through the next GridToCurve.
    if (ProgramRunning) {
        if (aRow >= 1 && aRow <= MaxCurveSteps)
            ShowStepCells(aRow);
        return;
    }
    if (aRow >= 1 && aRow <= MaxCurveSteps && aCol >= DurationCol && aCol <= AmpCol) {
        TCurveStep &s = CurveTab[aRow];
        const QString text = CurveCell(aCol, aRow);
        if (aCol == DurationCol) {
            s.Duration = DurationFromCell(text, s.Duration);
            SetCurveCell(aCol, aRow, DurationCellText(s.Duration));
        } else {
            TakeValueCell(aCol, aRow, text);
        }
    }
    ui->tottimel->setText(SecondsToShortText(ClampSeconds(DurationSum(CurveTab, 1, CurveRows()))));
}

// A V or A cell's text into its step. A text that is no number is refused as a setpoint's is: a
// slip of the keyboard must not turn a step into 0 V or 0 A. The step keeps its value, and the
// cell shows it again.
void TJUXfrontF::TakeValueCell(int aCol, int aRow, const QString &text)
{
    double &value = aCol == VoltCol ? CurveTab[aRow].Volt : CurveTab[aRow].Ampere;
    if (const std::optional<double> typed = ParseSetpointText(text))
        value = *typed;
    else
        ui->frontstb->showMessage(RefusedNumberText(
            text,
            QStringLiteral("%1 of step %2").arg(aCol == VoltCol ? "voltage" : "current").arg(aRow),
            ValueCellText(value), QLatin1String(aCol == VoltCol ? "V" : "A")));
    SetCurveCell(aCol, aRow, ValueCellText(value));
}

QColor TJUXfrontF::vacurvesgPrepareCanvas(int aCol, int aRow) const
{
    if (aCol <= 0 || aRow <= 0)
        return QColor();
    if (aRow < CurrentStep)
        return BgrColor(clGray);
    if (aRow == CurrentStep)
        return BgrColor(clGreen);
    return QColor();
}

bool TJUXfrontF::GridToCurve()
{
    // While the program runs the table is the program and takes no edit: the grid shows it.
    if (ProgramRunning) {
        for (int i = 1; i <= std::min(CurveRows(), MaxCurveSteps); ++i)
            ShowStepCells(i);
        return true;
    }
    for (int i = 1; i <= std::min(CurveRows(), MaxCurveSteps); ++i) {
        TCurveStep &s = CurveTab[i];
        s.Duration = DurationFromCell(CurveCell(DurationCol, i), s.Duration);
        for (int col : {VoltCol, AmpCol}) {
            const QString text = CurveCell(col, i);
            double value = 0;
            if (!ParseCellNumber(text, value)) {
                const QString what =
                    QStringLiteral("Step %1: the %2 cell holds \"%3\", which is not a number.");
                ShowWarningBox(MainCaption.get(), what.arg(i).arg(columnName(col), text));
                return false;
            }
            (col == VoltCol ? s.Volt : s.Ampere) = value;
        }
    }
    return true;
}

// ---- one step by hand ----

void TJUXfrontF::vacurvesgDblClick()
{
    if (ProgramRunning) {
        ui->frontstb->showMessage(DisabledWhileRunning);
        return;
    }
    if (m_connection != TConnectionState::Running) {
        ui->frontstb->showMessage(" Not Connected! ");
        return;
    }
    if (!ShiftHeld()) {
        ui->frontstb->showMessage(" What about [Shift]? ");
        return;
    }
    const int r = ui->vacurvesg->currentRow() + 1;
    if (ui->vacurvesg->currentColumn() != RuntimeCol || r < 1 || r > MaxCurveSteps)
        return;
    const TCurveStep &s = CurveTab[r];
    SetSetpoints(ClampSetpoint(s.Volt, MaxVolt), ClampSetpoint(s.Ampere, MaxAmp));
    SendSetpoints();
    ui->frontstb->showMessage(" Setting " + CurveCell(VoltCol, r) + " V and " + CurveCell(AmpCol, r)
                              + " A ...");
}
