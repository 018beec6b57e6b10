#pragma once
// For end-to-end tests of the real program: with JUX_TEST_CLOSE_ON_INPUT set, a line "close" on
// standard input closes the window through its ordinary close path, as its close button does
// (JUX_TEST_DIALOG_ANSWER then answers the question it may ask). Without the variable it does
// nothing.
class QWidget;

void CloseOnInputForTest(QWidget *window);
