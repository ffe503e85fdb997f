#pragma once

#include <QColor>
#include <QRect>

class QPainter;
class QWidget;

// The mark a skinned button draws over its own face while it has the keyboard focus: a ring
// two pixels inside the face's edge (inside the edge a skin draws around a button face, and
// outside the caption), one pixel wide on a small face and two on a tall one, in a colour the
// button chooses to stand out from its face: a caption's own colour, say. The style's own focus frame would be drawn around the
// control, outside the skin, in the style's colours.
//
// As the toolkit's styles do, the mark shows only while the keyboard is in use in the window:
// from a Tab, an arrow or a press of Enter or Space, or the window being brought to the front,
// until the pointer is pressed in the window.
namespace FocusMark {

// Whether `button` shows its mark now.
bool shown(const QWidget* button);
// Paints the mark for a face covering `face`.
void paint(QPainter& painter, const QRect& face, const QColor& colour);

// The keyboard (or the window coming to the front) was used in the window of `widget`, or the
// pointer was pressed there: the button holding the focus shows or hides its mark.
void keyboardUsed(QWidget* widget);
void pointerUsed(QWidget* widget);

} // namespace FocusMark
