// Placeholder: the phoneme strip comes with its own change; the window
// already calls these from its composition and mode tick.
#include "editors/phoneme_strip.h"

void DrawPhonemeStrip(int) {}
void StripRowClick() {}
