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

Q_SIGNALS:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    class QProxyStyle* m_starStyle = nullptr;
};
