#pragma once
// The graph history GraphBuf/GraphCount (declared with the shared state). Every access goes
// through GraphLock, so a reader never sees a record half written while the communication thread
// shifts the history or the front panel clears it.
#include "app/commonvars.h"

#include <cstdint>

// Shifts the history by one record (the oldest falls out), puts s in front and counts it.
void PushGraphSample(const TGraphSample &s);

// Empties the history and its count.
void ClearGraphHistory();

// Copies up to n of the newest records into dst (newest first) together with GraphCount, in one
// step. Returns how many records were copied: min(n, GraphCount, GraphBufSize).
int CopyGraphHistory(TGraphSample *dst, int n, std::int64_t *count = nullptr);
