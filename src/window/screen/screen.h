// The screen: the one unit that composes the whole picture. A step draws
// what it touched; what needs the whole window or the panels is composed
// here, and so is what a lower layer marked stale.
#pragma once

void FullRedraw();      // the whole window into both buffers
void RepaintPanels();   // the lighter repaint after menus, stop, deletes
// The repaint request of the window system (expose): FullRedraw and
// ThumbnailsStale cleared.
void PaintMessage();
// Run at the end of every step: shows what a layer below the screen marked
// stale (the status text of SetStatus).
void ComposeStale();
