/*
 * Converts between QString and Windows-1252 bytes.
 */
#include "settings/core/WindowsText.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace WindowsText {

QString decode(const QByteArray& bytes)
{
    QStringDecoder decoder("windows-1252");
    return decoder.decode(bytes);
}

std::optional<QByteArray> encode(const QString& text)
{
    QStringEncoder encoder("windows-1252");
    // Storing the result as a QByteArray runs the lazy conversion; before that, hasError() has
    // nothing to report.
    QByteArray bytes = encoder.encode(text);
    if (encoder.hasError())
        return std::nullopt;
    return bytes;
}

} // namespace WindowsText
