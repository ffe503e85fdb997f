#include "platform/TextBox.h"

#include <QMouseEvent>

TextBox::TextBox(QWidget* parent)
    : QLineEdit(parent)
{
}

void TextBox::setBackColour(std::uint32_t bgr)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Base, colourFromBgr(bgr));
    pal.setColor(QPalette::Text, Qt::black);
    setPalette(pal);
}

void TextBox::mousePressEvent(QMouseEvent* event)
{
    QLineEdit::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        Q_EMIT clicked();
}
