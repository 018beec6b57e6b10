#include "platform/messagebox.h"

#include "platform/mainthread.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <memory>
#include <utility>

namespace {

QMessageBox::StandardButton testAnswer()
{
    const QByteArray a = qgetenv("JUX_TEST_DIALOG_ANSWER").toLower();
    if (a == "yes")
        return QMessageBox::Yes;
    if (a == "no")
        return QMessageBox::No;
    if (a == "ok")
        return QMessageBox::Ok;
    return QMessageBox::NoButton;
}

// The end-to-end tests' hook: the box prints its text to stderr and answers itself after a moment.
void armTestAnswer(QMessageBox &box)
{
    const QMessageBox::StandardButton answer = testAnswer();
    if (answer == QMessageBox::NoButton)
        return;
    std::fprintf(stderr, "dialog: %s\n", qPrintable(box.text()));
    std::fflush(stderr);
    QTimer::singleShot(100, &box, [&box, answer] {
        QAbstractButton *b = box.button(answer);
        if (!b)
            b = box.button(QMessageBox::Ok);
        if (b)
            b->click();
        else
            box.reject();
    });
}

// The modal warning box, answered before the caller goes on.
void showModalWarningHere(const QString &caption, const QString &text)
{
    QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::Ok);
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    ExecMessageBox(box);
}

// The modeless warning box: no owner and no modality, so every window of the program stays usable
// while it is open; kept on top so that it is not lost behind them. It deletes itself once
// answered.
QMessageBox *showModelessWarning(const QString &caption, const QString &text)
{
    auto *box = new QMessageBox(QMessageBox::Warning, caption, text, QMessageBox::Ok);
    box->setWindowModality(Qt::NonModal);
    box->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    QObject::connect(box, &QDialog::finished, box, &QObject::deleteLater);
    armTestAnswer(*box);
    box->show();
    return box;
}

// Called on the main thread: waits for the answer while the main thread's events go on.
void showModelessWarningAndWaitHere(const QString &caption, const QString &text)
{
    QEventLoop loop;
    bool closed = false;
    const auto close = [&closed, &loop] {
        closed = true;
        loop.quit();
    };
    QMessageBox *box = showModelessWarning(caption, text);
    QObject::connect(box, &QDialog::finished, &loop, close);
    QObject::connect(box, &QObject::destroyed, &loop, close);
    if (!closed)
        loop.exec();
}

// The boxes another thread waits for; main thread only.
QList<QPointer<QMessageBox>> BoxesThreadsWaitFor;

} // namespace

void CloseBoxesThreadsWaitFor()
{
    const QList<QPointer<QMessageBox>> boxes = std::exchange(BoxesThreadsWaitFor, {});
    for (const QPointer<QMessageBox> &box : boxes) {
        if (box)
            box->reject();
    }
}

int ExecMessageBox(QMessageBox &box)
{
    armTestAnswer(box);
    return box.exec();
}

void ShowWarningBox(const QString &caption, const QString &text)
{
    CallOnMainThread([&caption, &text] { showModalWarningHere(caption, text); });
}

void ShowModelessWarningBox(const QString &caption, const QString &text)
{
    if (!QCoreApplication::instance())
        return;
    if (OnMainThread()) {
        showModelessWarningAndWaitHere(caption, text);
        return;
    }
    // Not CallOnMainThread: the main thread would then wait in the box's loop for the answer.
    // Widgets live on the main thread: it shows the box and goes on with its work, while only
    // this thread waits for the answer. The gate opens when the box is answered, or when the box
    // or the request to show it is dropped unanswered (the program is ending).
    const auto answered = std::make_shared<TOneTimeGate>();
    {
        auto opener = std::make_shared<TGateOpener>(answered);
        PostToMainThread([caption, text, opener] {
            QMessageBox *box = showModelessWarning(caption, text);
            QObject::connect(box, &QDialog::finished, [opener] { opener->Open(); });
            BoxesThreadsWaitFor.removeAll(nullptr);
            BoxesThreadsWaitFor.append(box);
        });
    }
    answered->Wait();
}

QMessageBox *ShowModelessWarningBoxAndGoOn(const QString &caption, const QString &text)
{
    return showModelessWarning(caption, text);
}

void ShowQuestionInfoBox(const QString &caption, const QString &text)
{
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Ok);
    ExecMessageBox(box);
}
