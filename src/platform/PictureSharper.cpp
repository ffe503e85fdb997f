#include "platform/Picture.h"

#include "platform/core/PictureVariants.h"

#include <QGuiApplication>

Picture Picture::loadSharper(const QString& path)
{
    // The screens of this desktop: the densest of them, as a window may move to it.
    const qreal screenRatio = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? qApp->devicePixelRatio() : 1.0;
    const PictureVariants::Variant variant = PictureVariants::forScreenRatio(path, screenRatio);
    if (variant.ratio <= 1)
        return {};
    QPixmap pixmap = load(variant.path).pixmap();
    if (pixmap.isNull())
        return {};
    // Shown at its device-independent size: the same place on the window as the plain picture.
    pixmap.setDevicePixelRatio(variant.ratio);
    return fromPixmap(pixmap);
}
