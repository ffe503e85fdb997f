#pragma once

class QWidget;

// What a control is to assistive technology (a screen reader, a switch device) where the
// toolkit's view of the control's class would say the wrong thing. A label or picture box that
// acts as a button is a push button, named by its caption (or by its accessible name when it
// shows a picture), disabled while it is disabled, with a press action that does what a click
// does. A label that reports a state is a status line: each change of its caption is
// announced. A picture or label that only decorates is left out altogether, its own children
// (the caption on a button face) taking its place. Every other control keeps the toolkit's own
// description.
//
// A press from assistive technology runs the control's click() slot on the next turn of the
// event loop, so the assistive technology's call returns before any message box the click may
// open; like any other input it is dropped while a blocking call holds the thread.
namespace Accessibility {

enum class Role { Ordinary, Button, Status, Decoration };

// Takes effect at once, also for a control (or a container of it) that was described before.
void setRole(QWidget* control, Role role);
Role role(const QWidget* control);

} // namespace Accessibility
