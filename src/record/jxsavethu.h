#pragma once
// The measurement-file writer's hand-off.

// Tries to hand the measurement buffer to a new writer thread: 1 when a writer took the
// records, -1 to -4 when the hand-off was refused (the records stay in the buffer).
int StartSaveLog();
