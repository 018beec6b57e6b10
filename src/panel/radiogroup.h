#pragma once
// The multimeter page's radio groups as the keyboard meets them. Qt moves the focus ring with the
// arrow keys and selects only when the ring sits on the checked item; the page checks items from
// code (what the supply reports), so the ring and the check part. These keep them together and
// make an arrow key choose as a click does.
#include <QList>
#include <QObject>

class QRadioButton;
class QWidget;

// The radio items of a group, in order (hidden ones included).
QList<QRadioButton *> RadioButtons(const QWidget *group);

// Selects an item of a radio group from code; an index outside its shown items selects none.
// The keyboard is left alone: see FocusFollowsCheck.
void SetCheckedIndex(QWidget *group, int index);

// Whether the keyboard focus is on an item of the group.
bool HoldsFocus(const QWidget *group);

// After code changed the check: when the group held the focus (hadFocus, taken before the
// change), the focus moves to the checked item; otherwise the group forgets the item that had it
// last, so that its shortcut and Tab land on the checked item (the first item when none is).
void FocusFollowsCheck(QWidget *group, bool hadFocus);

// Arrow keys on the items of the groups watched choose as a click does: they move from the
// checked item (not from a focus ring left elsewhere), and with no item checked they select the
// item they move to. Either way the item's clicked signal fires, as for a click.
class TArrowChoice : public QObject
{
public:
    explicit TArrowChoice(QObject *owner) : QObject(owner) {}
    // Watches the items the group has now.
    void Watch(QWidget *group);

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    bool m_passing = false; // the key is being handed on to an item
};
