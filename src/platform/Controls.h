#pragma once

#include <QRect>
#include <QString>
#include <utility>

// A control as a window's design places it: a `Control` made with `arguments` (its caption,
// if it has one, then its parent), named with the design's name (its object name, by which
// tests, assistive technology and the design find it) and put at `place` in its parent.
template <class Control, class... Arguments>
Control* placedControl(const QString& name, const QRect& place, Arguments&&... arguments)
{
    auto* control = new Control(std::forward<Arguments>(arguments)...);
    control->setObjectName(name);
    control->setGeometry(place);
    return control;
}
