#include "platform/PictureBox.h"

#include "platform/Accessibility.h"
#include "platform/FocusMark.h"
#include "platform/Label.h"
#include "platform/PressKeys.h"

#include <QMouseEvent>
#include <QPainter>

PictureBox::PictureBox(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
}

void PictureBox::setPicture(const Picture& picture)
{
    if (picture == m_picture)
        return;
    m_picture = picture;
    update();
    Q_EMIT pictureChanged();
}

void PictureBox::setBackColour(std::uint32_t bgr)
{
    m_backColour = bgr;
    update();
}

void PictureBox::setTransparentBackground(bool transparent)
{
    m_transparent = transparent;
    setAttribute(Qt::WA_OpaquePaintEvent, !transparent);
    update();
}

void PictureBox::setActsAsButton(bool button)
{
    m_button = button;
    setFocusPolicy(button ? Qt::TabFocus : Qt::NoFocus);
    Accessibility::setRole(this, button ? Accessibility::Role::Button : Accessibility::Role::Ordinary);
}

void PictureBox::setFocusMarkColour(std::uint32_t bgr)
{
    m_focusMarkColour = bgr;
    update();
}

void PictureBox::click()
{
    if (isEnabled())
        Q_EMIT clicked();
}

void PictureBox::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect dirty = event->rect();
    if (!m_transparent)
        painter.fillRect(dirty, colourFromBgr(m_backColour));
    if (!m_picture.isNull()) {
        // Drawn whole at its device-independent size (the painter keeps to the dirty part): a
        // picture for a denser screen covers the place of its plain one, and a plain picture
        // on a dense screen is scaled smoothly rather than in blocks of pixels.
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(QPointF(0, 0), m_picture.pixmap());
    }
    if (m_button && FocusMark::shown(this))
        FocusMark::paint(painter, rect(), colourFromBgr(m_focusMarkColour));
    // A caption that acts as a button leaves the face's edges free, and its text fills the
    // rest: the face draws the caption's mark on its own edge, in the caption's colour.
    if (const auto* caption = qobject_cast<const Label*>(focusWidget());
        caption && caption->parentWidget() == this && caption->actsAsButton() && FocusMark::shown(caption))
        FocusMark::paint(painter, rect(), caption->palette().color(QPalette::Active, QPalette::WindowText));
}

void PictureBox::mousePressEvent(QMouseEvent* event)
{
    FocusMark::pointerUsed(this);
    m_pressed = event->button() == Qt::LeftButton;
}

void PictureBox::mouseReleaseEvent(QMouseEvent* event)
{
    const bool isClick = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    if (isClick)
        Q_EMIT clicked();
}

void PictureBox::mouseMoveEvent(QMouseEvent*)
{
    Q_EMIT mouseMoved();
}

void PictureBox::keyPressEvent(QKeyEvent* event)
{
    if (m_button && PressKeys::presses(event)) {
        FocusMark::keyboardUsed(this);
        event->accept();
        click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PictureBox::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    update();
}

void PictureBox::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}
