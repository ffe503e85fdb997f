/*
 * Builds small fixed pictures with transparency entirely in code, in three ways. Buttons combine a
 * computed frame with a symbol given as text rows, the arrows are one vector path drawn in two
 * placements, and the tree images are character grids looked up in a colour map. The functions in
 * namespace stored pick the data and pass it to these helpers, each call returning a new image.
 * The tables are built during static initialisation, so the functions should not be called from
 * another file's static initialisers.
 */
#include "StoredImages.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>

#include <algorithm>
#include <array>
#include <map>
#include <string_view>

namespace {

// The title-strip buttons' greens: the frame, the brighter symbol and its darker edge.
const QColor FrameGreen(109, 181, 37);
const QColor FrameLight(146, 211, 80);
const QColor FrameShade(78, 136, 24);
const QColor FrameDeep(50, 92, 14);
const QColor SymbolGreen(117, 192, 40);
const QColor SymbolEdge(44, 88, 12);

// With its frame, a button leaves a clear field of 15 by 11 pixels, x from 2 to 16 and y from 2 to
// 12. Symbols have to fit there with their edge included.
constexpr int ButtonWidth = 20, ButtonHeight = 16;

// Two pixels of frame at the top and left, three at the right and bottom, lit from the top
// left; everything inside stays transparent.
QImage buttonFrame()
{
    QImage image(ButtonWidth, ButtonHeight, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int y = 0; y < ButtonHeight; ++y) {
        for (int x = 0; x < ButtonWidth; ++x) {
            const int fromLeft = x, fromTop = y;
            const int fromRight = ButtonWidth - 1 - x, fromBottom = ButtonHeight - 1 - y;
            const bool inLit = fromLeft < 2 || fromTop < 2;
            const bool inShade = fromRight < 3 || fromBottom < 3;
            if (!inLit && !inShade)
                continue;
            // Distances from the nearest lit and the nearest shaded side, 0 being the outermost
            // pixel.
            const int lit = std::min(fromLeft, fromTop);
            const int shade = std::min(fromRight, fromBottom);
            QColor c;
            // Where both kinds of side meet, the nearer one wins and a tie goes to the shade,
            // which cuts the corner diagonally. At the top right, (19, 0) has shade 0 and lit 0
            // and turns FrameDeep, while (18, 0) has shade 1 and lit 0 and stays FrameLight.
            if (inShade && (!inLit || shade <= lit))
                c = shade == 0 ? FrameDeep : shade == 1 ? FrameShade : FrameGreen;
            else
                c = lit == 0 ? FrameLight : FrameGreen;
            image.setPixelColor(x, y, c);
        }
    }
    return image;
}

// Lays a symbol, given as rows of '#' for its body, into the button's field at (left, top);
// every pixel touching the body becomes its darker edge.
QImage buttonWithSymbol(const std::vector<std::string_view>& body, int left, int top)
{
    QImage image = buttonFrame();
    // The width is read from the first row, so the body must not be empty and its rows must be
    // equally long.
    const int rows = int(body.size()), cols = int(body.front().size());
    const auto filled = [&](int r, int c) {
        return r >= 0 && r < rows && c >= 0 && c < cols && body[r][c] == '#';
    };
    // Runs one step beyond the body on every side, since the edge can lie outside the grid.
    for (int r = -1; r <= rows; ++r) {
        for (int c = -1; c <= cols; ++c) {
            QColor colour;
            if (filled(r, c)) {
                colour = SymbolGreen;
            } else {
                bool touches = false;
                // Diagonal neighbours count too, so the edge also closes around corners.
                for (int dr = -1; dr <= 1; ++dr)
                    for (int dc = -1; dc <= 1; ++dc)
                        touches = touches || filled(r + dr, c + dc);
                if (!touches)
                    continue;
                colour = SymbolEdge;
            }
            // The + 1 makes (left, top) the corner of the edge, not of the body. The 9 by 6
            // chevron placed at (4, 3) covers x from 4 to 14 and y from 3 to 10.
            image.setPixelColor(left + 1 + c, top + 1 + r, colour);
        }
    }
    return image;
}

const std::vector<std::string_view> ChevronDown{
    "##.....##",
    "###...###",
    ".###.###.",
    "..#####..",
    "...###...",
    "....#....",
};

const std::vector<std::string_view> Cross{
    "##....##",
    ".##..##.",
    "..####..",
    "..####..",
    ".##..##.",
    "##....##",
};

// The FTP window's arrows: a thick green band with a head, shaded from the top left.
QPainterPath arrowUpLeftShape()
{
    // The spine ends at x = 29, one pixel inside the head that starts at 28, so the two overlap
    // and join without a gap.
    QPainterPath spine;
    spine.moveTo(40.5, 110.5);
    spine.lineTo(19.0, 110.5);
    spine.quadTo(5.0, 110.5, 5.0, 96.5);
    spine.lineTo(5.0, 26.0);
    spine.quadTo(5.0, 12.5, 19.0, 12.5);
    spine.lineTo(29.0, 12.5);
    QPainterPathStroker stroker;
    stroker.setWidth(5.5);
    stroker.setCapStyle(Qt::FlatCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    QPainterPath band = stroker.createStroke(spine);

    QPainterPath head;
    head.moveTo(28.0, 3.5);
    head.lineTo(41.5, 12.5);
    head.lineTo(28.0, 21.5);
    head.closeSubpath();
    // Merging band and head into one outline keeps the pen from drawing a line across the joint.
    return band.united(head).simplified();
}

QImage paintArrow(const QTransform& placement)
{
    QImage image(43, 123, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Only the shape is transformed. Shadow, gradient and highlight are applied afterwards in
    // image coordinates, so both arrows are lit from the top left.
    const QPainterPath shape = placement.map(arrowUpLeftShape());

    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 45));
    p.drawPath(shape.translated(1, 1));

    QLinearGradient fill(0, 0, 43, 123);
    fill.setColorAt(0, QColor(160, 222, 88));
    fill.setColorAt(1, QColor(96, 166, 30));
    p.setPen(QPen(QColor(40, 84, 12), 1.1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(fill);
    p.drawPath(shape);

    // A thin highlight inside the band's lit edge.
    p.setClipPath(shape);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 255, 255, 90), 1.2));
    p.drawPath(shape.translated(1.2, 1.2));
    // Painting is finished before the premultiplied pixels are converted to plain ARGB.
    p.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

// Characters without an entry in the map, such as the dots, stay transparent. The row length is
// checked only in builds with assertions on, and a missing row would be an empty view that fails
// the same check.
QImage pixelArt(const std::array<std::string_view, 13>& rows, const std::map<char, QColor>& colours)
{
    QImage image(13, 13, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int y = 0; y < 13; ++y) {
        Q_ASSERT(rows[y].size() == 13);
        for (int x = 0; x < 13; ++x) {
            const auto it = colours.find(rows[y][x]);
            if (it != colours.end())
                image.setPixelColor(x, y, it->second);
        }
    }
    return image;
}

const std::map<char, QColor> FolderColours{
    {'o', QColor(132, 94, 22)},   {'y', QColor(226, 178, 66)}, {'h', QColor(255, 238, 166)},
    {'f', QColor(246, 204, 96)},  {'s', QColor(206, 154, 48)},
};

} // namespace

namespace stored {

QImage expandButton() { return buttonWithSymbol(ChevronDown, 4, 3); }

QImage collapseButton()
{
    // Reversing the rows flips the chevron upside down. The views point at string literals, so
    // copying them is enough.
    std::vector<std::string_view> up(ChevronDown.rbegin(), ChevronDown.rend());
    // One row lower than the expand chevron, which leaves the spare row of the field above the
    // symbol instead of below it.
    return buttonWithSymbol(up, 4, 4);
}

QImage closeButton() { return buttonWithSymbol(Cross, 5, 3); }

QImage arrowUpLeft() { return paintArrow(QTransform()); }

// The transform is a half turn that maps (x, y) to (43 - x, 123 - y), so the tip at (41.5, 12.5)
// lands at (1.5, 110.5).
QImage arrowDownRight() { return paintArrow(QTransform(-1, 0, 0, -1, 43, 123)); }

QImage treeClosedFolder()
{
    return pixelArt({
        ".............",
        ".oooo........",
        "oyyyyo.......",
        "oyyyyyooooooo",
        "ohhhhhhhhhhho",
        "ohfffffffffso",
        "ohfffffffffso",
        "ohfffffffffso",
        "ohfffffffffso",
        "ohfffffffffso",
        "ossssssssssso",
        "ooooooooooooo",
        ".............",
    }, FolderColours);
}

QImage treeOpenFolder()
{
    return pixelArt({
        ".............",
        ".oooo........",
        "oyyyyo.......",
        "oyyyyyoooooo.",
        "oyyyyyyyyyyo.",
        "oyyoooooooooo",
        "oyyohhhhhhhho",
        "oyohfffffffo.",
        "oyohfffffffo.",
        "oohfffffffo..",
        "oohssssssso..",
        "ooooooooooo..",
        ".............",
    }, FolderColours);
}

QImage treeFile()
{
    return pixelArt({
        ".............",
        "..oooooo.....",
        "..owwwwgo....",
        "..owwwwggo...",
        "..owwwwoooo..",
        "..owwwwwwwo..",
        "..owllllwwo..",
        "..owwwwwwwo..",
        "..owlllllwo..",
        "..owwwwwwwo..",
        "..owlllllwo..",
        "..ooooooooo..",
        ".............",
    }, {
        {'o', QColor(92, 102, 112)}, {'w', QColor(253, 253, 253)},
        {'g', QColor(206, 214, 222)}, {'l', QColor(146, 168, 190)},
    });
}

// Uses its own map, in which keys differ by case: one bright 'L' at the top left of three 'G'
// pixels makes the small light. 'G' is the same green as FrameGreen.
QImage treeConsole()
{
    return pixelArt({
        ".............",
        ".............",
        ".ooooooooooo.",
        "ohhhhhhhhhhto",
        "ottttttttttto",
        "ooooooooooooo",
        "odddddddddddo",
        "odLGddkkkkddo",
        "odGGddddddddo",
        "odddddddddddo",
        "ooooooooooooo",
        ".oo.......oo.",
        ".............",
    }, {
        {'o', QColor(18, 20, 19)},   {'h', QColor(176, 182, 178)}, {'t', QColor(118, 124, 120)},
        {'d', QColor(54, 58, 56)},   {'L', QColor(200, 246, 130)}, {'G', QColor(109, 181, 37)},
        {'k', QColor(14, 15, 14)},
    });
}

} // namespace stored
