#include "ftp/core/FtpNames.h"

#include <QStringDecoder>
#include <QStringList>

#include <algorithm>

namespace FtpNames {
namespace {

constexpr char16_t kEscapeBase = 0xDC00;

// Length of the valid UTF-8 sequence starting at `i`, or 0 when the byte there starts none.
int sequenceLength(const QByteArray& bytes, qsizetype i, char32_t* codePoint)
{
    const auto byte = [&](qsizetype k) { return static_cast<unsigned char>(bytes[k]); };
    const unsigned char lead = byte(i);
    int length;
    char32_t cp;
    char32_t minimum;
    if (lead < 0x80) {
        *codePoint = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, cp = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, cp = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, cp = lead & 0x07, minimum = 0x10000;
    } else {
        return 0;
    }
    if (i + length > bytes.size())
        return 0;
    for (int k = 1; k < length; ++k) {
        const unsigned char next = byte(i + k);
        if ((next & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (next & 0x3F);
    }
    // Overlong forms, UTF-16 surrogates and values past Unicode are not valid UTF-8.
    if (cp < minimum || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
        return 0;
    *codePoint = cp;
    return length;
}

} // namespace

QString fromWire(const QByteArray& bytes)
{
    // Most names are plain ASCII, which is the same in every one of these encodings.
    if (std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return QString::fromLatin1(bytes);
    QString name;
    name.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size();) {
        char32_t cp = 0;
        const int length = sequenceLength(bytes, i, &cp);
        if (length == 0) {
            name.append(QChar(char16_t(kEscapeBase + static_cast<unsigned char>(bytes[i]))));
            ++i;
            continue;
        }
        if (QChar::requiresSurrogates(cp)) {
            name.append(QChar(QChar::highSurrogate(cp)));
            name.append(QChar(QChar::lowSurrogate(cp)));
        } else {
            name.append(QChar(char16_t(cp)));
        }
        i += length;
    }
    return name;
}

QByteArray toWire(const QString& name)
{
    QByteArray bytes;
    bytes.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t unit = name[i].unicode();
        const bool pair = QChar::isHighSurrogate(unit) && i + 1 < name.size()
            && QChar::isLowSurrogate(name[i + 1].unicode());
        if (pair) {
            bytes += QString(name.constData() + i, 2).toUtf8();
            ++i;
        } else if (unit >= kEscapeBase + 0x80 && unit <= kEscapeBase + 0xFF) {
            bytes += char(unit - kEscapeBase);
        } else if (QChar::isSurrogate(unit)) {
            bytes += "\xEF\xBF\xBD"; // any other lone surrogate has no bytes of its own
        } else {
            bytes += QString(QChar(unit)).toUtf8();
        }
    }
    return bytes;
}

QString shownName(const QByteArray& bytes)
{
    const QString name = fromWire(bytes);
    const bool escaped = std::any_of(name.cbegin(), name.cend(), [](QChar c) {
        return c.unicode() >= kEscapeBase + 0x80 && c.unicode() <= kEscapeBase + 0xFF;
    });
    if (!escaped)
        return name;
    // Qt reads Windows-1252 through ICU; a build without it reads the bytes as Latin-1, which
    // differs only in 0x80-0x9F.
    QStringDecoder windows1252("windows-1252");
    if (!windows1252.isValid())
        return QString::fromLatin1(bytes);
    return windows1252.decode(bytes);
}

QString shownPath(const QString& path)
{
    // Escapes stand for bytes 0x80-0xFF, so a "/" is always a real separator.
    if (std::none_of(path.cbegin(), path.cend(), [](QChar c) { return QChar::isSurrogate(c.unicode()); }))
        return path;
    QStringList names = path.split(QLatin1Char('/'));
    for (QString& name : names)
        name = shownName(toWire(name));
    return names.join(QLatin1Char('/'));
}

bool isUnsafe(const QByteArray& bytes)
{
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) < 0x20)
            return true;
    }
    return false;
}

} // namespace FtpNames
