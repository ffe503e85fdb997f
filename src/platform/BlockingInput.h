#pragma once

class QWidget;

// The widgets that still take input while a blocking call holds the user-interface thread
// (platform/core/BlockingCall.h).
namespace BlockingInput {

// Lets input reach `widget` and its children while guards are held; undone when the widget is
// destroyed or the last guard ends.
void allow(QWidget* widget);

} // namespace BlockingInput
