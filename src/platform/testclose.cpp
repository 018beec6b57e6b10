#include "platform/testclose.h"

#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <unistd.h>

void CloseOnInputForTest(QWidget *window)
{
    if (!window || qEnvironmentVariableIsEmpty("JUX_TEST_CLOSE_ON_INPUT"))
        return;
    auto *notifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, window);
    QObject::connect(notifier, &QSocketNotifier::activated, window, [notifier, window] {
        char buf[64];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0) {
            notifier->setEnabled(false); // the test has closed its end
            return;
        }
        // From the event loop, not inside the read: the close may ask its question first.
        if (QByteArray(buf, int(n)).contains("close"))
            QTimer::singleShot(0, window, [window] { window->close(); });
    });
}
