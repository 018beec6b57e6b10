// Entry points that the display update calls and whose bodies come with the multimeter tab.
// Until then they keep the update's calls in place and do nothing but remember the range shown.
#include "app/commonvars.h"
#include "panel/displaystate.h"
#include "panel/jxfront.h"

double DmmLastRange = 0;

void TJUXfrontF::ShowDmmRange()
{
    DmmLastRange = DmmRange;
}

void TJUXfrontF::ShowDmmFunction() {}
