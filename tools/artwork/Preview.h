#pragma once

#include <QString>

// Contact sheets for looking at the artwork as a user would see it: a skin's remote
// composed from the files as written (faces at their places, one lit, the stored buttons and
// the captions in the remote's fonts), and the FTP window's arrows and tree images in
// place. Enlarged three times for viewing; never shipped.
namespace preview {

bool writeSkinSheet(const QString& assetsDir, const QString& skinName, const QString& outFile);
bool writeFtpSheet(const QString& assetsDir, const QString& outFile);
bool writeIconSheet(const QString& assetsDir, const QString& outFile);

} // namespace preview
