#include "platform/filedialog.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFileDialog>
#include <cstdio>

namespace {

// Enter in the file name while its name-completion list is open accepts the dialog but leaves
// the list on screen: the list of a hidden dialog would stay over the main window and keep the
// keyboard.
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
