// Placeholder: the transport panel's clicks come with their own change.
#include "playback/transport_panel.h"

void ScrubStep() {}
void PanelClick() {}
void RangeBoxClick() {}
