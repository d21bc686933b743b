// The transport panel's interaction: buttons, number boxes and the scrub.
#pragma once

// Mode-tick step 2, every tick: the drag along the bottom edge. Each frame
// the drag reaches is heard as a snippet of two frame durations.
void ScrubStep();
// Step 3: the transport buttons (left press in ModeIdle, playing and preview modes).
void PanelClick();
// Step 8: a left press on the start or end frame box in ModeIdle.
void RangeBoxClick();
// The digit entry on one number box (PanelStartBox or PanelEndBox): owns the
// thread until Enter or Esc, polling the keyboard state; changes only the
// box's label (Esc puts the old one back).
void EditNumberBox(int box);
