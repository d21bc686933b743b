// The transport panel's interaction: buttons, number boxes and the scrub.
#pragma once

// Mode-tick step 2, every tick: the drag along the bottom edge.
void ScrubStep();
// Step 3: the transport buttons (left press in ModeIdle, playing and preview modes).
void PanelClick();
// Step 8: a left press on the start or end frame box in ModeIdle.
void RangeBoxClick();
