#pragma once

// Whether a Shift key goes with the input event being handled (outside an input event: the
// keyboard state the window system reports now).
bool ShiftHeld();
