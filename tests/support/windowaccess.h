#pragma once
// What the windows keep to themselves, for the tests that drive them: the communication window's
// and the main window's forms (their controls, clicked and read as a person would) and the main
// window's connection state (set without a link thread, for a test of what the state decides).
#include "link/vcomm.h"
#include "panel/jxfront.h"
#include "ui_jxfront.h"
#include "ui_vcomm.h"

#include <QComboBox>
#include <QPoint>
#include <QTest>

struct TCommTestAccess {
    static Ui::Tpsucomf *Form(const Tpsucomf &w) { return w.ui; }
};

inline Ui::Tpsucomf *CommForm(const Tpsucomf &w)
{
    return TCommTestAccess::Form(w);
}

struct TFrontTestAccess {
    static void SetConnection(TJUXfrontF &w, TConnectionState s) { w.m_connection = s; }
    static Ui::TJUXfrontF *Form(const TJUXfrontF &w) { return w.ui; }
};

// The main window's form, for the tests that click and read its controls.
inline Ui::TJUXfrontF *FrontForm(const TJUXfrontF &w)
{
    return TFrontTestAccess::Form(w);
}

inline void SetConnectionState(TJUXfrontF &w, TConnectionState s)
{
    TFrontTestAccess::SetConnection(w, s);
}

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
