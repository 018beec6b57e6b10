#pragma once
// A click on a static text or panel, which has no click signal of its own: a press of the left
// mouse button on one of the watched widgets calls the handler with that widget. The press goes
// no further, so a watched panel inside another watched panel counts as one click.
#include <QEvent>
#include <QMouseEvent>
#include <QObject>
#include <QWidget>
#include <functional>
#include <initializer_list>

class TClickFilter : public QObject
{
public:
    TClickFilter(QObject *owner, std::function<void(QObject *)> onClick)
        : QObject(owner), m_onClick(std::move(onClick))
    {}
    void Watch(std::initializer_list<QWidget *> widgets)
    {
        for (QWidget *w : widgets)
            w->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (e->type() != QEvent::MouseButtonPress
            || static_cast<QMouseEvent *>(e)->button() != Qt::LeftButton)
            return false;
        m_onClick(watched);
        return true;
    }

private:
    std::function<void(QObject *)> m_onClick;
};
