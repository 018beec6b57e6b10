// U/I curve program files from the File menu: Load, Save and Save as.
#include "configfixture.h"
#include "curvefixture.h"
#include "support/fifoguard.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>

#include <functional>

namespace {

class CurveFiles : public CurveTest
{
protected:
    QString Docs(const QString &name) const { return DocsDir + name; }
    void Choose(const QString &path) { qputenv("JUX_TEST_FILE_DIALOG", path.toUtf8()); }
    static QByteArray Read(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    static void Write(const QString &path, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    std::string Status() const { return ui->frontstb->currentMessage().toStdString(); }
};

// The program's own file dialogs, run for real: `act` is done once with the dialog on screen,
// which it must close.
class CurveDialogs : public CurveFiles
{
protected:
    void SetUp() override
    {
        CurveFiles::SetUp();
        qunsetenv("JUX_TEST_FILE_DIALOG");
        QObject::connect(&m_hand, &QTimer::timeout, [this] {
            auto *d = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!d || !d->isVisible() || !m_act)
                return;
            const auto act = std::move(m_act);
            m_act = nullptr;
            act(*d);
            if (d->isVisible())
                d->reject();
        });
        m_hand.start(5);
    }
    void WhenTheDialogShows(std::function<void(QFileDialog &)> act) { m_act = std::move(act); }
    // A key as the window system hands it on: while a popup is open, the popup gets it.
    void PressKey(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QWidget *target = QApplication::activePopupWidget();
        if (!target)
            target = QApplication::focusWidget() ? QApplication::focusWidget() : w.get();
        QTest::keyClick(target, key, mods);
    }

private:
    std::function<void(QFileDialog &)> m_act;
    QTimer m_hand;
};

TEST_F(CurveFiles, SavedAndLoadedBackGivesEveryStep)
{
    SetGrid({{"10", "5", "0.1"}, {"1h30m", "12.5", "1.5"}, {"0", "1.001", "-1.001"}});
    Choose(Docs("bench"));
    QDir().mkpath(DocsDir);
    w->saveasmnClick();
    EXPECT_EQ(ProgramFile, Docs("bench.time"));
    EXPECT_EQ(Status(), " Saved profile: bench.time");
    EXPECT_EQ(ui->selprgmn->text(), "bench.time");
    EXPECT_EQ(Read(Docs("bench.time")).toStdString(),
              "[Curve]\nDuration001=10\nVolt001=5000\nAmpe001=100\n"
              "Duration002=5400\nVolt002=12500\nAmpe002=1500\n"
              "Duration003=0\nVolt003=1001\nAmpe003=-1001\n");

    SetGrid({{"1", "1", "1"}});
    ui->selprgmn->setText("selprg");
    Choose(Docs("bench.time"));
    w->readtimingmnClick();
    EXPECT_EQ(Status(), " Loaded profile: bench.time");
    EXPECT_EQ(ui->selprgmn->text(), "bench.time");
    EXPECT_EQ(Column(0), " 1| 2| 3");
    EXPECT_EQ(Column(2), "10s|1h 30m|0s");
    EXPECT_EQ(Column(3), "5.000|12.500|1.001");
    EXPECT_EQ(Column(4), "0.100|1.500|-1.001");
    EXPECT_EQ(CurveTab[2].Duration, 5400);
    EXPECT_DOUBLE_EQ(CurveTab[3].Volt, 1.001);
    // Loading while stopped applies the step at the program second to the setpoint fields.
    EXPECT_EQ(ui->volted->text(), "5.000");

    // Save after Load writes to the loaded file, without a question.
    SetCell(3, 1, "6");
    BoxAnswerer none(QMessageBox::No);
    w->savetimesmnClick();
    EXPECT_TRUE(none.texts.isEmpty());
    EXPECT_TRUE(Read(Docs("bench.time")).contains("Volt001=6000\n"));
}

// A step from a file reaches the supply held to the model's range (30 V and 5 A here) exactly
// as the same value typed into the setpoint field: above 1.1 times the maximum it becomes the
// maximum; a typed value has no lower bound, and neither has a step.
TEST_F(CurveFiles, StepsFromAFileAreHeldLikeTypedSetpoints)
{
    const struct {
        const char *volt, *amp;           // as the file holds them
        const char *typedVolt, *typedAmp; // the same values typed
        double sentVolt, sentAmp;
    } rows[] = {
        {"2147483647", "2147483647", "2147483.647", "2147483.647", 30, 5},
        {"34000", "6000", "34", "6", 30, 5},
        {"32000", "5400", "32", "5.4", 32, 5.4},
        {"-2147483648", "-5", "-2147483.648", "-0.005", -2147483.648, -0.005},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.volt);
        Write(Docs("odd.time"), QByteArray("[Curve]\nDuration001=10\nVolt001=") + r.volt
                                    + "\nAmpe001=" + r.amp + "\n");
        Choose(Docs("odd.time"));
        w->readtimingmnClick();
        w->statstopmenuClick(); // Start: the step goes to the supply
        ASSERT_NE(comm->Last(CommRequest::SendSetpoints), nullptr);
        const SeenRequest step = *comm->Last(CommRequest::SendSetpoints);
        w->statstopmenuClick();
        EXPECT_EQ(step.volt, r.sentVolt);
        EXPECT_EQ(step.curr, r.sentAmp);
        EXPECT_EQ(ui->volted->text().toDouble(), r.sentVolt);
        Type(ui->volted, r.typedVolt);
        Type(ui->amped, r.typedAmp);
        EXPECT_EQ(step.volt, VoltSetpoint);
        EXPECT_EQ(step.curr, CurrSetpoint);
    }
}

// While the program runs a cell edit is refused, and no path takes it into the program: the cell
// shows the step again at once, and every save writes the steps as they run.
class RunningProgramEdits : public ConfigTest
{
protected:
    void TypeInto(int col, int row, const QString &keys)
    {
        // The operator comes back to the main window (a question box may have been the last).
        QApplication::setActiveWindow(w.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
        ui->vacurvesg->setFocus();
        ui->vacurvesg->setCurrentCell(row - 1, col);
        ui->vacurvesg->editItem(ui->vacurvesg->item(row - 1, col));
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        editor->clear();
        QTest::keyClicks(editor, keys);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents(); // the editor hands its text back queued
    }
    static QByteArray Read(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
};

TEST_F(RunningProgramEdits, RefusedCellEditReachesNoSaveAndNoStep)
{
    const QString saved = DocsDir + "running.time";
    const struct {
        const char *path;
        std::function<void(TJUXfrontF &)> save;
        QString file;
    } rows[] = {
        {"Save actual Program", [](TJUXfrontF &w) { w.savetimesmnClick(); }, saved},
        {"Save as", [](TJUXfrontF &w) { w.saveasmnClick(); }, saved},
        {"Save Program Configuration", [](TJUXfrontF &w) { w.SaveConfiguration(); }, ConfigPath()},
    };
    ProgramFile = saved;
    qputenv("JUX_TEST_FILE_DIALOG", saved.toUtf8());
    BoxAnswerer yes(QMessageBox::Yes); // Save as overwrites the file of the row before
    for (const auto &r : rows) {
        SCOPED_TRACE(r.path);
        SetGrid({{"10", "1", "0.1"}, {"10", "2", "0.2"}, {"10", "3", "0.3"}});
        w->statstopmenuClick(); // Start
        ASSERT_TRUE(ProgramRunning);
        TypeInto(3, 3, "25");
        EXPECT_EQ(Cell(3, 3), "3.000");
        r.save(*w);
        EXPECT_EQ(CurveTab[3].Volt, 3.0);
        EXPECT_EQ(Cell(3, 3), "3.000");
        EXPECT_TRUE(Read(r.file).contains("Volt003=3000\n")) << Read(r.file).toStdString();
        w->statstopmenuClick(); // Stop
        ASSERT_FALSE(ProgramRunning);
    }
}

TEST_F(CurveFiles, SaveBeforeAnyLoadWritesTheDefaultFile)
{
    EXPECT_EQ(ProgramFile, Docs("Default.time"));
    SetGrid({{"5", "1", "0.5"}});
    w->savetimesmnClick();
    EXPECT_EQ(Status(), " Saved profile: Default.time");
    EXPECT_EQ(Read(Docs("Default.time")), "[Curve]\nDuration001=5\nVolt001=1000\nAmpe001=500\n");
    EXPECT_EQ(ui->selprgmn->text(), "selprg");
}

// No at the question leaves the file and the current program file as they were: a later Save
// writes where it did before, not into the file the operator refused to overwrite.
TEST_F(CurveFiles, SaveAsAsksBeforeOverwriting)
{
    SetGrid({{"5", "1", "0.5"}});
    Write(Docs("kept.time"), "[Curve]\nDuration001=99\n");
    Choose(Docs("kept"));
    {
        BoxAnswerer no(QMessageBox::No);
        w->saveasmnClick();
        EXPECT_EQ(no.texts,
                  QStringList{"Do you want to overwrite existing file?\n\n" + Docs("kept.time")});
        EXPECT_EQ(no.captions, QStringList{"Warning - file exists!"});
    }
    EXPECT_EQ(Status(), " Aborted ");
    EXPECT_EQ(Read(Docs("kept.time")), "[Curve]\nDuration001=99\n");
    EXPECT_EQ(ProgramFile, Docs("Default.time"));
    w->savetimesmnClick();
    EXPECT_EQ(Read(Docs("kept.time")), "[Curve]\nDuration001=99\n");
    EXPECT_TRUE(QFile::exists(Docs("Default.time")));

    BoxAnswerer yes(QMessageBox::Yes);
    w->saveasmnClick();
    EXPECT_EQ(yes.texts.size(), 1);
    EXPECT_EQ(ProgramFile, Docs("kept.time"));
    EXPECT_EQ(Read(Docs("kept.time")), "[Curve]\nDuration001=5\nVolt001=1000\nAmpe001=500\n");

    Choose(QString()); // cancelled
    w->saveasmnClick();
    EXPECT_EQ(Status(), " Aborted ");
    EXPECT_EQ(ProgramFile, Docs("kept.time"));
}

TEST_F(CurveFiles, FailuresWriteNothingAndSayWhy)
{
    // An appended row whose V and A cells were never filled in.
    SetGrid({{"5", "1", "0.5"}});
    w->appendvaClick();
    ui->frontstb->showMessage("before");
    {
        BoxAnswerer ok(QMessageBox::Ok);
        w->savetimesmnClick();
        ASSERT_EQ(ok.texts.size(), 1);
        EXPECT_EQ(ok.texts[0].toStdString(),
                  "Step 2: the V cell holds \"\", which is not a number.");
    }
    EXPECT_FALSE(QFile::exists(ProgramFile));
    EXPECT_EQ(Status(), "before");

    // A folder that is not there.
    ui->vacurvesg->setCurrentCell(1, 2);
    w->deletevaClick();
    const QString nowhere = Docs("no/such/folder/p.time");
    Choose(nowhere);
    BoxAnswerer ok(QMessageBox::Ok);
    w->saveasmnClick();
    ASSERT_EQ(ok.texts.size(), 1);
    EXPECT_TRUE(ok.texts[0].startsWith("The program file\n" + nowhere + "\ncannot be written: "))
        << ok.texts[0].toStdString();
    EXPECT_EQ(Status(), " Aborted ");
    EXPECT_FALSE(QFile::exists(nowhere));
}

TEST_F(CurveFiles, LoadingOddFiles)
{
    // A file that is not there: an empty program of two rows.
    Choose(Docs("missing.time"));
    w->readtimingmnClick();
    EXPECT_EQ(Column(2), "0s|0s");
    EXPECT_EQ(Column(3), "-0.001|-0.001");
    EXPECT_EQ(ProgramFile, Docs("missing.time"));

    // One that cannot be read changes nothing and says why.
    SetGrid({{"5", "1", "0.5"}});
    QDir().mkpath(Docs("folder.time"));
    Choose(Docs("folder.time"));
    {
        BoxAnswerer ok(QMessageBox::Ok);
        w->readtimingmnClick();
        ASSERT_EQ(ok.texts.size(), 1);
        EXPECT_TRUE(ok.texts[0].startsWith("The program file\n" + Docs("folder.time")
                                           + "\ncannot be read: "));
    }
    EXPECT_EQ(Column(2), "5");
    EXPECT_EQ(ProgramFile, Docs("missing.time"));

    // Ten megabytes: a program at the top, junk after it.
    QByteArray big = "[Curve]\nDuration001=7\nVolt001=2000\nAmpe001=100\n[Junk]\n";
    const QByteArray line =
        "Key=0123456789012345678901234567890123456789012345678901234567890123456789\n";
    while (big.size() < 10 * 1024 * 1024)
        big += line;
    Write(Docs("big.time"), big);
    Choose(Docs("big.time"));
    QElapsedTimer t;
    t.start();
    w->readtimingmnClick();
    std::printf("10 MB program file loaded in %lld ms\n", static_cast<long long>(t.elapsed()));
    EXPECT_EQ(Column(2), "7s");
    EXPECT_EQ(Column(3), "2.000");
}

// Loading while the program runs goes on with the new steps from the same second.
TEST_F(CurveFiles, LoadingWhileRunningKeepsTheSecond)
{
    SetGrid({{"10", "1", "0.1"}, {"20", "2", "0.2"}});
    ProgramSeconds = 12;
    w->statstopmenuClick();
    EXPECT_EQ(comm->Last(CommRequest::SendSetpoints)->volt, 2.0);
    Write(Docs("next.time"), "[Curve]\nDuration001=20\nVolt001=7000\nAmpe001=100\n"
                             "Duration002=30\nVolt002=8000\nAmpe002=100\n");
    Choose(Docs("next.time"));
    w->readtimingmnClick();
    EXPECT_TRUE(ProgramRunning);
    EXPECT_EQ(CurrentStep, 1);
    EXPECT_EQ(comm->Last(CommRequest::SendSetpoints)->volt, 7.0);
    EXPECT_EQ(Column(1), "0m 8s|Waiting");
}

// A named pipe as the program file would keep Load waiting for a writer for good: it is refused at
// once like any file that cannot be read, and Save leaves it alone.
TEST_F(CurveFiles, PipeAsProgramFileIsRefusedAtOnce)
{
    QDir().mkpath(DocsDir);
    const FifoGuard pipe(Docs("pipe.time"));
    ASSERT_TRUE(pipe.Made());
    SetGrid({{"5", "1", "0.5"}});
    Choose(Docs("pipe.time"));
    {
        BoxAnswerer ok(QMessageBox::Ok);
        w->readtimingmnClick();
        ASSERT_EQ(ok.texts.size(), 1);
        EXPECT_EQ(ok.texts[0], "The program file\n" + Docs("pipe.time")
                                   + "\ncannot be read: it is not a regular file");
    }
    EXPECT_EQ(Column(2), "5");

    ProgramFile = Docs("pipe.time");
    {
        BoxAnswerer ok(QMessageBox::Ok);
        w->savetimesmnClick();
        ASSERT_EQ(ok.texts.size(), 1);
        EXPECT_TRUE(ok.texts[0].endsWith("(it is not a regular file), so it is left as it is"))
            << ok.texts[0].toStdString();
    }
    EXPECT_FALSE(pipe.Released());
    EXPECT_FALSE(QFileInfo(Docs("pipe.time")).isFile());
}

// On a first run the documents folder does not exist yet when the window is shown (the
// fixture's folder neither): both dialogs open in it all the same.
TEST_F(CurveDialogs, BothOpenInTheDocumentsFolderOnAFirstRun)
{
    const QString docs = QDir(DocsDir).absolutePath();
    for (QAction *item : {ui->readtimingmn, ui->saveasmn}) {
        SCOPED_TRACE(item->objectName().toStdString());
        QString shownIn;
        WhenTheDialogShows([&](QFileDialog &d) { shownIn = d.directory().absolutePath(); });
        item->trigger();
        EXPECT_EQ(shownIn.toStdString(), docs.toStdString());
    }
    EXPECT_TRUE(QFileInfo(docs).isDir());
}

// A path typed into the file name, with the name-completion list open, and Enter: the program
// loads, and no list of the closed dialog stays over the window keeping the keyboard.
TEST_F(CurveDialogs, NoCompletionListOfTheClosedDialogStaysBehind)
{
    Write(Docs("progs/three.time"), "[Curve]\nDuration001=2\nVolt001=1000\nAmpe001=100\n");
    QPointer<QAbstractItemView> list;
    WhenTheDialogShows([&](QFileDialog &d) {
        auto *edit = d.findChild<QLineEdit *>("fileNameEdit");
        ASSERT_TRUE(edit && edit->completer());
        list = edit->completer()->popup();
        // The keyboard reaches the file name once the window system has activated the dialog,
        // which may come after the dialog is shown.
        ASSERT_TRUE(PumpUntil([&] { return edit->hasFocus(); }));
        QTest::keyClicks(edit, Docs("progs/thr"));
        ASSERT_TRUE(PumpUntil([&] { return list->isVisible(); }));
        QTest::keyClicks(edit, "ee.time");
        PressKey(Qt::Key_Return);
    });
    ui->readtimingmn->trigger();
    EXPECT_EQ(Status(), " Loaded profile: three.time");
    ASSERT_TRUE(list);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);

    // The keyboard is the main window's again: Alt+C opens the Control menu. (The window
    // manager hands the activation back; offscreen, the test does.)
    QApplication::setActiveWindow(w.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get(), 20000));
    ui->contrlm->setEnabled(true);
    ui->contrlm->menuAction()->setEnabled(true);
    PressKey(Qt::Key_C, Qt::AltModifier);
    EXPECT_TRUE(PumpUntil([&] { return ui->contrlm->isVisible(); }));
    ui->contrlm->close();
}

} // namespace
