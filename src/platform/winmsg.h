#pragma once
// Window messages: (message, wParam, lParam) delivered to a window through its handle.
//
// A window owns a MessageSink; the sink's handle is what the program stores in its handle
// variables (hMainWnd, hCommWnd, ...). Posting is thread-safe and keeps order; a message to a
// handle of 0, or to a window that has been destroyed, goes nowhere.
#include <QEvent>
#include <QObject>
#include <atomic>
#include <cstdint>
#include <functional>
#include <type_traits>

using WndHandle = std::intptr_t;
using WParam = std::intptr_t;
using LParam = std::intptr_t;

constexpr unsigned WM_USER = 0x0400;

struct WinMsg {
    unsigned msg = 0;
    WParam wParam = 0;
    LParam lParam = 0;

    // wParam read as the message's enumeration of codes.
    template <typename Code>
    requires std::is_enum_v<Code> Code code()
    const { return static_cast<Code>(wParam); }
};

class WinMsgEvent : public QEvent
{
public:
    explicit WinMsgEvent(const WinMsg &m) : QEvent(type()), message(m) {}
    static QEvent::Type type();
    WinMsg message;
};

// Receives the messages of one window and hands them to its handler on the window's thread.
class MessageSink : public QObject
{
public:
    using Handler = std::function<void(const WinMsg &)>;
    MessageSink(QObject *window, Handler handler);
    ~MessageSink() override;
    WndHandle handle() const { return m_handle; }

protected:
    bool event(QEvent *e) override;

private:
    Handler m_handler;
    WndHandle m_handle;
};

// Queue a message for the window; returns false when the handle names no window. Inside a
// TMainThreadBatch (platform/mainthread.h) it goes with the batch.
bool PostMessage(WndHandle h, unsigned msg, WParam wParam, LParam lParam);
// Deliver a message and wait until the window has handled it. From the window's own thread the
// handler runs at once; from another thread this blocks until the window's thread has run it.
bool SendMessage(WndHandle h, unsigned msg, WParam wParam, LParam lParam);
// The same with the code given as an enumerator.
template <typename Code>
requires std::is_enum_v<Code>
bool PostMessage(WndHandle h, unsigned msg, Code code, LParam lParam)
{
    return PostMessage(h, msg, static_cast<WParam>(code), lParam);
}
template <typename Code>
requires std::is_enum_v<Code>
bool SendMessage(WndHandle h, unsigned msg, Code code, LParam lParam)
{
    return SendMessage(h, msg, static_cast<WParam>(code), lParam);
}
// Whether the handle still names a live window.
bool IsWindowHandle(WndHandle h);
