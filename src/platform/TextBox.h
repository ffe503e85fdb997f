#pragma once

#include "platform/Colours.h"

#include <QLineEdit>

// A one-line text box that also raises a click, as the configuration window's octet boxes
// empty themselves when clicked.
class TextBox : public QLineEdit {
    Q_OBJECT
public:
    explicit TextBox(QWidget* parent = nullptr);
    void setBackColour(std::uint32_t bgr);
    // Shows every character as "*", as password boxes do.
    void setPasswordCharacters(bool on);
    // Typing never makes the text longer than `characters`. A text the program shows with
    // showText is shown whole however long it is (a maximum length would cut it); the user may
    // shorten it but not lengthen it.
    void setTypingLimit(int characters);
    void showText(const QString& text);

Q_SIGNALS:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    class QProxyStyle* m_starStyle = nullptr;
    class QValidator* m_typingLimit = nullptr;
};
