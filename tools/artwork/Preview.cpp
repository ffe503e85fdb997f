/*
 * Composes artwork files into contact sheets and saves them as images. For a skin, loadSkin()
 * reads the pictures, composeRemote() lays faces and captions over the background at the places
 * from layout, and writeSkinSheet() arranges five such remotes, one per RemoteState, and enlarges
 * the result. The FTP and icon sheets load and place their images directly. Lettering goes through
 * artFont(), so loadArtFonts() has to run first if it is to come from the font files.
 */
#include "Preview.h"

#include "ArtFonts.h"
#include "RemoteLayout.h"

#include <QDir>
#include <QImage>
#include <QPainter>

using namespace layout;

namespace {

constexpr int Zoom = 3;

struct SkinFiles {
    QImage main, wideOn, wideOff, connectOn, connectOff, smallOn, smallOff;
    QImage expand, collapse, close;
};

SkinFiles loadSkin(const QString& assetsDir, const QString& skin)
{
    const QString d = assetsDir + "/skins/" + skin + "/";
    const QString i = assetsDir + "/images/";
    // Filled by position, so this list must keep the order of the SkinFiles members. A file that
    // can't be read becomes a null image: writeSkinSheet() stops if main is null, while any other
    // null picture draws nothing.
    return {QImage(d + "main.jpg"), QImage(d + "buttonon.jpg"), QImage(d + "buttonoff.jpg"),
            QImage(d + "connecton.jpg"), QImage(d + "connectoff.jpg"), QImage(d + "minibuttonon.jpg"),
            QImage(d + "minibuttonoff.jpg"), QImage(i + "btn_down.png"), QImage(i + "btn_up.png"),
            QImage(i + "btn_close.png")};
}

// The captions are drawn as the remote draws its labels: top-aligned, centred across.
void caption(QPainter& p, const QRect& label, const QString& text, qreal pixelSize, QColor colour,
             Qt::Alignment align = Qt::AlignHCenter | Qt::AlignTop)
{
    p.setFont(artFont(pixelSize, true));
    p.setPen(colour);
    p.drawText(label, int(align), text);
}

void shadowedCaption(QPainter& p, const QRect& label, const QString& text, qreal pixelSize)
{
    // The black copy goes first, one pixel right and down, so that the white text lands on top of
    // it.
    caption(p, label.translated(1, 1), text, pixelSize, Qt::black, Qt::AlignLeft | Qt::AlignTop);
    caption(p, label, text, pixelSize, Qt::white, Qt::AlignLeft | Qt::AlignTop);
}

struct RemoteState {
    // -1 matches no key index, so by default no wide or small key is lit.
    int litWide = -1;
    bool litConnect = false;
    int litSmall = -1;
    QString status = QStringLiteral("Not Connected");
    bool expanded = true;
};

QImage composeRemote(const SkinFiles& s, const RemoteState& state)
{
    // Collapsing only shortens the image to 18 pixels: everything is still drawn, and whatever
    // lies below the title falls outside and is lost.
    QImage window(WindowWidth, state.expanded ? ExpandedHeight : TitleHeight, QImage::Format_RGB32);
    window.fill(QColor(0x80, 0x80, 0x80));
    QPainter p(&window);
    p.drawImage(0, 0, s.main);

    const QStringList wide{"Open DVD Tray", "Close DVD Tray", "Reboot Xbox", "Shutdown Xbox"};
    for (int i = 0; i < 4; ++i) {
        const QRect face = wideFace(i);
        p.drawImage(face.topLeft(), i == state.litWide ? s.wideOn : s.wideOff);
        // The label is inset by one pixel and is two narrower than the 171-pixel face: key 0 at
        // (8, 88) gets its label at (9, 89).
        caption(p, QRect(face.x() + 1, face.y() + 1, 169, 25), wide[i], 16, Qt::black);
    }
    p.drawImage(ConnectFace.topLeft(), state.litConnect ? s.connectOn : s.connectOff);
    caption(p, QRect(ConnectFace.x() + 1, ConnectFace.y() + 1, 54, 17), "Connect", 11, Qt::black);
    const QStringList small{"Log", "FTP", "Skin"};
    for (int i = 0; i < 3; ++i) {
        const QRect face = smallFace(i);
        p.drawImage(face.topLeft(), i == state.litSmall ? s.smallOn : s.smallOff);
        caption(p, QRect(face.x() + 1, face.y() + 1, 51, 17), small[i], 11, Qt::black);
    }
    shadowedCaption(p, StatusLine, state.status, 11);
    shadowedCaption(p, TitleCaption, QStringLiteral("RV5 Vimbra Remote v2.0"), 12);
    p.drawImage(ExpandButton.topLeft(), state.expanded ? s.collapse : s.expand);
    p.drawImage(CloseButton.topLeft(), s.close);
    return window;
}

QImage enlarged(const QImage& image, int zoom = Zoom)
{
    // The fast transformation repeats pixels instead of blending them, so each becomes a sharp
    // block of zoom x zoom.
    return image.scaled(image.size() * zoom, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

} // namespace

namespace preview {

bool writeSkinSheet(const QString& assetsDir, const QString& skinName, const QString& outFile)
{
    const SkinFiles files = loadSkin(assetsDir, skinName);
    if (files.main.isNull())
        return false;
    RemoteState normal;
    RemoteState wideLit;
    wideLit.litWide = 1;
    wideLit.status = QStringLiteral("Connected");
    RemoteState smallLit;
    smallLit.litSmall = 1;
    smallLit.status = QStringLiteral("--------");
    RemoteState connectLit;
    connectLit.litConnect = true;
    RemoteState collapsed;
    collapsed.expanded = false;

    const QList<QImage> remotes{composeRemote(files, normal), composeRemote(files, wideLit),
                                composeRemote(files, smallLit), composeRemote(files, connectLit)};
    constexpr int Gap = 8;
    // One gap before the first remote and one after each: 8 + 4 * (187 + 8) = 788 pixels, with
    // remotes at 8, 203, 398 and 593. The height of 280 leaves a second row at y 254 for the
    // collapsed one.
    const int width = Gap + int(remotes.size()) * (WindowWidth + Gap);
    QImage sheet(width, Gap + ExpandedHeight + Gap + TitleHeight + Gap, QImage::Format_RGB32);
    sheet.fill(QColor(58, 110, 165));
    QPainter p(&sheet);
    for (int i = 0; i < remotes.size(); ++i)
        p.drawImage(Gap + i * (WindowWidth + Gap), Gap, remotes[i]);
    p.drawImage(Gap, Gap + ExpandedHeight + Gap, composeRemote(files, collapsed));
    p.end();
    return enlarged(sheet).save(outFile);
}

bool writeFtpSheet(const QString& assetsDir, const QString& outFile)
{
    const QString i = assetsDir + "/images/";
    const QImage up(i + "arrow_up_left.png"), down(i + "arrow_down_right.png");
    // The FTP window's client area, 7500 x 4905 twips, with its frames and copy buttons.
    QImage window(500, 327, QImage::Format_RGB32);
    window.fill(QColor(239, 239, 239));
    QPainter p(&window);
    p.setPen(QColor(160, 160, 160));
    p.drawRect(QRect(50, 8, 401, 137));
    p.drawRect(QRect(50, 168, 401, 143));
    p.setFont(artFont(11, false));
    p.setPen(Qt::black);
    // A point sets the text's baseline, so at y 12 the letters straddle the frame's top edge at y
    // 8.
    p.drawText(QPoint(58, 12), "Xbox");
    p.drawText(QPoint(58, 172), "PC");
    p.drawImage(3, 93, up);
    p.drawImage(455, 104, down);
    for (const QRect& button : {QRect(10, 152, 81, 17), QRect(410, 152, 81, 17)}) {
        p.fillRect(button, QColor(225, 225, 225));
        p.setPen(QColor(120, 120, 120));
        // A one-pixel outline reaches one pixel beyond its rectangle's width and height; shrinking
        // it by one keeps it on the filled 81 x 17 area.
        p.drawRect(button.adjusted(0, 0, -1, -1));
    }
    p.setPen(Qt::black);
    p.drawText(QRect(10, 152, 81, 17), Qt::AlignCenter, "Copy To Xbox");
    p.drawText(QRect(410, 152, 81, 17), Qt::AlignCenter, "Copy To PC");

    // The tree images at their own size, as the tree shows them, and enlarged.
    const QStringList tree{"tree_root.png", "tree_closed.png", "tree_open.png", "tree_leaf.png"};
    for (int k = 0; k < tree.size(); ++k) {
        const QImage image(i + tree[k]);
        p.drawImage(70 + k * 18, 30, image);
        // Each image appears on the window's grey and again on white, which shows how its
        // transparent edges blend with both. The white square of 52 pixels holds a 13-pixel image
        // at four times its size.
        p.drawImage(160 + k * 70, 24, enlarged(image, 4));
        p.fillRect(QRect(160 + k * 70, 84, 52, 52), Qt::white);
        p.drawImage(160 + k * 70, 84, enlarged(image, 4));
    }
    p.end();
    return enlarged(window, 2).save(outFile);
}

bool writeIconSheet(const QString& assetsDir, const QString& outFile)
{
    const QString i = assetsDir + "/images/";
    const QImage big(i + "vimbra-remote.png"), small(i + "vimbra-remote-48.png");
    const QImage expand(i + "btn_down.png"), collapse(i + "btn_up.png"), close(i + "btn_close.png");
    QImage sheet(560, 280, QImage::Format_RGB32);
    sheet.fill(QColor(200, 204, 208));
    QPainter p(&sheet);
    p.fillRect(QRect(280, 0, 280, 280), QColor(40, 44, 52));
    p.drawImage(12, 12, big);
    p.drawImage(292, 12, small);
    p.drawImage(352, 12, small.scaled(96, 96, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    // The three buttons start at 292, 382 and 472; a step of 90 leaves a 10-pixel space after a
    // 20-pixel button enlarged four times.
    int x = 292;
    for (const QImage& b : {expand, collapse, close}) {
        p.drawImage(x, 150, b.scaled(b.size() * 4, Qt::IgnoreAspectRatio, Qt::FastTransformation));
        x += 90;
    }
    p.end();
    // Saved without enlarged(), at 560 x 280. The result tells only whether the sheet was written:
    // an image that failed to load just leaves its place empty.
    return sheet.save(outFile);
}

} // namespace preview
