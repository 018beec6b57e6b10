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
// A message id that names the enumeration of its codes. A send or a post of it takes a code of
// that enumeration and nothing else, so a code sent with the wrong message, or a bare number, is
// a compile error rather than a request that the receiving window takes for another one.
template <typename Code>
requires std::is_enum_v<Code>
struct TypedMsg {
    unsigned id;
    constexpr operator unsigned() const { return id; }
};
template <typename Code>
bool PostMessage(WndHandle h, TypedMsg<Code> msg, Code code, LParam lParam)
{
    return PostMessage(h, msg.id, static_cast<WParam>(code), lParam);
}
template <typename Code>
bool SendMessage(WndHandle h, TypedMsg<Code> msg, Code code, LParam lParam)
{
    return SendMessage(h, msg.id, static_cast<WParam>(code), lParam);
}
// A number or another enumeration's code with a typed message: refused.
template <typename Code, typename Other>
bool PostMessage(WndHandle h, TypedMsg<Code> msg, Other code, LParam lParam) = delete;
template <typename Code, typename Other>
bool SendMessage(WndHandle h, TypedMsg<Code> msg, Other code, LParam lParam) = delete;
// Whether the handle still names a live window.
bool IsWindowHandle(WndHandle h);
