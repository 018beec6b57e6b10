#pragma once
// The graph history: the newest GraphBufSize samples of the poll, newest first, and the count of
// samples since the last clear. The communication thread adds to it, the front panel clears it and
// the graph window reads it, each through these functions only. One lock keeps them apart, so a
// reader never sees a record half written or a history half cleared, and a reader that takes
// what it needs in one ReadGraphHistory sees the count and the records of one moment.
//
// The records stand in a ring: a new sample takes the place of the oldest and moves no other, so
// adding one costs the communication thread the same few bytes however long the history is.
#include "app/commonvars.h"

#include <cstdint>
#include <functional>

// Puts s in front as the newest record (the oldest falls out of a full history) and counts it.
void PushGraphSample(const TGraphSample &s);

// Empties the history and its count.
void ClearGraphHistory();

// The history as a reader sees it inside ReadGraphHistory, while no sample comes or goes.
class TGraphHistoryView
{
public:
    // Samples since the last clear; more than the history holds once it is full.
    std::int64_t Count() const;
    // Records that hold a sample: min(Count(), GraphBufSize).
    int Held() const;
    // The record i places behind the newest, 0 <= i < Held().
    const TGraphSample &At(int i) const;
    // Copies the records from the one first places behind the newest on, newest first, up to n of
    // them and none past the oldest held; returns how many were copied.
    int Copy(int first, int n, TGraphSample *dst) const;

private:
    TGraphHistoryView() = default;
    friend void ReadGraphHistory(const std::function<void(const TGraphHistoryView &)> &read);
};

// Runs read with the history held. The communication thread waits for it to return: take what
// is needed and draw after.
void ReadGraphHistory(const std::function<void(const TGraphHistoryView &)> &read);

// Copies up to n of the newest records into dst (newest first) together with the count, in one
// step. Returns how many records were copied: min(n, count, GraphBufSize).
int CopyGraphHistory(TGraphSample *dst, int n, std::int64_t *count = nullptr);

// Samples since the last clear.
std::int64_t GraphHistoryCount();
