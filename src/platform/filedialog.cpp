#include "platform/filedialog.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFileDialog>
#include <cstdio>

namespace {

// Enter in the file name with the name-completion list open accepts the dialog, and the list
// opens once more for the name the dialog writes back: left open, that list of a hidden dialog
// stays over the main window and keeps the keyboard.
void CloseCompletionLists(const QFileDialog &dialog)
{
    for (QCompleter *c : dialog.findChildren<QCompleter *>())
        if (QAbstractItemView *list = c->popup(); list && list->isVisible())
            list->hide();
}

} // namespace

QString ExecFileDialog(QFileDialog &dialog)
{
    if (qEnvironmentVariableIsSet("JUX_TEST_FILE_DIALOG")) {
        std::fprintf(stderr, "file dialog in %s\n", qPrintable(dialog.directory().absolutePath()));
        std::fflush(stderr);
        return qEnvironmentVariable("JUX_TEST_FILE_DIALOG");
    }
    const int result = dialog.exec();
    CloseCompletionLists(dialog);
    if (result != QDialog::Accepted)
        return QString();
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}
