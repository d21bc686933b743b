// The transport panel's interaction: buttons, number boxes and the scrub.
#pragma once

#include <cstdint>

// Mode-tick step 2, every tick: the drag along the bottom edge. Each frame
// the drag reaches is heard as a snippet of two frame durations.
void ScrubStep();
// Step 3: the transport buttons (left press in ModeIdle, playing and preview modes).
void PanelClick();
// Step 8: a left press on the start or end frame box in ModeIdle.
void RangeBoxClick();
// The digit entry on one number box (PanelStartBox or PanelEndBox): owns the
// thread until Enter, Esc or a click. The shown value starts selected, so
// typed digits replace it (four at most); Backspace takes the last digit
// off. Returns true with the typed value when Enter (or a click) applies
// one; false when Esc, or no digit typed, leaves the value as it was. The
// label shows the value again afterwards.
bool EditNumberBox(int box, int32_t* value);
