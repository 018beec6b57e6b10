// Keys and the fields of both windows, swept over every field and every label shortcut the
// windows have: a label shortcut selects its field's whole text, and a key held with Alt or the
// system key types nothing into a field or a cell.
#include "app/fieldkeys.h"
#include "frontfixture.h"
#include "link/vcomm.h"
#include "ui_vcomm.h"

#include <QComboBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

#include <set>
#include <string>

namespace {

class FieldKeys : public FrontPanelTest
{
protected:
    void SetUp() override
    {
        FrontPanelTest::SetUp();
        DmmPresent = true; // the multimeter fields show
        comm = std::make_unique<Tpsucomf>();
    }
    void TearDown() override
    {
        comm.reset();
        FrontPanelTest::TearDown();
    }

    // Shows a widget's window with the widget's page current, and makes that window active.
    // (The communication window shows its first page at each showing.)
    static void ShowWithPage(QWidget *widget)
    {
        QWidget *window = widget->window();
        window->show();
        QApplication::setActiveWindow(window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(window, 20000));
        // A page's parent is the tab widget's page stack.
        for (QWidget *p = widget; p->parentWidget(); p = p->parentWidget())
            if (auto *tabs = qobject_cast<QTabWidget *>(p->parentWidget()->parentWidget());
                tabs && tabs->indexOf(p) >= 0)
                tabs->setCurrentWidget(p);
    }

    static void FocusOn(QWidget *widget)
    {
        ASSERT_NE(widget, nullptr);
        widget->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), widget);
    }
    // A widget of the window that takes the focus by Tab, other than this one.
    static QWidget *AnotherFocusable(QWidget *window, const QWidget *notThis)
    {
        for (QWidget *c : window->findChildren<QWidget *>())
            if (c != notThis && c->isVisible() && c->isEnabled()
                && (c->focusPolicy() & Qt::TabFocus) && !c->focusProxy())
                return c;
        return nullptr;
    }

    static QString FieldText(QWidget *field)
    {
        if (auto *box = qobject_cast<QComboBox *>(field))
            return box->currentText();
        return qobject_cast<QLineEdit *>(field)->text();
    }
    static void SetFieldText(QWidget *field, const QString &text)
    {
        if (auto *box = qobject_cast<QComboBox *>(field))
            box->setEditText(text);
        else
            qobject_cast<QLineEdit *>(field)->setText(text);
    }

    // Every field of both windows that the operator can type into: the edits of their own and
    // the editable combo boxes (not the edits inside them).
    std::vector<QWidget *> Fields() const
    {
        std::vector<QWidget *> fields;
        for (QWidget *window :
             {static_cast<QWidget *>(w.get()), static_cast<QWidget *>(comm.get())})
            for (QWidget *c : window->findChildren<QWidget *>())
                if (IsTypingField(c) && !qobject_cast<QComboBox *>(c->parentWidget())
                    && !c->isHidden() && c->window() == window)
                    fields.push_back(c);
        return fields;
    }

    std::unique_ptr<Tpsucomf> comm;
};

// Each label shortcut, pressed while its field has the focus already and while another field
// has it: the field has the focus with its text selected, and the digit typed replaces it.
TEST_F(FieldKeys, LabelShortcutsSelectTheWholeField)
{
    std::set<std::string> reached;
    for (QWidget *window : {static_cast<QWidget *>(w.get()), static_cast<QWidget *>(comm.get())})
        for (QLabel *label : window->findChildren<QLabel *>()) {
            QWidget *field = label->buddy();
            const QKeySequence shortcut = QKeySequence::mnemonic(label->text());
            // The file dialogs the window keeps are windows of their own.
            if (!field || !IsTypingField(field) || shortcut.isEmpty() || label->window() != window)
                continue;
            ShowWithPage(field);
            for (const bool focused : {true, false}) {
                QWidget *start = focused ? field : AnotherFocusable(window, field);
                SCOPED_TRACE(label->text().toStdString() + ", from "
                             + (start ? start->objectName().toStdString() : "nowhere"));
                SetFieldText(field, "12");
                FocusOn(start);
                const QKeyCombination key = shortcut[0];
                QTest::keyClick(QApplication::focusWidget(), key.key(), key.keyboardModifiers());
                EXPECT_EQ(QApplication::focusWidget(), field);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_5);
                EXPECT_EQ(FieldText(field).toStdString(), "5");
            }
            reached.insert(field->objectName().toStdString());
        }
    for (const char *name :
         {"hoste", "saveveryed", "AddGraphDelay", "DmmZeroLE", "DmmXmLE", "DmmBlusLE"})
        EXPECT_TRUE(reached.count(name)) << name;
}

// Alt+letters that no shortcut owns, with Shift too, and the system key: none of them types into
// any field; a digit typed after them still does.
TEST_F(FieldKeys, KeysHeldWithAltTypeNothingIntoAField)
{
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
    } held[] = {{Qt::Key_Q, Qt::AltModifier},
                {Qt::Key_K, Qt::AltModifier | Qt::ShiftModifier},
                {Qt::Key_J, Qt::MetaModifier},
                {Qt::Key_7, Qt::AltModifier}};
    std::set<std::string> swept;
    for (QWidget *field : Fields()) {
        SCOPED_TRACE(field->objectName().toStdString());
        ShowWithPage(field);
        SetFieldText(field, "1");
        field->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), field);
        for (const auto &h : held)
            QTest::keyClick(field, h.key, h.mods);
        QTest::keyClick(field, Qt::Key_2);
        EXPECT_EQ(FieldText(field).toStdString(), "12");
        swept.insert(field->objectName().toStdString());
    }
    for (const char *name : {"volted", "amped", "hoste", "porte", "ScpiCmdCB", "saveveryed",
                             "AddGraphDelay", "DmmZeroLE", "DmmXmLE", "DmmBlusLE", "dmmMathUnitLE"})
        EXPECT_TRUE(swept.count(name)) << name;
}

} // namespace
