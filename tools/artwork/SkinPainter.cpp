/*
 * Paints one skin's artwork from its palette: the whole expanded remote once, then button faces on
 * request. The constructor builds the background in layers, from the grained body through the
 * title strip, badge and recesses to the outline, and keeps it in m_background. face() copies a
 * piece of that finished image and paints a button over it. Apart from the grain, which is
 * computed per image pixel, coordinates are in the remote's own pixels and the painter's scale
 * enlarges them. The painting methods share the palette, the scale and the painter, and the order
 * of their calls decides what covers what.
 */
#include "SkinPainter.h"

#include "ArtFonts.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

using namespace layout;

namespace {

// Blends channel by channel, with t running from 0 (all a) to 1 (all b). The alpha of both colours
// is dropped, so the result is opaque. A red of 242 mixed towards 170 at t = 0.32 gives 242 - 72 *
// 0.32, about 219.
QColor mix(const QColor& a, const QColor& b, double t)
{
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                            float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t));
}

// The colour is taken by value, so a palette entry passed in keeps its own alpha. Alpha runs from
// 0 (invisible) to 255 (solid).
QColor withAlpha(QColor c, int alpha)
{
    c.setAlpha(alpha);
    return c;
}

// Rounds first and clamps after, so 255.6 becomes 256 and then 255, and -3.2 becomes 0. Without
// the clamp, light and grain could push a channel out of its byte.
int clampChannel(double v) { return std::clamp(int(std::lround(v)), 0, 255); }

// The places of every recess but the display bay: the faces sit in them.
std::vector<std::pair<QRect, qreal>> faceRecesses()
{
    std::vector<std::pair<QRect, qreal>> places;
    for (int i = 0; i < int(WideFaceTops.size()); ++i)
        places.emplace_back(wideFace(i), 5.0);
    for (int i = 0; i < int(SmallFaceLefts.size()); ++i)
        places.emplace_back(smallFace(i), 4.0);
    return places;
}

// The display bay holds the status line's glass and the Connect face side by side.
constexpr QRect DisplayBay{6, 64, 173, 18};
// The glass takes the left 113 of the bay's 173 pixels and leaves 60 for the Connect face. Both
// rectangles share their top left corner and height, so they have to be moved together.
constexpr QRect DisplayGlass{6, 64, 113, 18};

} // namespace

SkinPainter::SkinPainter(SkinPalette palette, int scale)
    : m_palette(std::move(palette))
    , m_scale(scale)
{
    // Runs in the body, once palette and scale are both set, because painting reads them. The
    // scale has to be at least 1 for the image to have any pixels.
    m_background = paintBackground();
}

QImage SkinPainter::paintBackground() const
{
    QImage image(WindowWidth * m_scale, ExpandedHeight * m_scale, QImage::Format_RGB32);
    image.fill(m_palette.bodyBottom);
    paintSurface(image);

    // The painter is opened only after paintSurface has written its scan lines directly. Once
    // scaled, it lets the methods below use the same coordinates at every scale.
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_scale != 1)
        p.scale(m_scale, m_scale);
    // Frost goes down before the title strip because a crystal starting near the strip's foot can
    // slant upwards into it; the strip then covers the stray end.
    if (m_palette.finish == SkinPalette::Finish::Frosted)
        paintFrost(p);
    paintTitleStrip(p);
    paintBadge(p);
    paintDisplayBay(p);
    for (const auto& [place, radius] : faceRecesses())
        paintRecess(p, place, radius);
    // The edges come last so that no other layer paints over the outline.
    paintEdges(p);
    return image;
}

// The body below the title strip: a vertical fall-off of light from the top left, with the
// grain of its finish (brushed streaks or frosted speckle) laid in pixel by pixel.
void SkinPainter::paintSurface(QImage& image) const
{
    // Every random number comes from this one sequence, in order: the row's shift, its knots, then
    // the pixels. Adding or dropping a single draw changes all the grain that follows it.
    QRandomGenerator rng(m_palette.grainSeed);
    const auto noise = [&rng] { return rng.generateDouble() * 2.0 - 1.0; };
    const bool brushed = m_palette.finish == SkinPalette::Finish::Brushed;
    // Spacing and positions in the remote's own pixels; the loop runs over the image's pixels,
    // which at a scale of 2 are half as large, so the grain comes out finer.
    const int s = m_scale;
    const int KnotSpacing = 12 * s;
    // Two spare knots let the last pixel read streak[k + 1]: x / KnotSpacing can reach the
    // rounded-down quotient, and its right neighbour is one further.
    const int knots = WindowWidth * s / KnotSpacing + 2;

    for (int y = TitleHeight * s; y < ExpandedHeight * s; ++y) {
        // The - 1 makes t reach exactly 1 on the last row, so the body ends on bodyBottom before
        // light and grain are added.
        const double t = double(y - TitleHeight * s) / (ExpandedHeight * s - 1 - TitleHeight * s);
        const QColor base = mix(m_palette.bodyTop, m_palette.bodyBottom, t);
        // One shift for the entire row. It is strong for brushed metal, up to 3 levels either way,
        // and barely there for frost.
        const double rowShift = noise() * (brushed ? 3.0 : 0.8);
        std::vector<double> streak(knots);
        for (double& k : streak)
            k = noise();
        // The cast relies on the image being Format_RGB32, which stores each pixel as one 32-bit
        // QRgb.
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < WindowWidth * s; ++x) {
            const double dx = double(x) / s - 30.0, dy = double(y) / s - 24.0;
            // A round pool of light centred at (30, 24), worth 9 levels at its middle. At a
            // distance of 85 pixels it has dropped to 9 * exp(-0.5), about 5.5.
            const double light = 9.0 * std::exp(-(dx * dx + dy * dy) / (2.0 * 85.0 * 85.0));
            double grain = rowShift;
            if (brushed) {
                const int k = x / KnotSpacing;
                const double f = double(x % KnotSpacing) / KnotSpacing;
                // Interpolates between the two nearest knots, so brightness drifts smoothly along
                // a row. Each row has knots of its own, which makes the streaks run sideways. At
                // scale 1, x = 15 gives k = 1 and f = 0.25: three quarters of knot 1 and one
                // quarter of knot 2.
                grain += 2.6 * (streak[k] * (1 - f) + streak[k + 1] * f) + 1.2 * noise();
            } else {
                grain += 2.2 * noise();
            }
            // The same amount goes onto red, green and blue, so the grain changes brightness and
            // hardly touches the hue.
            const double v = light + grain;
            line[x] = qRgb(clampChannel(base.red() + v), clampChannel(base.green() + v),
                           clampChannel(base.blue() + v));
        }
    }
}

// Frost: short bright crystals and a few sparkles, scattered by a fixed seed.
void SkinPainter::paintFrost(QPainter& p) const
{
    // The changed seed gives the crystals a sequence apart from the one that laid the grain.
    QRandomGenerator rng(m_palette.grainSeed ^ 0x9e3779b9u);
    p.save();
    for (int i = 0; i < 170; ++i) {
        const QPointF from(rng.bounded(WindowWidth), TitleHeight + rng.bounded(ExpandedHeight - TitleHeight));
        const double length = 2.0 + rng.bounded(7);
        // Crystals lean either way around the diagonals: the offset runs from -10 to 9, giving 35
        // to 54 degrees or -55 to -36. Their lengths run from 2 to 8 pixels.
        const double angle = (rng.bounded(2) ? 45.0 : -45.0) + rng.bounded(20) - 10.0;
        const double rad = angle * std::numbers::pi / 180.0;
        const QPointF to = from + QPointF(std::cos(rad) * length, std::sin(rad) * length);
        p.setPen(QPen(withAlpha(m_palette.bodyHighlight, 40 + rng.bounded(50)), 0.8));
        p.drawLine(from, to);
    }
    for (int i = 0; i < 45; ++i) {
        const QPointF at(rng.bounded(WindowWidth) + 0.5, TitleHeight + rng.bounded(ExpandedHeight - TitleHeight) + 0.5);
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(Qt::white, 120 + rng.bounded(100)));
        p.drawEllipse(at, 0.6, 0.6);
    }
    p.restore();
}

// The strip that shows while the remote is collapsed: dark glass for the white title, lit
// along its top edge and closed by an accent line at its foot.
void SkinPainter::paintTitleStrip(QPainter& p) const
{
    QLinearGradient fill(0, 0, 0, TitleHeight);
    fill.setColorAt(0, m_palette.titleTop);
    fill.setColorAt(1, m_palette.titleBottom);
    p.fillRect(0, 0, WindowWidth, TitleHeight, fill);

    // A faint gloss over the upper rows, thinning from alpha 34 to 6, so the strip's own gradient
    // still shows through.
    QLinearGradient gloss(0, 1, 0, 9);
    gloss.setColorAt(0, withAlpha(Qt::white, 34));
    gloss.setColorAt(1, withAlpha(Qt::white, 6));
    p.fillRect(0, 1, WindowWidth, 8, gloss);

    p.fillRect(0, 0, WindowWidth, 1, m_palette.titleTop.lighter(165));
    // The accent takes two rows: a weak one that leads into the strong one on the strip's last
    // row.
    p.fillRect(0, TitleHeight - 2, WindowWidth, 1, withAlpha(m_palette.titleAccent, 60));
    p.fillRect(0, TitleHeight - 1, WindowWidth, 1, m_palette.titleAccent.darker(112));
}

// The space between the title and the display: the skin's emblem, the engraved name and the
// sensor window a remote sends its signal from.
void SkinPainter::paintBadge(QPainter& p) const
{
    paintEmblem(p, QPointF(25.5, 41.0), 14.0);

    QPainterPath name;
    name.addText(QPointF(49, 45), artFont(17, true, 2.6), QStringLiteral("VIMBRA"));
    p.setPen(Qt::NoPen);
    p.setBrush(m_palette.markEcho);
    // The echo, one pixel down and to the right, has to be drawn first; the letters then cover all
    // but a thin edge of it, which makes them look cut into the body.
    p.drawPath(name.translated(1, 1));
    // Runs from 32 down to the letters' baseline at 45, the y given to addText.
    QLinearGradient metal(0, 32, 0, 45);
    metal.setColorAt(0, m_palette.markText.lighter(125));
    metal.setColorAt(1, m_palette.markText.darker(110));
    p.setBrush(metal);
    p.drawPath(name);

    QPainterPath caption;
    caption.addText(QPointF(50, 55), artFont(7, true, 1.55), QStringLiteral("REMOTE CONTROL"));
    p.setBrush(withAlpha(m_palette.markEcho, 160));
    p.drawPath(caption.translated(0.6, 0.6));
    p.setBrush(m_palette.markAccent);
    p.drawPath(caption);

    paintSensor(p, QRectF(148.5, 33.5, 28, 13));
}

void SkinPainter::paintEmblem(QPainter& p, QPointF c, qreal r) const
{
    p.save();
    p.setPen(Qt::NoPen);
    // The bezel runs from shadow at the top left to light at the bottom right, as the recesses do,
    // so the emblem seems sunk. The core drawn over it leaves a ring 1.6 pixels wide.
    QLinearGradient bezel(c - QPointF(r, r), c + QPointF(r, r));
    bezel.setColorAt(0, m_palette.recessShadow);
    bezel.setColorAt(1, m_palette.recessLight);
    p.setBrush(bezel);
    p.drawEllipse(c, r + 1.6, r + 1.6);

    QRadialGradient core(c - QPointF(r * 0.3, r * 0.35), r * 1.2);
    core.setColorAt(0, m_palette.badgeCore.lighter(260));
    core.setColorAt(1, m_palette.badgeCore);
    p.setBrush(core);
    p.drawEllipse(c, r, r);

    const QColor glow = m_palette.badgeGlow;
    p.setBrush(Qt::NoBrush);
    if (m_palette.badge == SkinPalette::Badge::Disc) {
        // A wide translucent stroke below a thin solid one on the same circle reads as a glowing
        // ring.
        p.setPen(QPen(withAlpha(glow, 55), 5.0));
        p.drawEllipse(c, r * 0.64, r * 0.64);
        p.setPen(QPen(glow, 1.9));
        p.drawEllipse(c, r * 0.64, r * 0.64);
        p.setPen(QPen(withAlpha(glow, 140), 1.0));
        p.drawEllipse(c, r * 0.34, r * 0.34);
        p.setPen(Qt::NoPen);
        p.setBrush(glow.lighter(135));
        p.drawEllipse(c, 2.0, 2.0);
    } else {
        // The halos of all six arms are drawn before any crisp line, so no halo dulls a
        // neighbouring arm where they meet at the centre.
        p.setPen(QPen(withAlpha(glow, 60), 4.0, Qt::SolidLine, Qt::RoundCap));
        for (int k = 0; k < 6; ++k) {
            // Arms stand 60 degrees apart. Since y grows downwards, -90 points the first one
            // straight up.
            const double a = (k * 60.0 - 90.0) * std::numbers::pi / 180.0;
            p.drawLine(c, c + QPointF(std::cos(a), std::sin(a)) * r * 0.72);
        }
        p.setPen(QPen(glow, 1.4, Qt::SolidLine, Qt::RoundCap));
        for (int k = 0; k < 6; ++k) {
            const double a = (k * 60.0 - 90.0) * std::numbers::pi / 180.0;
            const QPointF dir(std::cos(a), std::sin(a));
            const QPointF tip = c + dir * r * 0.74;
            p.drawLine(c, tip);
            const QPointF fork = c + dir * r * 0.46;
            for (double side : {-1.0, 1.0}) {
                // Each arm carries two twigs turned 50 degrees to either side of it. With r = 14
                // they leave the arm 6.4 pixels from the centre and are 3.4 pixels long.
                const double b = a + side * 50.0 * std::numbers::pi / 180.0;
                p.drawLine(fork, fork + QPointF(std::cos(b), std::sin(b)) * r * 0.24);
            }
        }
        p.setPen(Qt::NoPen);
        p.setBrush(glow.lighter(115));
        p.drawEllipse(c, 1.6, 1.6);
    }

    // The glass over the emblem catches the light at its top left.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(withAlpha(Qt::white, 90), 1.1, Qt::SolidLine, Qt::RoundCap));
    // drawArc counts in sixteenths of a degree, anticlockwise from three o'clock, so this arc
    // covers 100 to 170 degrees.
    p.drawArc(QRectF(c - QPointF(r - 2, r - 2), QSizeF(2 * r - 4, 2 * r - 4)), 100 * 16, 70 * 16);
    p.restore();
}

void SkinPainter::paintSensor(QPainter& p, const QRectF& window) const
{
    p.save();
    p.setPen(Qt::NoPen);
    QLinearGradient bezel(window.topLeft(), window.bottomRight());
    bezel.setColorAt(0, m_palette.recessShadow);
    bezel.setColorAt(1, m_palette.recessLight);
    p.setBrush(bezel);
    p.drawRoundedRect(window.adjusted(-1.5, -1.5, 1.5, 1.5), 6.5, 6.5);

    QLinearGradient lens(0, window.top(), 0, window.bottom());
    lens.setColorAt(0, m_palette.sensorTint.lighter(170));
    lens.setColorAt(0.5, m_palette.sensorTint);
    lens.setColorAt(1, m_palette.sensorTint.darker(200));
    p.setBrush(lens);
    p.drawRoundedRect(window, 5, 5);

    // The shine fades out at the window's middle and covers only its upper half, inset so that the
    // lens shows around it.
    QLinearGradient shine(0, window.top(), 0, window.center().y());
    shine.setColorAt(0, withAlpha(Qt::white, 110));
    shine.setColorAt(1, withAlpha(Qt::white, 10));
    p.setBrush(shine);
    p.drawRoundedRect(QRectF(window.left() + 2, window.top() + 1, window.width() - 4, window.height() / 2 - 1), 3, 3);
    p.restore();
}

// One sunken bay for the status line's glass and the Connect face beside it.
void SkinPainter::paintDisplayBay(QPainter& p) const
{
    paintRecess(p, DisplayBay, 3.0);

    const QRectF glass(DisplayGlass);
    p.save();
    p.setPen(Qt::NoPen);
    QLinearGradient fill(0, glass.top(), 0, glass.bottom());
    fill.setColorAt(0, m_palette.displayTop);
    fill.setColorAt(1, m_palette.displayBottom);
    p.setBrush(fill);
    p.drawRoundedRect(glass, 2.5, 2.5);

    // Keeps the lines and shine below within the glass, off the Connect side of the bay; restore()
    // lifts the clip.
    p.setClipRect(glass);
    // Darkens every second row. QRect::bottom() is the last row inside, here 64 + 18 - 1 = 81,
    // hence the <=.
    for (int y = DisplayGlass.top() + 1; y <= DisplayGlass.bottom(); y += 2)
        p.fillRect(QRectF(glass.left(), y, glass.width(), 1), withAlpha(Qt::black, 22));
    p.fillRect(QRectF(glass.left(), glass.top(), glass.width(), 1), withAlpha(Qt::black, 110));
    p.fillRect(QRectF(glass.left(), glass.top(), 1, glass.height()), withAlpha(Qt::black, 70));
    QLinearGradient shine(0, glass.top(), 0, glass.top() + 8);
    shine.setColorAt(0, withAlpha(Qt::white, 26));
    shine.setColorAt(1, withAlpha(Qt::white, 0));
    p.fillRect(QRectF(glass.left() + 1, glass.top() + 1, glass.width() - 2, 7), shine);
    p.restore();
}

// A sunken bezel two pixels wide around a face's place: in shadow along its top and left,
// catching the light along its bottom and right.
void SkinPainter::paintRecess(QPainter& p, const QRect& place, qreal radius) const
{
    // The display bay, for instance, grows from 173 by 18 to 177 by 22.
    const QRectF outer = QRectF(place).adjusted(-2, -2, 2, 2);
    p.save();
    p.setPen(Qt::NoPen);
    // Three overlapping shapes make the bezel, so their order matters. Light lies shifted to the
    // bottom right, shadow covers all but its last row and column, and the fill, inset by one,
    // leaves one pixel of each showing.
    p.setBrush(m_palette.recessLight);
    p.drawRoundedRect(outer.adjusted(1, 1, 0, 0), radius + 1.5, radius + 1.5);
    p.setBrush(m_palette.recessShadow);
    p.drawRoundedRect(outer.adjusted(0, 0, -1, -1), radius + 1.5, radius + 1.5);
    p.setBrush(m_palette.recessFill);
    p.drawRoundedRect(outer.adjusted(1, 1, -1, -1), radius + 0.5, radius + 0.5);
    p.restore();
}

void SkinPainter::paintEdges(QPainter& p) const
{
    p.save();
    // Without antialiasing these one-pixel lines stay crisp instead of being spread over two
    // pixels.
    p.setRenderHint(QPainter::Antialiasing, false);
    const int w = WindowWidth, h = ExpandedHeight;
    // Highlights and shades sit one pixel in from the sides and bottom, since the outline takes
    // the outermost pixels.
    p.fillRect(1, TitleHeight, w - 2, 1, m_palette.bodyHighlight);
    p.fillRect(1, TitleHeight, 1, h - TitleHeight - 1, withAlpha(m_palette.bodyHighlight, 150));
    p.fillRect(w - 2, TitleHeight + 1, 1, h - TitleHeight - 2, withAlpha(m_palette.bodyShadow, 200));
    p.fillRect(2, h - 2, w - 3, 1, withAlpha(m_palette.bodyShadow, 200));
    p.setPen(m_palette.outline);
    p.setBrush(Qt::NoBrush);
    // drawRect's outline reaches one pixel beyond the given width and height, so w - 1 and h - 1
    // put it on the last column and row.
    p.drawRect(0, 0, w - 1, h - 1);
    p.restore();
}

QImage SkinPainter::face(FaceKind kind, bool lit) const
{
    const QRect place = firstPlaceOf(kind);
    // The copy is addressed in image pixels, so place and size are multiplied by the scale. The
    // painter then works from the face's own top left corner.
    QImage image = m_background.copy(QRect(place.topLeft() * m_scale, place.size() * m_scale));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_scale != 1)
        p.scale(m_scale, m_scale);

    const qreal w = place.width(), h = place.height();
    const qreal radius = kind == FaceKind::Wide ? 5.0 : 3.5;
    // The half-pixel inset centres the one-pixel edge line on pixel centres and keeps it inside
    // the image.
    const QRectF body(0.5, 0.5, w - 1, h - 1);
    QPainterPath shape;
    shape.addRoundedRect(body, radius, radius);

    if (lit) {
        // The glow spills into the recess at the corners.
        p.setPen(QPen(withAlpha(m_palette.litGlow, 150), 2.2));
        p.setBrush(Qt::NoBrush);
        p.drawPath(shape);
    }

    const QColor top = lit ? m_palette.litTop : m_palette.faceTop;
    const QColor bottom = lit ? m_palette.litBottom : m_palette.faceBottom;
    QLinearGradient fill(0, 0, 0, h);
    fill.setColorAt(0, top);
    // The two close stops make a glassy crease across the middle: 23 % of the colour change falls
    // within 6 % of the height.
    fill.setColorAt(0.47, mix(top, bottom, 0.32));
    fill.setColorAt(0.53, mix(top, bottom, 0.55));
    fill.setColorAt(1, bottom);
    p.setPen(QPen(lit ? m_palette.litEdge : m_palette.faceEdge, 1.0));
    p.setBrush(fill);
    p.drawPath(shape);

    p.save();
    // The light below is an ellipse taller than the button, so it is clipped to the face's shape.
    p.setClipPath(shape);
    if (lit) {
        p.translate(w / 2, h * 0.62);
        // Squeezes a circle of radius w / 2 into an ellipse with a half height of 0.9 * h. The
        // restore() after the block also undoes this, which the rim's coordinates need.
        p.scale(1.0, h / w * 1.8);
        QRadialGradient glow(0, 0, w / 2);
        glow.setColorAt(0, withAlpha(Qt::white, 95));
        glow.setColorAt(1, withAlpha(Qt::white, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(QPointF(0, 0), w / 2, w / 2);
    }
    p.restore();

    // A rim of light along the top, a little shade along the bottom.
    QLinearGradient rim(0, 1, 0, h - 1);
    rim.setColorAt(0, withAlpha(Qt::white, lit ? 230 : 210));
    rim.setColorAt(0.45, withAlpha(Qt::white, 40));
    rim.setColorAt(0.55, withAlpha(Qt::black, 0));
    rim.setColorAt(1, withAlpha(Qt::black, 55));
    p.setPen(QPen(QBrush(rim), 1.0));
    p.setBrush(Qt::NoBrush);
    // One pixel in, with a radius one smaller, the rim runs parallel to the edge line without
    // covering it.
    p.drawRoundedRect(body.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
    return image;
}
