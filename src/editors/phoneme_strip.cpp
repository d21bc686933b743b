// The phoneme strip, drawn by the window's composition and clicked from the
// mode tick.
#include "editors/phoneme_strip.h"

void DrawPhonemeStrip(int) {}
void StripRowClick() {}
