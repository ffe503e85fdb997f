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

std::optional<QString> decodeStrictly(QStringDecoder decoder, const QByteArray& bytes)
{
    if (!decoder.isValid())
        return std::nullopt;
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// The part of the page that can hold its title: everything before the body starts or the
// head ends. A page without either is read whole.
QByteArray headOf(const QByteArray& body)
{
    const QByteArray lower = body.toLower();
    qsizetype end = -1;
    for (const char* marker : {"</head", "<body"}) {
        const qsizetype at = lower.indexOf(marker);
        if (at >= 0 && (end < 0 || at < end))
            end = at;
    }
    return end < 0 ? body : body.left(end);
}

} // namespace

namespace PageTitle {

QString decode(const QByteArray& body, const QByteArray& contentType)
{
    const QByteArray named = charsetOf(contentType);
    if (!named.isEmpty()) {
        QStringDecoder decoder(named.constData(), QStringConverter::Flag::Stateless);
        if (decoder.isValid())
            return decoder.decode(body);
    }
    // The toolkit takes a page that declares nothing for UTF-8, which a Latin-1 page is not.
    const auto declared = QStringConverter::encodingForHtml(body);
    if (declared && *declared != QStringConverter::Utf8)
        return QStringDecoder(*declared, QStringConverter::Flag::Stateless).decode(body);
    // Stateless: a page that ends inside a UTF-8 sequence is not UTF-8 (a stateful decoder
    // would keep the cut sequence back as if more were coming, and lose it).
    if (const auto utf8 = decodeStrictly(QStringDecoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless), body))
        return *utf8;
    return QString::fromLatin1(body);
}

QString read(const QByteArray& body, const QByteArray& contentType)
{
    const QByteArray head = headOf(body);
    if (!head.toLower().contains("<title"))
        return {};
    QTextDocument document;
    document.setHtml(decode(head, contentType));
    QString title = document.metaInformation(QTextDocument::DocumentTitle);
    title.replace(QChar(u'\0'), QChar(QChar::ReplacementCharacter));
    return title;
}

} // namespace PageTitle
