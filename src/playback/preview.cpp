// The preview store. Capture and playback come with their own change; the
// store and its release are here already because leaving the preview and
// start-up use them.
#include "playback/preview.h"

#include <cstdlib>

PreviewFrame PreviewStore[PreviewSlots];

void EmptyPreviewStore()
{
    for (PreviewFrame& f : PreviewStore) {
        free(f.pixels);
        f = PreviewFrame{};
    }
}

void ReleasePreview()
{
    for (int frame = 0; frame < 10000; frame++) {
        free(PreviewStore[frame].pixels);
        PreviewStore[frame].pixels = nullptr;
    }
}

void CreatePreview() {}
void DrawPreviewFrame(int) {}
void DrawPreviewBorder() {}
