#pragma once

#include "RemoteLayout.h"
#include "SkinPalette.h"

#include <QImage>

class QPainter;

// Draws one skin: the expanded remote's background ("main.jpg") and the lit and normal faces
// of its three kinds of button. A face is painted over the very background pixels it will
// cover on the remote, so its rounded corners melt into the recess that frames it; the lit
// face is the normal face with the same shape and light, glowing.
//
// At a scale of 2 the same skin is drawn with twice the pixels in each direction, for screens
// scaled to 200 % ("main@2x.jpg" beside "main.jpg"): every shape at the same place in the
// remote's own pixels, with finer grain and sharper edges.
class SkinPainter {
public:
    explicit SkinPainter(SkinPalette palette, int scale = 1);

    const SkinPalette& palette() const { return m_palette; }
    QImage background() const { return m_background; }
    QImage face(layout::FaceKind kind, bool lit) const;

private:
    QImage paintBackground() const;
    void paintSurface(QImage& image) const;
    void paintFrost(QPainter& p) const;
    void paintTitleStrip(QPainter& p) const;
    void paintBadge(QPainter& p) const;
    void paintEmblem(QPainter& p, QPointF centre, qreal radius) const;
    void paintSensor(QPainter& p, const QRectF& window) const;
    void paintDisplayBay(QPainter& p) const;
    void paintRecess(QPainter& p, const QRect& place, qreal radius) const;
    void paintEdges(QPainter& p) const;

    SkinPalette m_palette;
    int m_scale;
    QImage m_background;
};
