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
    // JPEG cut short (Qt would show the part that arrived over grey). On a desktop with denser
    // screens a double-size picture beside the file ("main@2x.jpg" for "main.jpg") is read
    // instead where one exists; it shows at the same size, with twice the detail
    // (PictureVariants.h).
    static Picture load(const QString& path);
    static Picture fromPixmap(const QPixmap& pixmap);

    bool isNull() const { return !m_data; }
    quintptr handle() const { return m_data ? m_data->handle : 0; }
    const QPixmap& pixmap() const;
    // In device-independent pixels: a double-size picture for a dense screen has the size of
    // the plain one.
    QSize size() const { return pixmap().deviceIndependentSize().toSize(); }

    friend bool operator==(const Picture& a, const Picture& b) { return a.handle() == b.handle(); }

private:
    // The denser screens' variant of the file, or a null picture (PictureSharper.cpp).
    static Picture loadSharper(const QString& path);

    struct Data {
        QPixmap pixmap;
        quintptr handle;
    };
    std::shared_ptr<const Data> m_data;
};
