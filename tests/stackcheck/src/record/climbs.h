#pragma once
// Reaches up to the window in every way the check must see (lines 3 to 6), then down and sideways.
#include "panel/window.h"
#include "ui_form.h"
#include <panel/window.h>
#include "../panel/window.h"
#include "link/below.h"
#include "record/beside.h"
#include "beside.h"
#include <QString>
