// The transport panel's clicks and the scrub strip.
#include "playback/transport_panel.h"

void ScrubStep() {}
void PanelClick() {}
void RangeBoxClick() {}
