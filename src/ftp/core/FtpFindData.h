#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// One entry of a remote folder listing, as the find calls hand it to the FTP window: the
// attribute value, the name and, for the copies of many files, the size; nothing else of the
// server's line.
//
// Attribute values: 16 a folder, 17 a folder without write permission, 128 a normal file,
// 1 a file without write permission, 1024 a symbolic link whose listing does not say whether
// it leads to a folder (the window finds out by trying to change into it).
struct FtpFindData {
    quint32 attributes = 0;
    QByteArray rawName; // the name's bytes exactly as the server listed them
    QString name;       // the same name for display and for later calls (FtpNames::fromWire)
    bool unsafe = false; // the name holds control bytes: shown, but every operation on it is refused
    qint64 size = -1;    // in bytes, as the listing gives it; -1 when it does not
};

namespace FileAttribute {
inline constexpr quint32 ReadOnly = 1;
inline constexpr quint32 Directory = 16;
inline constexpr quint32 Normal = 128;
inline constexpr quint32 Link = 1024; // the platform's reparse-point bit
} // namespace FileAttribute
