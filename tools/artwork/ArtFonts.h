#pragma once

#include <QFont>

// The one typeface the artwork is lettered in (Liberation Sans, the metric twin of the
// remote's Arial), loaded from its file so that the drawn letters do not depend on which
// family the desktop would pick. Returns false when the font files are missing.
bool loadArtFonts();

// Liberation Sans at a size in pixels, with extra space between letters in pixels.
QFont artFont(qreal pixelSize, bool bold, qreal letterSpacing = 0);
