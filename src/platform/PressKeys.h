#pragma once

#include <QKeyEvent>

namespace PressKeys {

// Whether a key press presses the focused button: Enter (either key) or Space, without Ctrl,
// Alt or Meta, and not a key held down and repeating, which would press again and again.
inline bool presses(const QKeyEvent* event)
{
    if (event->isAutoRepeat() || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return false;
    const int key = event->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
}

} // namespace PressKeys
