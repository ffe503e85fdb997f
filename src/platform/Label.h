#pragma once

#include "platform/Colours.h"

#include <QLabel>

// A caption drawn over whatever lies beneath it (transparent background) that raises click
// and mouse-move. While disabled it shows its caption greyed and takes no clicks. The caption
// is the widget's text, so assistive technology reads it.
class Label : public QLabel {
    Q_OBJECT
public:
    explicit Label(const QString& caption = {}, QWidget* parent = nullptr);

    // Repaints only when the caption really changes, as some windows rewrite it on every tick.
    void setCaption(const QString& caption);
    QString caption() const { return text(); }

    void setForeColour(std::uint32_t bgr);
    std::uint32_t foreColour() const { return m_foreColour; }

Q_SIGNALS:
    void clicked();
    void mouseMoved();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    std::uint32_t m_foreColour = kSystemWindowText;
    bool m_pressed = false;
};
