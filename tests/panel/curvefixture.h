#pragma once
// The main window with a U/I curve program of its own: a fresh table, its own documents folder,
// and an answerer for the message boxes the program shows.
#include "frontfixture.h"
#include "panel/curvefile.h"
#include "panel/curverules.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include <initializer_list>
#include <string>

// Answers every message box that comes up while it lives, and keeps what they said.
class BoxAnswerer
{
public:
    explicit BoxAnswerer(QMessageBox::StandardButton answer) : m_answer(answer)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
        m_timer.start(5);
    }
    QStringList texts;
    QStringList captions;

private:
    void Poll()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        texts << box->text();
        captions << box->windowTitle();
        QAbstractButton *b = box->button(m_answer);
        if (!b)
            b = box->button(QMessageBox::Ok);
        if (b)
            b->click();
        else
            box->reject();
    }
    QMessageBox::StandardButton m_answer;
    QTimer m_timer;
};

struct StepRow {
    const char *duration;
    const char *volt;
    const char *amp;
};

class CurveTest : public FrontPanelTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        DocsDir = home.path() + "/docs/brindlow/JUX-PSU/";
        CurveTab = TCurveTab{};
        CurveMarks = TRunMarks{};
        CurrentStep = 0;
        LastSentStep = 0;
        ProgramDone = false;
        ProgramSeconds = 0;
        FrontPanelTest::SetUp();
    }
    void TearDown() override
    {
        qunsetenv("JUX_TEST_FILE_DIALOG");
        ProgramRunning = false;
        FrontPanelTest::TearDown();
    }

    // Puts a program into the grid as the operator would type it, and takes it into the table.
    void SetGrid(std::initializer_list<StepRow> rows)
    {
        ui->vacurvesg->setRowCount(0);
        for (const StepRow &r : rows) {
            w->appendvaClick();
            const int row = ui->vacurvesg->rowCount();
            SetCell(2, row, r.duration);
            SetCell(3, row, r.volt);
            SetCell(4, row, r.amp);
        }
        ASSERT_TRUE(w->GridToCurve());
    }
    void SetCell(int col, int row, const QString &text)
    {
        if (QTableWidgetItem *item = ui->vacurvesg->item(row - 1, col))
            item->setText(text);
        else
            ui->vacurvesg->setItem(row - 1, col, new QTableWidgetItem(text));
    }
    QString Cell(int col, int row) const
    {
        const QTableWidgetItem *item = ui->vacurvesg->item(row - 1, col);
        return item ? item->text() : QStringLiteral("<none>");
    }
    // The column's texts joined by "|".
    std::string Column(int col) const
    {
        QStringList texts;
        for (int r = 1; r <= ui->vacurvesg->rowCount(); ++r)
            texts << Cell(col, r);
        return texts.join(u'|').toStdString();
    }

    QTemporaryDir home;
};
