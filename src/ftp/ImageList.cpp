/*
 * Fits each picture to the list's size as it is added, then looks icons up by a key's index in two
 * parallel lists.
 */
#include "ftp/ImageList.h"

#include <QPixmap>

ImageList::ImageList(QSize imageSize, QObject* parent)
    : QObject(parent)
    , m_size(imageSize)
{
}

void ImageList::add(const QString& key, const QPixmap& picture)
{
    const QPixmap sized = picture.size() == m_size
        ? picture
        : picture.scaled(m_size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    const qsizetype at = m_keys.indexOf(key);
    // A repeated key swaps its icon in place, keeping both lists aligned.
    if (at >= 0) {
        m_icons[at] = QIcon(sized);
        return;
    }
    m_keys.append(key);
    m_icons.append(QIcon(sized));
}

QIcon ImageList::icon(const QString& key) const
{
    const qsizetype at = m_keys.indexOf(key);
    return at >= 0 ? m_icons.at(at) : QIcon();
}
