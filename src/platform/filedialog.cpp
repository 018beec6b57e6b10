#include "platform/filedialog.h"

#include <QFileDialog>
#include <cstdio>

QString ExecFileDialog(QFileDialog &dialog)
{
    if (qEnvironmentVariableIsSet("JUX_TEST_FILE_DIALOG")) {
        std::fprintf(stderr, "file dialog in %s\n", qPrintable(dialog.directory().absolutePath()));
        std::fflush(stderr);
        return qEnvironmentVariable("JUX_TEST_FILE_DIALOG");
    }
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}
