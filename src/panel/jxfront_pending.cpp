// Entry points of the main window whose bodies come with later parts of the front panel (the
// configuration, macros, the start-up picture, layout and colour scheme, the multimeter tab and
// the side-by-side placement). Until then they keep their callers' calls in place and do nothing.
#include "panel/jxfront.h"

void TJUXfrontF::LoadConfiguration() {}
void TJUXfrontF::CreateMacroButtons() {}
void TJUXfrontF::RestoreDmmFunction() {}
void TJUXfrontF::RestoreDmmRange() {}
void TJUXfrontF::ShowDmmIndicators() {}
