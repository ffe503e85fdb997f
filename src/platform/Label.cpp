#include "platform/Label.h"

#include <QMouseEvent>

Label::Label(const QString& caption, QWidget* parent)
    : QLabel(caption, parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    setMouseTracking(true);
    setTextFormat(Qt::PlainText);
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

void Label::mousePressEvent(QMouseEvent* event)
{
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void Label::mouseReleaseEvent(QMouseEvent* event)
{
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (click)
        Q_EMIT clicked();
}

void Label::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    Q_EMIT mouseMoved();
}
