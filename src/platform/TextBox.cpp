#include "platform/TextBox.h"

#include <QMouseEvent>
#include <QProxyStyle>
#include <QValidator>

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

// Accepts an edit when it leaves the text no longer than the limit, or no longer than the
// text before it, so a longer text shown by the program can still be edited down. The length
// before an edit is the one the box last reported.
class TypingLimit final : public QValidator {
public:
    TypingLimit(int characters, QLineEdit* box)
        : QValidator(box), m_limit(characters), m_allowed(std::max<qsizetype>(characters, box->text().size()))
    {
        connect(box, &QLineEdit::textChanged, this,
                [this](const QString& text) { m_allowed = std::max<qsizetype>(m_limit, text.size()); });
    }

    State validate(QString& input, int&) const override
    {
        return input.size() <= m_allowed ? Acceptable : Invalid;
    }

private:
    qsizetype m_limit;
    qsizetype m_allowed;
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

void TextBox::setTypingLimit(int characters)
{
    setMaxLength(32767);
    delete m_typingLimit;
    m_typingLimit = new TypingLimit(characters, this);
    setValidator(m_typingLimit);
}

void TextBox::showText(const QString& text)
{
    // A text the box's validator refuses when it is set would leave the box taking the next
    // edit unchecked, so the text goes in with no validator and the limit follows it.
    setValidator(nullptr);
    setText(text);
    setValidator(m_typingLimit);
}

void TextBox::mousePressEvent(QMouseEvent* event)
{
    QLineEdit::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        Q_EMIT clicked();
}
