#include "platform/FocusMark.h"

#include <QPainter>
#include <QWidget>

namespace {

constexpr int kInset = 2;
// Small faces have room for a one-pixel ring only, between their edge and their caption.
constexpr int kNarrowWidth = 1;
constexpr int kWideWidth = 2;
constexpr int kWideFromHeight = 24;

// The toolkit sets this attribute on a window when the focus moves by Tab; the styles show
// their focus frames only while it is set.
void setKeyboardInUse(QWidget* widget, bool inUse)
{
    QWidget* window = widget->window();
    if (window->testAttribute(Qt::WA_KeyboardFocusChange) == inUse)
        return;
    window->setAttribute(Qt::WA_KeyboardFocusChange, inUse);
    // A caption's mark is drawn by the face beneath it.
    if (QWidget* focused = window->focusWidget()) {
        focused->update();
        if (QWidget* below = focused->parentWidget())
            below->update();
    }
}

} // namespace

bool FocusMark::shown(const QWidget* button)
{
    return button->hasFocus() && button->window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

void FocusMark::paint(QPainter& painter, const QRect& face, const QColor& colour)
{
    const int width = face.height() >= kWideFromHeight ? kWideWidth : kNarrowWidth;
    const QRect area = face.adjusted(kInset, kInset, -kInset, -kInset);
    if (area.width() <= 2 * width || area.height() <= 2 * width)
        return;
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    // Four bars rather than a stroked rectangle: exact pixels whatever the pen's rounding.
    painter.drawRect(QRect(area.left(), area.top(), area.width(), width));
    painter.drawRect(QRect(area.left(), area.bottom() - width + 1, area.width(), width));
    painter.drawRect(QRect(area.left(), area.top() + width, width, area.height() - 2 * width));
    painter.drawRect(QRect(area.right() - width + 1, area.top() + width, width, area.height() - 2 * width));
    painter.restore();
}

void FocusMark::keyboardUsed(QWidget* widget)
{
    setKeyboardInUse(widget, true);
}

void FocusMark::pointerUsed(QWidget* widget)
{
    setKeyboardInUse(widget, false);
}
