#include "link/vcomm_keys.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

namespace {

// The character a key press types, or QChar 0 when it types none the handlers care about.
QChar TypedChar(const QKeyEvent *k)
{
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)
        return QChar(13);
    const QString text = k->text();
    if (text.size() != 1)
        return QChar(0);
    const QChar c = text.at(0);
    if (c == QChar(8) || (c.unicode() >= 32 && c.unicode() != 127))
        return c;
    return QChar(0);
}

} // namespace

KeyPressHook::KeyPressHook(QWidget *widget, Handler handler)
    : QObject(widget), m_handler(std::move(handler))
{}

void KeyPressHook::Install(QWidget *widget, Handler handler)
{
    widget->installEventFilter(new KeyPressHook(widget, std::move(handler)));
}

bool KeyPressHook::eventFilter(QObject *watched, QEvent *event)
{
    if (m_replaying || event->type() != QEvent::KeyPress)
        return false;
    const auto *k = static_cast<QKeyEvent *>(event);
    const QChar typed = TypedChar(k);
    if (typed.isNull())
        return false;
    QChar key = typed;
    m_handler(key);
    if (key == typed)
        return false;
    if (key.isNull())
        return true;
    // A replaced character is typed in place of the original one.
    QKeyEvent replaced(QEvent::KeyPress, 0, k->modifiers(), QString(key));
    m_replaying = true;
    QCoreApplication::sendEvent(watched, &replaced);
    m_replaying = false;
    return true;
}
