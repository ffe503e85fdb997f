#include "platform/Picture.h"

#include <QImageReader>
#include <atomic>

namespace {

quintptr nextHandle()
{
    static std::atomic<quintptr> counter{0};
    return ++counter;
}

// Skin pictures are a few hundred pixels wide; refuse anything whose decoded size would be
// absurd rather than let a hostile file exhaust memory.
constexpr int kMaxDimension = 8192;

} // namespace

Picture Picture::load(const QString& path)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > kMaxDimension || size.height() > kMaxDimension))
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
