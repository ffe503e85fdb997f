#pragma once

#include "platform/Colours.h"
#include "platform/Picture.h"

#include <QWidget>

// A box that shows a picture at its own size from its top left corner over a background
// colour: a larger picture is cut off, a smaller one leaves background showing. Clicks and
// mouse moves are raised as signals, as the windows hang their handlers on them.
//
// A box that acts as a button is one for the keyboard and assistive technology too, as a
// label can be (Label.h): Tab reaches it, Enter or Space presses it, it draws a focus mark over
// its picture, and it is announced as a push button named by its accessible name.
class PictureBox : public QWidget {
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent = nullptr);

    void setPicture(const Picture& picture);
    const Picture& picture() const { return m_picture; }
    // Shares the very picture `source` shows (same handle), or none when it shows none.
    void takePicture(const PictureBox& source) { setPicture(source.picture()); }

    void setBackColour(std::uint32_t bgr);
    std::uint32_t backColour() const { return m_backColour; }
    // Paints no background, so whatever lies beneath shows through the picture's
    // transparent parts.
    void setTransparentBackground(bool transparent);

    void setActsAsButton(bool button);
    bool actsAsButton() const { return m_button; }
    void setFocusMarkColour(std::uint32_t bgr);

public Q_SLOTS:
    // Raises clicked(), as a click of the pointer does, while the box is enabled.
    void click();

Q_SIGNALS:
    void clicked();
    void mouseMoved();
    // The box shows another picture (another handle) than before.
    void pictureChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    Picture m_picture;
    std::uint32_t m_backColour = kSystemWindowBackground;
    std::uint32_t m_focusMarkColour = 0x00FFFFFF;
    bool m_pressed = false;
    bool m_transparent = false;
    bool m_button = false;
};
