#include "panel/radiogroup.h"

#include <QApplication>
#include <QKeyEvent>
#include <QRadioButton>

namespace {

QRadioButton *CheckedItem(const QWidget *group)
{
    for (QRadioButton *b : RadioButtons(group))
        if (b->isChecked() && !b->isHidden())
            return b;
    return nullptr;
}

QRadioButton *FirstShownItem(const QWidget *group)
{
    for (QRadioButton *b : RadioButtons(group))
        if (!b->isHidden())
            return b;
    return nullptr;
}

bool IsArrow(int key)
{
    return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
}

} // namespace

QList<QRadioButton *> RadioButtons(const QWidget *group)
{
    return group->findChildren<QRadioButton *>(Qt::FindDirectChildrenOnly);
}

void SetCheckedIndex(QWidget *group, int index)
{
    const QList<QRadioButton *> buttons = RadioButtons(group);
    for (int i = 0; i < buttons.size(); ++i) {
        QRadioButton *b = buttons[i];
        const bool on = i == index && !b->isHidden();
        if (b->isChecked() == on)
            continue;
        // An exclusive button cannot be unchecked by itself.
        b->setAutoExclusive(false);
        b->setChecked(on);
        b->setAutoExclusive(true);
    }
}

namespace {

// The widget that has the keyboard focus in the group's window, or gets it back when the window
// is activated again: QApplication's focus widget is none while another window is active.
QWidget *WindowFocus(const QWidget *group)
{
    return group->window()->focusWidget();
}

} // namespace

bool HoldsFocus(const QWidget *group)
{
    const QWidget *focus = WindowFocus(group);
    return focus && focus->parentWidget() == group;
}

void FocusFollowsCheck(QWidget *group, bool hadFocus)
{
    QRadioButton *checked = CheckedItem(group);
    QRadioButton *target = checked ? checked : FirstShownItem(group);
    if (!target)
        return;
    // Tab enters a radio group at its one item that takes Tab (Qt gives it to the item focused
    // last); the check decides here.
    for (QRadioButton *b : RadioButtons(group)) {
        const Qt::FocusPolicy p = b->focusPolicy();
        b->setFocusPolicy(b == target ? Qt::FocusPolicy(p | Qt::TabFocus)
                                      : Qt::FocusPolicy(p & ~Qt::TabFocus));
    }
    if (hadFocus) {
        // Rebuilt items may have taken the focus out of the group; an operator moving through
        // the items with nothing checked keeps the focus where it is.
        if (checked || !HoldsFocus(group))
            target->setFocus(Qt::OtherFocusReason);
        return;
    }
    QWidget *last = group->focusWidget();
    if (last && last != target && last != WindowFocus(group))
        last->clearFocus();
}

void TArrowChoice::Watch(QWidget *group)
{
    for (QRadioButton *b : RadioButtons(group))
        b->installEventFilter(this);
}

bool TArrowChoice::eventFilter(QObject *watched, QEvent *e)
{
    if (m_passing || e->type() != QEvent::KeyPress)
        return false;
    const auto *k = static_cast<QKeyEvent *>(e);
    auto *b = qobject_cast<QRadioButton *>(watched);
    if (!b || !b->hasFocus() || !IsArrow(k->key()) || (k->modifiers() & ~Qt::KeypadModifier))
        return false;
    QWidget *group = b->parentWidget();
    QRadioButton *checked = CheckedItem(group);
    QRadioButton *from = checked && checked->isEnabled() ? checked : b;
    if (from != b)
        from->setFocus(Qt::OtherFocusReason);
    // Qt's own step: it moves the focus, and clicks the item it moves to when it moves from the
    // checked one.
    m_passing = true;
    QCoreApplication::sendEvent(from, e);
    m_passing = false;
    auto *now = qobject_cast<QRadioButton *>(QApplication::focusWidget());
    if (!checked && now && now != b && now->parentWidget() == group)
        now->click();
    return true;
}
