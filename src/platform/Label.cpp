/*
 * Turns mouse and key events into clicked() and mouseMoved(), and keeps the focus mark up to date.
 * A pointer click takes a left press and then a left release inside the label, with m_pressed
 * carrying the state between the two; a key press goes through click() instead. The mark is
 * painted by the picture box beneath where there is one, otherwise by the label itself, so a focus
 * change has to repaint both.
 */
#include "platform/Label.h"

#include "platform/Accessibility.h"
#include "platform/FocusMark.h"
#include "platform/PictureBox.h"
#include "platform/PressKeys.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

Label::Label(const QString& caption, QWidget* parent)
    : QLabel(caption, parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    setMouseTracking(true);
    setTextFormat(Qt::PlainText);
    // Drawing uses the palette, not m_foreColour, so the default colour has to be put there once.
    setForeColour(m_foreColour);
}

void Label::setCaption(const QString& caption)
{
    if (caption != text())
        setText(caption);
}

void Label::setForeColour(std::uint32_t bgr)
{
    m_foreColour = bgr;
    QPalette pal = palette();
    const QColor colour = colourFromBgr(bgr);
    pal.setColor(QPalette::Active, QPalette::WindowText, colour);
    pal.setColor(QPalette::Inactive, QPalette::WindowText, colour);
    pal.setColor(QPalette::Disabled, QPalette::WindowText, QColor(128, 128, 128));
    setPalette(pal);
}

void Label::setActsAsButton(bool button)
{
    m_button = button;
    setFocusPolicy(button ? Qt::TabFocus : Qt::NoFocus);
    Accessibility::setRole(this, button ? Accessibility::Role::Button : Accessibility::Role::Ordinary);
}

void Label::click()
{
    // Qt delivers no mouse or key input to a disabled widget, but this slot can be called directly
    // and so checks for itself.
    if (isEnabled())
        Q_EMIT clicked();
}

void Label::mousePressEvent(QMouseEvent* event)
{
    FocusMark::pointerUsed(this);
    m_pressed = event->button() == Qt::LeftButton;
    // An ignored mouse event travels on to the parent; a picture box there would raise its own
    // clicked() for the same press. The release and move handlers accept theirs for the same
    // reason.
    event->accept();
}

void Label::mouseReleaseEvent(QMouseEvent* event)
{
    const bool isClick = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (isClick)
        Q_EMIT clicked();
}

void Label::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    Q_EMIT mouseMoved();
}

void Label::keyPressEvent(QKeyEvent* event)
{
    if (m_button && PressKeys::presses(event)) {
        FocusMark::keyboardUsed(this);
        event->accept();
        click();
        return;
    }
    QLabel::keyPressEvent(event);
}

PictureBox* Label::face() const
{
    // A label that is a window of its own does not lie on its parent, even when that is a picture
    // box.
    return isWindow() ? nullptr : qobject_cast<PictureBox*>(parentWidget());
}

void Label::focusInEvent(QFocusEvent* event)
{
    QLabel::focusInEvent(event);
    update();
    if (PictureBox* below = face())
        below->update();
}

void Label::focusOutEvent(QFocusEvent* event)
{
    QLabel::focusOutEvent(event);
    update();
    if (PictureBox* below = face())
        below->update();
}

void Label::paintEvent(QPaintEvent* event)
{
    QLabel::paintEvent(event);
    // On a face, the face draws the mark (PictureBox); elsewhere the label draws it itself.
    if (!m_button || face() || !FocusMark::shown(this))
        return;
    QPainter painter(this);
    FocusMark::paint(painter, rect(), palette().color(QPalette::Active, QPalette::WindowText));
}
