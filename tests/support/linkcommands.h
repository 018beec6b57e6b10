#pragma once
// What the communication thread does with the command queue, for tests that run no thread.
#include "link/cmdqueue.h"

// Takes the oldest command (tcNone when none waits) and, for a list, sends it.
inline TThreadCmd TakeLikeThread()
{
    TThreadCmd code = tcNone;
    QString text;
    if (LinkCommands.Take(code, text) && code == tcCmdList)
        LinkCommands.ListDone();
    return code;
}
