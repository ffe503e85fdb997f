#include "remote/core/PageTitle.h"

#include <QStringDecoder>
#include <QTextDocument>

#include <optional>

namespace {

QByteArray charsetOf(const QByteArray& contentType)
{
    for (QByteArray part : contentType.split(';')) {
        part = part.trimmed();
        if (part.toLower().startsWith("charset=")) {
            QByteArray name = part.mid(8).trimmed();
            if (name.size() >= 2 && (name.startsWith('"') || name.startsWith('\'')))
                name = name.mid(1, name.size() - 2);
            return name;
        }
    }
    return {};
}

// The size of one code unit of the UTF-16 and UTF-32 encodings; 0 for every other.
int unitSize(std::optional<QStringConverter::Encoding> encoding)
{
    if (!encoding)
        return 0;
    switch (*encoding) {
    case QStringConverter::Utf16:
    case QStringConverter::Utf16LE:
    case QStringConverter::Utf16BE:
        return 2;
    case QStringConverter::Utf32:
    case QStringConverter::Utf32LE:
    case QStringConverter::Utf32BE:
        return 4;
    default:
        return 0;
    }
}

// Decodes the whole page. Bytes that make no character count as one character that could not
// be read, as every other decoding error does, where the decoder would drop them without a
// trace: at the end, bytes that make no whole UTF-16 or UTF-32 code unit (the toolkit's
// decoders drop them or not, depending on the encoding), and bytes of which a decoder (of a
// stateful encoding such as UTF-7) makes nothing at all.
QString decodeWith(QStringDecoder decoder, QByteArrayView bytes)
{
    // Some of the system's decoders have no name to give.
    const char* name = decoder.name();
    const int unit = name ? unitSize(QStringConverter::encodingForName(name)) : 0;
    const qsizetype cut = unit > 0 ? bytes.size() % unit : 0;
    QString text = decoder.decode(bytes.first(bytes.size() - cut));
    if (cut > 0 || (text.isEmpty() && !bytes.isEmpty()))
        text += QChar(QChar::ReplacementCharacter);
    return text;
}

std::optional<QString> decodeStrictly(QStringDecoder decoder, const QByteArray& bytes)
{
    if (!decoder.isValid())
        return std::nullopt;
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

qsizetype bomSize(QStringConverter::Encoding encoding)
{
    return encoding == QStringConverter::Utf8 ? 3 : unitSize(encoding);
}

// The part of the decoded page that can hold its title: everything before the body starts or
// the head ends. A page without either is read whole.
QString headOf(const QString& page)
{
    qsizetype end = -1;
    for (QLatin1String marker : {QLatin1String("</head"), QLatin1String("<body")}) {
        const qsizetype at = page.indexOf(marker, 0, Qt::CaseInsensitive);
        if (at >= 0 && (end < 0 || at < end))
            end = at;
    }
    return end < 0 ? page : page.left(end);
}

} // namespace

namespace PageTitle {

QString decode(const QByteArray& body, const QByteArray& contentType)
{
    constexpr auto stateless = QStringConverter::Flag::Stateless;
    // A byte order mark says the most: it outweighs whatever the answer or the page names.
    // The mark is taken off here, so that one more after it is a character of the page.
    if (const auto marked = QStringConverter::encodingForData(body))
        return decodeWith(QStringDecoder(*marked, stateless | QStringConverter::Flag::ConvertInitialBom),
                          QByteArrayView(body).sliced(bomSize(*marked)));

    const QByteArray named = charsetOf(contentType);
    if (!named.isEmpty()) {
        QStringDecoder decoder(named.constData(), stateless);
        if (decoder.isValid())
            return decodeWith(std::move(decoder), body);
    }
    // The toolkit takes a page that declares nothing for UTF-8, which a Latin-1 page is not.
    // A page whose declaration could be read byte by byte is no UTF-16 or UTF-32 page, whatever
    // it declares; it is read as the rest of this routine reads it.
    const auto declared = QStringConverter::encodingForHtml(body);
    if (declared && *declared != QStringConverter::Utf8 && unitSize(declared) == 0)
        return QStringDecoder(*declared, stateless).decode(body);
    // Stateless: a page that ends inside a UTF-8 sequence is not UTF-8 (a stateful decoder
    // would keep the cut sequence back as if more were coming, and lose it).
    if (const auto utf8 = decodeStrictly(QStringDecoder(QStringConverter::Utf8, stateless), body))
        return *utf8;
    return QString::fromLatin1(body);
}

QString read(const QByteArray& body, const QByteArray& contentType)
{
    // Decoded first: the markup of a UTF-16 page is not to be found in its bytes.
    return fromText(decode(body, contentType));
}

QString fromText(const QString& page)
{
    const QString head = headOf(page);
    if (!head.contains(QLatin1String("<title"), Qt::CaseInsensitive))
        return {};
    QTextDocument document;
    document.setHtml(head);
    QString title = document.metaInformation(QTextDocument::DocumentTitle);
    title.replace(QChar(u'\0'), QChar(QChar::ReplacementCharacter));
    return title;
}

} // namespace PageTitle
