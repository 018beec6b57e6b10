#include "app/fieldkeys.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QShortcutEvent>

namespace {

// A label's own shortcut for a field: Qt's label only moves the focus, and a field that has the
// focus already does not select its text on it.
bool TakeLabelShortcut(QObject *watched, const QShortcutEvent &shortcut)
{
    auto *label = qobject_cast<QLabel *>(watched);
    if (!label || !label->buddy() || !IsTypingField(label->buddy())
        || label->buddy()->focusPolicy() == Qt::NoFocus
        || shortcut.key() != QKeySequence::mnemonic(label->text()))
        return false;
    FocusFieldForTyping(label->buddy());
    label->window()->setAttribute(Qt::WA_KeyboardFocusChange);
    return true;
}

class FieldKeyRules : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Shortcut:
            return TakeLabelShortcut(watched, *static_cast<QShortcutEvent *>(event));
        case QEvent::KeyPress:
            return IsTypingField(watched) && IsShortcutKey(*static_cast<QKeyEvent *>(event));
        default: return false;
        }
    }
};

} // namespace

void FocusFieldForTyping(QWidget *field)
{
    field->setFocus(Qt::ShortcutFocusReason);
    if (auto *edit = qobject_cast<QLineEdit *>(field))
        edit->selectAll();
    else if (auto *spin = qobject_cast<QAbstractSpinBox *>(field))
        spin->selectAll();
    else if (auto *box = qobject_cast<QComboBox *>(field); box && box->lineEdit())
        box->lineEdit()->selectAll();
}

bool IsTypingField(const QObject *widget)
{
    if (qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget))
        return true;
    const auto *box = qobject_cast<const QComboBox *>(widget);
    return box && box->isEditable();
}

bool IsShortcutKey(const QKeyEvent &key)
{
    if (!(key.modifiers() & (Qt::AltModifier | Qt::MetaModifier)))
        return false;
    const QString text = key.text();
    return !text.isEmpty() && text.at(0).isPrint();
}

void KeepKeysToTheirFields()
{
    // Held by the application, so a test program that makes a new one gets new rules.
    static QPointer<FieldKeyRules> rules;
    if (rules || !qApp)
        return;
    rules = new FieldKeyRules(qApp);
    qApp->installEventFilter(rules);
}
