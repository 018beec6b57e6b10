#pragma once
#include <QString>

// A warning box with no owner, kept on top, one OK button. From the main thread it is shown at
// once; from any other thread the main thread shows it while the calling thread waits for it to
// be closed (widgets live on the main thread only).
void ShowWarningBox(const QString &caption, const QString &text);

// Runs a modal message box. For end-to-end tests, JUX_TEST_DIALOG_ANSWER (yes, no or ok) makes
// every box print its text to stderr and answer itself after a moment.
int ExecMessageBox(class QMessageBox &box);

// The option help box: question icon, OK, no owner. Main thread.
void ShowQuestionInfoBox(const QString &caption, const QString &text);
