#pragma once

class QWidget;

// Keeps a window in the band of topmost windows and moves it to the top of that band,
// without moving or resizing it: the platform's SetWindowPos(HWND_TOPMOST, SWP_NOMOVE |
// SWP_NOSIZE). Cheap enough to call on every tick of a fast timer: it asks the window system
// for a restack only when the window's place in the stacking order may have changed.
void raiseToTopmost(QWidget* window);
