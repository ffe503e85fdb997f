#pragma once

#include <QString>

// Pictures drawn for denser screens, named as Qt names them: "main@2x.jpg" beside "main.jpg"
// holds the same picture at twice the pixels in each direction, for screens with two device
// pixels to each device-independent one (a desktop scaled to 200 %).
namespace PictureVariants {

struct Variant {
    QString path; // the file to read
    int ratio = 1; // device pixels per device-independent pixel it was drawn for
};

// The densest variant of `path` that exists and that a screen of `screenRatio` can use: the
// variants "@Nx" from N = screenRatio rounded up down to 2, as Qt looks for them; `path` at
// ratio 1 when none exists or the screen is not denser than 1. A path already naming a
// variant is taken as it is.
Variant forScreenRatio(const QString& path, qreal screenRatio);

} // namespace PictureVariants
