#pragma once

#include <QIcon>
#include <QObject>
#include <QStringList>

// An image list: pictures of one size, each under a key, that a tree shows beside its nodes.
// Keys keep the order they were added in.
class ImageList : public QObject {
    Q_OBJECT
public:
    explicit ImageList(QSize imageSize, QObject* parent = nullptr);

    QSize imageSize() const { return m_size; }
    void add(const QString& key, const QPixmap& picture);
    QIcon icon(const QString& key) const;
    bool contains(const QString& key) const { return m_keys.contains(key); }
    QStringList keys() const { return m_keys; }

private:
    QSize m_size;
    QStringList m_keys;
    QList<QIcon> m_icons;
};
