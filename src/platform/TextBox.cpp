#include "platform/TextBox.h"

#include <QMouseEvent>
#include <QProxyStyle>

namespace {

class StarPasswordStyle final : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == QStyle::SH_LineEdit_PasswordCharacter)
            return '*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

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

void TextBox::setPasswordCharacters(bool on)
{
    setEchoMode(on ? QLineEdit::Password : QLineEdit::Normal);
    if (on && !m_starStyle) {
        m_starStyle = new StarPasswordStyle;
        m_starStyle->setParent(this);
        setStyle(m_starStyle);
    }
}

void TextBox::mousePressEvent(QMouseEvent* event)
{
    QLineEdit::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        Q_EMIT clicked();
}
