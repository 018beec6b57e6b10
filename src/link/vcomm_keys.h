#pragma once
// Key presses handed to a handler as one character that it may replace or swallow (QChar 0), the
// way the window's edits filter what is typed. Only character keys reach the handler: Enter as
// character 13, Backspace as 8 and printable characters; cursor keys and shortcuts pass untouched.
#include <QObject>
#include <functional>

class QWidget;

class KeyPressHook : public QObject
{
public:
    using Handler = std::function<void(QChar &key)>;
    // The hook belongs to the widget and lives as long as it.
    static void Install(QWidget *widget, Handler handler);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    KeyPressHook(QWidget *widget, Handler handler);
    Handler m_handler;
    bool m_replaying = false;
};
