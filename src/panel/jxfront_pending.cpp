// Entry points of the main window whose bodies come with later parts of the front panel (the
// start-up picture, layout and colour scheme and the side-by-side placement).
// Until then they keep their callers' calls in place and do nothing.
#include "panel/jxfront.h"

void TJUXfrontF::DrawSplashPicture() {}
void TJUXfrontF::ApplyColorScheme() {}
bool TJUXfrontF::IsDarkTheme() { return false; }
void TJUXfrontF::wideMNClick() {}
void TJUXfrontF::ShowAbout() {}
void TJUXfrontF::PlaceBesidePeer(LParam) {}
