#include "platform/windowframe.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>
#include <utility>

namespace {

// Waits on the native window for its first exposure, acts once and ends.
class FrameWaiter : public QObject
{
public:
    FrameWaiter(QWindow *native, std::function<void()> act) : QObject(native), m_act(std::move(act))
    {
        native->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (e->type() == QEvent::Expose && static_cast<QWindow *>(watched)->isExposed() && m_act) {
            watched->removeEventFilter(this);
            deleteLater();
            std::exchange(m_act, nullptr)();
        }
        return false;
    }

private:
    std::function<void()> m_act;
};

} // namespace

void WhenFramed(QWidget *window, std::function<void()> act)
{
    QWindow *native = window->windowHandle();
    if (!native || !window->isVisible() || native->isExposed()) {
        act();
        return;
    }
    new FrameWaiter(native, std::move(act));
}
