#include "platform/PictureBox.h"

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

void PictureBox::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect dirty = event->rect();
    if (!m_transparent)
        painter.fillRect(dirty, colourFromBgr(m_backColour));
    if (!m_picture.isNull())
        painter.drawPixmap(dirty.topLeft(), m_picture.pixmap(), dirty);
}

void PictureBox::mousePressEvent(QMouseEvent* event)
{
    m_pressed = event->button() == Qt::LeftButton;
}

void PictureBox::mouseReleaseEvent(QMouseEvent* event)
{
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    if (click)
        Q_EMIT clicked();
}

void PictureBox::mouseMoveEvent(QMouseEvent*)
{
    Q_EMIT mouseMoved();
}
