#include "platform/windowframe.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>
#include <utility>
#include <vector>

namespace {

// Waits on the native window for its first exposure, acts once and ends. One waiter per window
// holds every act asked for meanwhile and runs them in the order they were asked for: the wide
// layout asked for at start comes before a place beside another copy that is measured by it.
class FrameWaiter : public QObject
{
public:
    static void Add(QWindow *native, std::function<void()> act)
    {
        auto *waiter = dynamic_cast<FrameWaiter *>(
            native->findChild<QObject *>(kName, Qt::FindDirectChildrenOnly));
        if (!waiter)
            waiter = new FrameWaiter(native);
        waiter->m_acts.push_back(std::move(act));
    }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (e->type() == QEvent::Expose && static_cast<QWindow *>(watched)->isExposed()
            && !m_acts.empty()) {
            watched->removeEventFilter(this);
            setParent(nullptr); // a later request finds no waiter and acts at once
            deleteLater();
            for (std::function<void()> &act : std::exchange(m_acts, {}))
                act();
        }
        return false;
    }

private:
    static constexpr const char *kName = "frame waiter";
    explicit FrameWaiter(QWindow *native) : QObject(native)
    {
        setObjectName(kName);
        native->installEventFilter(this);
    }

    std::vector<std::function<void()>> m_acts;
};

// Waits on a window that is not shown yet for its showing, then for its frame.
class ShowWaiter : public QObject
{
public:
    ShowWaiter(QWidget *window, std::function<void()> act)
        : QObject(window), m_window(window), m_act(std::move(act))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (e->type() == QEvent::Show && watched == m_window && m_act) {
            watched->removeEventFilter(this);
            deleteLater();
            WhenFramed(m_window, std::exchange(m_act, nullptr));
        }
        return false;
    }

private:
    QWidget *m_window;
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
    FrameWaiter::Add(native, std::move(act));
}

void WhenShownAndFramed(QWidget *window, std::function<void()> act)
{
    if (window->isVisible()) {
        WhenFramed(window, std::move(act));
        return;
    }
    new ShowWaiter(window, std::move(act));
}
