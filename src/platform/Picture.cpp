#include "platform/Picture.h"

#include "platform/core/JpegStream.h"
#include "platform/core/RegularFile.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <atomic>
#include <optional>

namespace {

quintptr nextHandle()
{
    static std::atomic<quintptr> counter{0};
    return ++counter;
}

// Skin pictures are a few hundred pixels wide; refuse anything whose decoded size would be
// absurd rather than let a hostile file exhaust memory.
constexpr int kMaxDimension = 8192;
// A JPEG of that size at the highest quality stays well below this.
constexpr qint64 kMaxFileBytes = 64 * 1024 * 1024;

// The file's bytes. Pictures the program carries (":/...") live inside it; every other file
// must be a regular file, so a pipe in a skin folder is never waited on.
std::optional<QByteArray> fileBytes(const QString& path)
{
    QFile file(path);
    if (!path.startsWith(QLatin1Char(':')) && !RegularFile::open(file, path))
        return std::nullopt;
    if (!file.isOpen() && !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    if (file.size() > kMaxFileBytes)
        return std::nullopt;
    QByteArray bytes = file.read(kMaxFileBytes);
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

} // namespace

Picture Picture::load(const QString& path)
{
    if (Picture sharper = loadSharper(path); !sharper.isNull())
        return sharper;
    const std::optional<QByteArray> bytes = fileBytes(path);
    if (!bytes)
        return {};
    QBuffer device;
    device.setData(*bytes);
    device.open(QIODevice::ReadOnly);
    QImageReader reader(&device);
    reader.setDecideFormatFromContent(true);
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > kMaxDimension || size.height() > kMaxDimension))
        return {};
    // Qt's reader takes a JPEG cut short for a picture; it must decode to its end.
    if (JpegStream::looksLikeJpeg(*bytes) && !JpegStream::decodesCompletely(*bytes, kMaxDimension))
        return {};
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return {};
    return fromPixmap(QPixmap::fromImage(std::move(image)));
}

Picture Picture::fromPixmap(const QPixmap& pixmap)
{
    if (pixmap.isNull())
        return {};
    Picture picture;
    picture.m_data = std::make_shared<const Data>(Data{pixmap, nextHandle()});
    return picture;
}

const QPixmap& Picture::pixmap() const
{
    static const QPixmap none;
    return m_data ? m_data->pixmap : none;
}
