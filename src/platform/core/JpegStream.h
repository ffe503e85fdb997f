#pragma once

#include <QByteArray>

// Whether a JPEG file holds its whole picture. Qt's reader reports success for a file cut
// short, filling the missing part with grey; a skin must not wear half a picture, so a JPEG
// counts as a picture only when this says it is whole.
//
// The file is run through the JPEG library's own decoder (at an eighth of its size, every
// byte of its compressed data read, nothing kept), watching for the two warnings with which
// that library marks a stream that stops early: it ran out of bytes before the end marker,
// or met a marker where picture data should have gone on. Other warnings (stray bytes between
// segments, as some cameras write) leave a whole picture and do not count.
namespace JpegStream {

// True when `bytes` start like a JPEG file (the start-of-image marker).
bool looksLikeJpeg(const QByteArray& bytes);

// True when `bytes` are a JPEG stream that decodes to its end: every scan complete, up to its
// end-of-image marker. False for a stream cut short, one the decoder refuses, or one whose
// frame is wider or higher than `maxDimension` (refused before any picture memory is taken).
bool decodesCompletely(const QByteArray& bytes, int maxDimension);

} // namespace JpegStream
