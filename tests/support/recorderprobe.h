#pragma once
// The tests' view of the recording's state: set up a buffer or a clock, read back what a step did.
#include "record/recorder.h"

struct TRecorderProbe {
    static TRecorderState &State() { return Recorder().m; }
};

inline TRecorderState &Rec()
{
    return TRecorderProbe::State();
}
