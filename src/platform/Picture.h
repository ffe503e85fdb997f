#pragma once

#include <QPixmap>
#include <QString>
#include <memory>

// A picture that windows and picture boxes show. Copies share one image and report the same
// handle, which is what "taking" another box's picture means; every load makes a new picture
// with a new handle, even from the same file. A null picture has handle 0.
class Picture {
public:
    Picture() = default;

    // The picture in the file, or a null picture when the file is missing, unreadable, not a
    // regular file (a pipe is never waited on), not an image small enough to load safely, or a
    // JPEG cut short (Qt would show the part that arrived over grey).
    static Picture load(const QString& path);
    static Picture fromPixmap(const QPixmap& pixmap);

    bool isNull() const { return !m_data; }
    quintptr handle() const { return m_data ? m_data->handle : 0; }
    const QPixmap& pixmap() const;
    QSize size() const { return pixmap().size(); }

    friend bool operator==(const Picture& a, const Picture& b) { return a.handle() == b.handle(); }

private:
    struct Data {
        QPixmap pixmap;
        quintptr handle;
    };
    std::shared_ptr<const Data> m_data;
};
