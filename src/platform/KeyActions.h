#pragma once

#include <functional>

class QWidget;

namespace KeyActions {

// Runs `action` when Enter (either key) is pressed on `control`, instead of the control's own
// handling of the key; a key held down and repeating runs it only once. The keyboard's way to
// the action a double-click does, say.
void onEnter(QWidget* control, std::function<void()> action);

} // namespace KeyActions
