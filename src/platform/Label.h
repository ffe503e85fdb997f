#pragma once

#include "platform/Colours.h"

#include <QLabel>

class PictureBox;

// A caption drawn over whatever lies beneath it (transparent background) that raises click
// and mouse-move. While disabled it shows its caption greyed and takes no clicks. The caption
// is the widget's text, so assistive technology reads it.
//
// A label that acts as a button is one for the keyboard and assistive technology too: Tab
// reaches it, Enter or Space presses it, the face beneath it (a picture box) draws a focus mark
// while it has the focus from the keyboard, and it is announced as a push button named by its
// caption (see Accessibility.h). Every press, by pointer, key or assistive technology, goes
// through clicked().
class Label : public QLabel {
    Q_OBJECT
public:
    explicit Label(const QString& caption = {}, QWidget* parent = nullptr);

    // Repaints only when the caption really changes, as some windows rewrite it on every tick.
    void setCaption(const QString& caption);
    QString caption() const { return text(); }

    void setForeColour(std::uint32_t bgr);
    std::uint32_t foreColour() const { return m_foreColour; }

    void setActsAsButton(bool button);
    bool actsAsButton() const { return m_button; }

public Q_SLOTS:
    // Raises clicked(), as a click of the pointer does, while the label is enabled.
    void click();

Q_SIGNALS:
    void clicked();
    void mouseMoved();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The picture box the label lies on, which draws its focus mark; none for a label elsewhere.
    PictureBox* face() const;

    std::uint32_t m_foreColour = kSystemWindowText;
    bool m_pressed = false;
    bool m_button = false;
};
