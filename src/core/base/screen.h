// The window as every panel sees it: the fixed overlay space, the client size
// in pixels, and the two whole-window repaints.
//
// The repaints are composed by the window (they draw every panel, so only the
// top of the program can define them); any subsystem may ask for one.
#pragma once

#include <cstdint>

// OverlayUnits: x 0..1296 left to right, y 0..1020 bottom to top, stretched
// over the client area whatever its size.
enum { OverlayWidth = 1296, OverlayHeight = 1020 };

// Client size in pixels, rewritten by every resize; the height is never 0.
extern int32_t ClientWidth;
extern int32_t ClientHeight;
// Set by every resize; while set, the next full redraw re-renders the pose
// thumbnails instead of restoring the stored images.
extern int32_t ThumbnailsStale;

void FullRedraw();             // the whole window into both buffers
void RepaintPanels();          // the lighter repaint after menus, stop, deletes
// The phoneme strip at the current frame, into the current buffer: the
// transport, below the editors that draw it, redraws it at every step.
void DrawStripAtCurrentFrame();
// The group label bars into both buffers: a channel that starts recording
// shows its " *" at once.
void DrawGroupBarsBothBuffers();
