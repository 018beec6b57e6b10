/*
 * Each function forwards to the platform layer; WarnBox reads MainCaption afresh at every call.
 */
#include "app/msgwu.h"

#include "app/commonvars.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/messagebox.h"

std::int64_t GetTickMs()
{
    return MonotonicMs();
}

bool IsShiftDown()
{
    return ShiftHeld();
}

void WarnBox(const QString &text)
{
    ShowModelessWarningBox(MainCaption.get(), text);
}
