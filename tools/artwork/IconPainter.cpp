/*
 * Paints a remote and a console as shapes in a fixed 256 x 256 coordinate space, which paintIcon()
 * scales to the size asked for. The three scene helpers share one painter and run back to front:
 * console, signal, then the remote, which covers whatever it overlaps. Pen and brush carry over
 * from one helper to the next, so each sets its own before drawing. Only paintRemote() moves the
 * coordinate system, and it restores it at the end.
 */
#include "IconPainter.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace {

const QColor Green(109, 181, 37);
const QColor BrightGreen(150, 226, 70);
const QColor Graphite(58, 62, 60);
const QColor DeepGraphite(22, 24, 23);

QColor withAlpha(QColor c, int alpha)
{
    c.setAlpha(alpha);
    return c;
}

// The console: a low box with a glowing green ring, sitting at the lower right.
void paintConsole(QPainter& p)
{
    const QRectF top(126, 170, 118, 20);
    // Starts 4 units above the bottom of the top face (186 against 190), so drawing it second
    // hides the seam.
    const QRectF front(126, 186, 118, 46);
    p.setPen(QPen(QColor(6, 7, 6), 2.5));
    QLinearGradient topFill(0, top.top(), 0, top.bottom());
    topFill.setColorAt(0, QColor(128, 134, 130));
    topFill.setColorAt(1, QColor(84, 90, 86));
    p.setBrush(topFill);
    p.drawRoundedRect(top, 7, 7);
    QLinearGradient frontFill(0, front.top(), 0, front.bottom());
    frontFill.setColorAt(0, Graphite);
    frontFill.setColorAt(1, DeepGraphite);
    p.setBrush(frontFill);
    p.drawRoundedRect(front, 8, 8);

    // Disc tray slot and the ring light.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(8, 9, 8));
    p.drawRoundedRect(QRectF(174, 203, 58, 6), 3, 3);
    const QPointF ring(152, 209);
    QRadialGradient halo(ring, 20);
    halo.setColorAt(0, withAlpha(BrightGreen, 170));
    // The same green at zero alpha, so the glow fades out without shifting towards another colour.
    halo.setColorAt(1, withAlpha(BrightGreen, 0));
    p.setBrush(halo);
    p.drawEllipse(ring, 20, 20);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(BrightGreen, 4.5));
    p.drawEllipse(ring, 9.5, 9.5);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(230, 255, 200));
    p.drawEllipse(ring, 3, 3);
}

// The remote, leaning right, in the RV5 skin's dress: title strip, display, four wide keys
// (one lit) and three small ones.
void paintRemote(QPainter& p)
{
    p.save();
    // From here the remote is drawn upright around its own centre. Its tip at (0, -100) lands near
    // (106, 53) on the icon, close to the arc centre (104, 60) in paintSignal(), so moving or
    // turning the body means moving the arcs too.
    p.translate(82, 150);
    p.rotate(14);
    const QRectF body(-38, -100, 76, 200);

    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 60));
    p.drawRoundedRect(body.translated(5, 6), 18, 18);

    QLinearGradient metal(body.topLeft(), body.bottomRight());
    metal.setColorAt(0, QColor(110, 116, 112));
    metal.setColorAt(0.45, Graphite);
    metal.setColorAt(1, DeepGraphite);
    p.setPen(QPen(QColor(6, 7, 6), 3));
    p.setBrush(metal);
    p.drawRoundedRect(body, 18, 18);

    // Title strip closed by its green accent line, with the sensor window at the tip.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(12, 14, 13));
    p.drawRoundedRect(QRectF(body.left() + 6, body.top() + 6, body.width() - 12, 28), 12, 12);
    p.setBrush(Green);
    // Covers the last 4 units of the strip; both end at -66.
    p.drawRect(QRectF(body.left() + 8, body.top() + 30, body.width() - 16, 4));
    p.setBrush(QColor(110, 16, 18));
    p.drawRoundedRect(QRectF(-14, body.top() + 12, 28, 9), 4.5, 4.5);

    // Display.
    QLinearGradient lcd(0, -58, 0, -40);
    lcd.setColorAt(0, QColor(24, 56, 26));
    lcd.setColorAt(1, QColor(6, 20, 8));
    p.setBrush(lcd);
    p.setPen(QPen(QColor(8, 9, 8), 2));
    p.drawRoundedRect(QRectF(-28, -58, 56, 18), 4, 4);

    for (int i = 0; i < 4; ++i) {
        // Tops fall at -30, -4, 22 and 48, so the last key ends at 66, 10 units above the small
        // row.
        const QRectF key(-28, -30 + i * 26, 56, 18);
        const bool lit = i == 0;
        QLinearGradient face(0, key.top(), 0, key.bottom());
        face.setColorAt(0, lit ? QColor(226, 252, 184) : QColor(242, 244, 239));
        face.setColorAt(1, lit ? QColor(112, 190, 38) : QColor(160, 166, 158));
        p.setPen(QPen(lit ? QColor(40, 90, 12) : QColor(20, 22, 21), 2));
        p.setBrush(face);
        p.drawRoundedRect(key, 6, 6);
    }
    for (int i = 0; i < 3; ++i) {
        const QRectF key(-28 + i * 20, 76, 16, 11);
        QLinearGradient face(0, key.top(), 0, key.bottom());
        face.setColorAt(0, QColor(232, 236, 230));
        face.setColorAt(1, QColor(150, 156, 148));
        p.setPen(QPen(QColor(20, 22, 21), 1.5));
        p.setBrush(face);
        p.drawRoundedRect(key, 4, 4);
    }
    p.restore();
}

// Signal arcs leaving the remote's tip.
void paintSignal(QPainter& p)
{
    const QPointF from(104, 60);
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < 3; ++i) {
        const qreal r = 26 + i * 15;
        const QRectF circle(from.x() - r, from.y() - r, 2 * r, 2 * r);
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock, so
        // this runs from 42 to 108 degrees. The dark stroke is 3 units wider than the green one
        // laid over it, which leaves a rim of 1.5 units on each side.
        p.setPen(QPen(withAlpha(QColor(0, 0, 0), 90), 11 - i, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(circle, 42 * 16, 66 * 16);
        p.setPen(QPen(i == 0 ? BrightGreen : Green, 8 - i, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(circle, 42 * 16, 66 * 16);
    }
}

} // namespace

QImage paintIcon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels; without this fill the area around the shapes would
    // be garbage.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The division must be in floating point: for size 48 it gives 0.1875, where integers would
    // give 0.
    p.scale(size / 256.0, size / 256.0);
    paintConsole(p);
    paintSignal(p);
    paintRemote(p);
    p.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}
