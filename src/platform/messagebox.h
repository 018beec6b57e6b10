#pragma once
#include <QString>

// A modal warning box (the program's windows wait for it), kept on top, one OK button: an error
// that ends what the operator asked for. From any other thread the main thread shows it while
// the calling thread waits for it to be closed (widgets live on the main thread only).
void ShowWarningBox(const QString &caption, const QString &text);

// A warning box with no owner, kept on top, one OK button, that disables no window: the program
// stays usable while it is open. Returns when it has been closed. From another thread the main
// thread shows it and goes on with its work while only the calling thread waits; on the main
// thread the wait keeps handling its events.
void ShowModelessWarningBox(const QString &caption, const QString &text);
// Closes, unanswered, every box of ShowModelessWarningBox that another thread waits for now: at an
// end that nobody attends, no thread may wait for a click. Main thread.
void CloseBoxesThreadsWaitFor();
// The same box, shown without the wait: the caller goes on at once. Main thread. The box deletes
// itself once answered; the caller may keep it in a QPointer to show one at a time.
class QMessageBox *ShowModelessWarningBoxAndGoOn(const QString &caption, const QString &text);

// Runs a modal message box (a question to the operator). For end-to-end tests,
// JUX_TEST_DIALOG_ANSWER (yes, no or ok) makes every box of this module, the warning box too,
// print its text to stderr and answer itself after a moment.
int ExecMessageBox(class QMessageBox &box);

// The option help box: question icon, OK, no owner. Main thread.
void ShowQuestionInfoBox(const QString &caption, const QString &text);
