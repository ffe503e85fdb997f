/*
 * Turns a readme's bytes into the text to show, in one chain: fromFile reads, decode makes text,
 * lines splits it and joined puts it together again.
 */
#include "skins/core/ReadmeText.h"

#include "platform/core/RegularFile.h"
#include "settings/core/WindowsText.h"

#include <QStringDecoder>

namespace ReadmeText {

QStringList lines(const QString& text)
{
    QStringList result;
    qsizetype start = 0;
    const qsizetype size = text.size();
    while (start < size) {
        const qsizetype cr = text.indexOf(QLatin1Char('\r'), start);
        if (cr < 0) {
            result.append(text.mid(start));
            break;
        }
        result.append(text.mid(start, cr - start));
        start = cr + 1;
        // Takes one line feed at most: "a\r\nb\nc" gives "a" and "b\nc".
        if (start < size && text.at(start) == QLatin1Char('\n'))
            ++start;
    }
    return result;
}

QString joined(const QStringList& lines)
{
    QString text;
    for (const QString& line : lines) {
        // The test is on the text so far: "", "a", "", "b" gives "a\r\n\r\nb".
        if (text.isEmpty())
            text = line;
        else
            text += QLatin1String("\r\n") + line;
    }
    return text;
}

QString decode(const QByteArray& bytes)
{
    // Stateless makes a sequence cut off at the end count as an error.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return WindowsText::decode(bytes);
}

QString fromFile(const QString& path)
{
    const std::optional<QByteArray> bytes = RegularFile::read(path, kMaxBytes);
    if (!bytes)
        return {};
    return joined(lines(decode(*bytes)));
}

} // namespace ReadmeText
