#pragma once
// What the windows keep to themselves, for the tests that drive them: the communication window's
// and the main window's forms (their controls, clicked and read as a person would) and the main
// window's connection state (set without a link thread, for a test of what the state decides).
#include "link/vcomm.h"
#include "panel/jxfront.h"
#include "ui_jxfront.h"
#include "ui_vcomm.h"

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
