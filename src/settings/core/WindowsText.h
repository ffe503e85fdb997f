#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Text as the settings file stores it: Windows-1252, the code page of the files earlier
// versions wrote, one byte per character, so a file moves between systems unchanged.
namespace WindowsText {

QString decode(const QByteArray& bytes);
// The bytes of `text`, or nothing when a character has no Windows-1252 byte.
std::optional<QByteArray> encode(const QString& text);

} // namespace WindowsText
