#pragma once
// The shared state back to the values a new run of the program starts with. A test program runs
// many tests in one process: what an earlier test's supply, reading, requests, command line or
// configuration left behind is not there for the next. Window handles, folders, the sample and
// record buffers, the colour scheme, the link's timing and the measurement writer's flag are
// each fixture's own business, and stay as they are. Call it while no link thread runs.
#include "app/commonvars.h"
#include "panel/configrules.h"

inline void ResetSharedState()
{
    ResetDeviceInfo();
    ResetPublishedReading();
    ResetRequests();
    ResetSharedSettings();
    ResetPanelSettings();
    ResetThreadFlags();
    ResetPlacement();
    ResetMainWindowValues();
}
