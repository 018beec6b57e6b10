#pragma once
#include <QString>

class QFileDialog;

// Runs a modal open or save dialog and returns the chosen file's full path, or an empty text when
// it was cancelled. For tests: when JUX_TEST_FILE_DIALOG is set in the environment, no dialog is
// shown; its value is the answer (empty: cancelled), and the dialog's folder is printed to stderr.
QString ExecFileDialog(QFileDialog &dialog);
