// Entry points of the main window whose bodies come with the multimeter tab. Until then they keep
// their callers' calls in place and do nothing.
#include "panel/jxfront.h"

void TJUXfrontF::RestoreDmmFunction() {}
void TJUXfrontF::RestoreDmmRange() {}
void TJUXfrontF::ShowDmmIndicators() {}
