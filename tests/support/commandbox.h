#pragma once
// The communication window's command box, for the X-event tests that click it in the program.
#include "support/windowaccess.h"

#include <QComboBox>
#include <QPoint>
#include <QTest>


// Where the command box lies in the communication window's client area, for a click on the
// program's own window: the same window, made here, shows it where the program does.
inline QPoint CommandBoxPoint()
{
    Tpsucomf probe;
    probe.show();
    (void)QTest::qWaitForWindowExposed(&probe);
    QComboBox *box = CommForm(probe)->ScpiCmdCB;
    return box->mapTo(&probe, QPoint(box->width() / 3, box->height() / 2));
}
