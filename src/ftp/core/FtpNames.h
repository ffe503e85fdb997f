#pragma once

#include <QByteArray>
#include <QString>

// Remote names travel between the server and the window as QStrings without losing a byte: a
// name is read as UTF-8, and each byte that is not part of valid UTF-8 becomes the lone
// surrogate U+DC80 + byte, which toWire turns back into that byte. So a name that the server
// listed in some other encoding can still be fetched by the name the tree shows.
//
// What the user sees is another matter: a name that is not valid UTF-8 is read as Windows-1252,
// the console's own encoding, so "l\xe4tin1.txt" shows (and is saved on the PC) as "lätin1.txt",
// while the escaped form above still carries the server's bytes back in every command.
namespace FtpNames {
QString fromWire(const QByteArray& bytes);
QByteArray toWire(const QString& name);

// The name as shown: UTF-8 when the bytes are valid UTF-8, else Windows-1252.
QString shownName(const QByteArray& bytes);
// A path of names in the escaped form ("10.0.0.2/E/l\uDCE4tin1"), each name as shown.
QString shownPath(const QString& path);

// True when the bytes hold a control character (below 0x20: NUL, CR, LF, ...). Such a name
// could end an FTP command early or smuggle in a second one, so it never reaches the server.
bool isUnsafe(const QByteArray& bytes);
} // namespace FtpNames
