#include "platform/messagebox.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QAbstractButton>
#include <QThread>
#include <QTimer>
#include <cstdio>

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

void showWarningHere(const QString &caption, const QString &text)
{
    QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::Ok);
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    ExecMessageBox(box);
}

} // namespace

int ExecMessageBox(QMessageBox &box)
{
    const QMessageBox::StandardButton answer = testAnswer();
    if (answer != QMessageBox::NoButton) {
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
    return box.exec();
}

void ShowWarningBox(const QString &caption, const QString &text)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    if (QThread::currentThread() == app->thread()) {
        showWarningHere(caption, text);
        return;
    }
    QMetaObject::invokeMethod(
        app, [caption, text] { showWarningHere(caption, text); }, Qt::BlockingQueuedConnection);
}

void ShowQuestionInfoBox(const QString &caption, const QString &text)
{
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Ok);
    ExecMessageBox(box);
}
