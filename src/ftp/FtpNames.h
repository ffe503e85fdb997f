#pragma once

#include <QByteArray>
#include <QString>

// Remote names travel between the server and the window as QStrings without losing a byte: a
// name is read as UTF-8, and each byte that is not part of valid UTF-8 becomes the lone
// surrogate U+DC80 + byte, which toWire turns back into that byte. So a name that the server
// listed in some other encoding can still be fetched by the name the tree shows.
namespace FtpNames {
QString fromWire(const QByteArray& bytes);
QByteArray toWire(const QString& name);

// True when the bytes hold a control character (below 0x20: NUL, CR, LF, ...). Such a name
// could end an FTP command early or smuggle in a second one, so it never reaches the server.
bool isUnsafe(const QByteArray& bytes);
} // namespace FtpNames
