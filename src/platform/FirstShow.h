#pragma once

class QWidget;

// What a window does the first time it shows, and never again.
namespace FirstShow {

// Centres `window` (its frame) on the screen it shows on, the first time it shows; later the
// user's placement stands.
void centre(QWidget* window);

} // namespace FirstShow
