// Capturing the preview, and leaving it.
#pragma once

#include <cstdint>

// The VIEW menu command "create preview": captures startFrame .. endFrame - 1
// and enters ModePreviewStopped; Esc during the capture drops what it took
// and leaves no preview.
void CreatePreview();
// The capture pass: 1 when stopped by Esc, 2 when a picture could not be
// kept (what was taken stays), 0 when every frame was captured.
int32_t CapturePreview();
// Esc in a preview mode.
void LeavePreview();
