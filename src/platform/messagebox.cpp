#include "platform/messagebox.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QSemaphore>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <memory>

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

// Lets the waiting thread go on exactly once: when the box is answered, or when the box or the
// request to show it is dropped unanswered (the program is ending).
class ReleaseOnce
{
public:
    explicit ReleaseOnce(std::shared_ptr<QSemaphore> sem) : m_sem(std::move(sem)) {}
    ~ReleaseOnce() { Release(); }
    void Release()
    {
        if (!m_done.exchange(true))
            m_sem->release();
    }

private:
    std::shared_ptr<QSemaphore> m_sem;
    std::atomic<bool> m_done{false};
};

} // namespace

int ExecMessageBox(QMessageBox &box)
{
    armTestAnswer(box);
    return box.exec();
}

void ShowWarningBox(const QString &caption, const QString &text)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    if (QThread::currentThread() == app->thread()) {
        showModalWarningHere(caption, text);
        return;
    }
    QMetaObject::invokeMethod(
        app, [caption, text] { showModalWarningHere(caption, text); }, Qt::BlockingQueuedConnection);
}

void ShowModelessWarningBox(const QString &caption, const QString &text)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    if (QThread::currentThread() == app->thread()) {
        showModelessWarningAndWaitHere(caption, text);
        return;
    }
    // Widgets live on the main thread: it shows the box and goes on with its work, while only
    // this thread waits for the answer.
    const auto answered = std::make_shared<QSemaphore>();
    {
        auto release = std::make_shared<ReleaseOnce>(answered);
        QMetaObject::invokeMethod(
            app,
            [caption, text, release] {
                QMessageBox *box = showModelessWarning(caption, text);
                QObject::connect(box, &QDialog::finished, [release] { release->Release(); });
            },
            Qt::QueuedConnection);
    }
    answered->acquire();
}

void ShowQuestionInfoBox(const QString &caption, const QString &text)
{
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Ok);
    ExecMessageBox(box);
}
