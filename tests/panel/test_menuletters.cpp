// The letters of the menus: within a menu each item has a letter of its own (a letter two items
// share only moves the highlight, and neither is carried out), in the main window and in the
// communication window, connected or not, and whatever file name a menu item shows.
#include "frontfixture.h"
#include "link/vcomm.h"
#include "pagehandlers.h"
#include "support/windowaccess.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>

#include <map>

namespace {

// The letters of a menu's shown items that more than one item has, with the items' texts.
QStringList SharedLetters(const QMenu *menu)
{
    std::map<int, QStringList> byLetter;
    for (const QAction *a : menu->actions()) {
        if (a->isSeparator() || !a->isVisible())
            continue;
        const QKeySequence letter = QKeySequence::mnemonic(a->text());
        if (!letter.isEmpty())
            byLetter[letter[0].toCombined()] << a->text();
    }
    QStringList shared;
    for (const auto &[letter, texts] : byLetter)
        if (texts.size() > 1)
            shared << texts.join(" / ");
    return shared;
}

class MenuLetters : public FrontPanelTest
{
protected:
    // Every menu of the main window and of the communication window, each checked.
    void ExpectOwnLetters()
    {
        Tpsucomf commWindow;
        QList<QMenu *> menus = w->findChildren<QMenu *>();
        menus << commWindow.findChildren<QMenu *>();
        for (const QMenu *m : menus) {
            SCOPED_TRACE(m->objectName().toStdString());
            EXPECT_EQ(SharedLetters(m).join(", ").toStdString(), "");
        }
    }
};

TEST_F(MenuLetters, EachItemOfAMenuHasALetterOfItsOwn)
{
    const Ui::TJUXfrontF *form = FrontForm(*w);
    // A supply with a multimeter shows every item there is.
    for (QAction *a :
         {form->DMMfiltMN, form->ThermistorCalcMN, form->CrearDMMStatMN, form->DispKeyMN})
        a->setVisible(true);
    {
        SCOPED_TRACE("not connected");
        ExpectOwnLetters();
    }
    {
        SCOPED_TRACE("connected");
        Notify(MainNotify::Connected);
        ASSERT_EQ(form->connectmi->text(), "&Disconnect !");
        ExpectOwnLetters();
        Notify(MainNotify::Disconnected);
    }
    // A program file whose name has an "&": the name is shown as it is and takes no letter.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("&Save.time");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Curve]\nDuration001=10\nVolt001=1000\nAmpe001=100\n");
    f.close();
    qputenv("JUX_TEST_FILE_DIALOG", file.toUtf8());
    form->readtimingmn->trigger();
    qunsetenv("JUX_TEST_FILE_DIALOG");
    EXPECT_EQ(form->selprgmn->text(), "&&Save.time");
    SCOPED_TRACE("a program file named &Save.time");
    ExpectOwnLetters();
}

// The list of handlers names controls that are there, and each menu item's letter in it is the
// item's own.
TEST_F(MenuLetters, TheHandlerListNamesTheControlsAndTheirLetters)
{
    for (const THandlerEntry &h : DmmPageHandlers) {
        SCOPED_TRACE(h.control);
        EXPECT_TRUE(w->findChild<QWidget *>(h.control)) << h.handler;
    }
    for (const THandlerEntry &h : MenuHandlers) {
        SCOPED_TRACE(h.control);
        const QAction *a = w->findChild<QAction *>(h.control);
        ASSERT_TRUE(a) << h.handler;
        // "alt+s f": the item's letter is the last word.
        const QString reach = QString::fromLatin1(h.reach).section(' ', 1, 1);
        if (reach.size() != 1)
            continue; // reached by arrows
        EXPECT_EQ(QKeySequence::mnemonic(a->text()),
                  QKeySequence(Qt::ALT | QKeySequence(reach)[0].key()))
            << a->text().toStdString();
    }
}

} // namespace
