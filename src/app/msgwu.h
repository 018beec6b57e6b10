#pragma once
// Clock, Shift test and warning box of the beacon module.
#include <QString>
#include <cstdint>

std::int64_t GetTickMs();
bool IsShiftDown();
// Warning box captioned with MainCaption; any thread, returns when it is closed. It disables no
// window: the program stays usable while it is open.
void WarnBox(const QString &text);
