// The macro buttons of the "Macro" page: twelve stored commands from the configuration file, each
// sent to the supply by the communication thread; a query's reply comes back into the status bar.
#include "app/commonvars.h"
#include "panel/configrules.h"
#include "panel/jxfront.h"
#include "ui_jxfront.h"

#include <QPushButton>

void TJUXfrontF::CreateMacroButtons()
{
    const int height = ui->insertva->height();
    for (int i = 1; i <= MacroCount; ++i) {
        // The page owns the buttons and frees them with the window; the click tells them apart.
        auto *b = new QPushButton(MacroCaption[i], ui->tabmacro);
        b->setObjectName(QStringLiteral("macro%1").arg(i));
        b->setGeometry(MacroButtonBounds(i, height));
        SetTag(b, i);
        connect(b, &QPushButton::clicked, this, [this, b] { MacroButtonClick(b); });
        // A hint only: a status tip would clear the status bar, and with it the macro's
        // reply, when the mouse leaves the button.
        b->setToolTip(MacroHint(MacroCmd[i]));
        b->setEnabled(!MacroCaption[i].isEmpty());
        b->show();
    }
}

void TJUXfrontF::MacroButtonClick(QObject *Sender)
{
    const auto *b = qobject_cast<const QPushButton *>(Sender);
    if (!b)
        return;
    const std::int64_t i = Tag(b);
    if (i < 1 || i > MacroCount)
        return;
    ui->frontstb->showMessage(" Running Macro " + b->text());
    MacroCmdText = MacroCmd[i];
    PostMessage(hCommWnd, WM_COMM_REQUEST, CommRequest::RunMacro, 0);
}
