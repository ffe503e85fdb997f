// The page-title reader against arbitrary pages and Content-Type headers: no fault whatever
// the bytes, charset names or markup; the page's text is what a reference decoding of the same
// bytes gives, and never nothing (but for a byte order mark alone); the title is the one the
// toolkit's HTML reader finds in the head of that reference text, and never holds a NUL
// character, which the browser control keeps for its own error and blank states.
//
// Input: the Content-Type header up to the first line feed, then the page's bytes.

#include "FuzzCheck.h"

#include "remote/core/PageTitle.h"

#include <QGuiApplication>
#include <QStringDecoder>
#include <QTextDocument>

#include <cstdint>
#include <optional>

namespace {

struct Mark {
    QByteArray bytes;
    QStringConverter::Encoding encoding;
};

// The byte order marks, the longer first where one begins another.
const Mark kMarks[] = {
    {QByteArray("\0\0\xFE\xFF", 4), QStringConverter::Utf32BE},
    {QByteArray("\xFF\xFE\0\0", 4), QStringConverter::Utf32LE},
    {QByteArray("\xEF\xBB\xBF"), QStringConverter::Utf8},
    {QByteArray("\xFE\xFF"), QStringConverter::Utf16BE},
    {QByteArray("\xFF\xFE"), QStringConverter::Utf16LE},
};

int unitOf(std::optional<QStringConverter::Encoding> encoding)
{
    if (!encoding)
        return 1;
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
        return 1;
    }
}

// `bytes` decoded whole; a cut code unit at the end, or bytes that give no character at all,
// are one unreadable character.
QString decodedWhole(QStringDecoder decoder, QByteArrayView bytes)
{
    const char* name = decoder.name();
    const int unit = name ? unitOf(QStringConverter::encodingForName(name)) : 1;
    const qsizetype whole = bytes.size() / unit * unit;
    QString text = decoder.decode(bytes.first(whole));
    if (whole < bytes.size() || (text.isEmpty() && !bytes.isEmpty()))
        text += QChar(QChar::ReplacementCharacter);
    return text;
}

// The HTML standard's order of what decides a page's encoding, written out on its own.
QString referenceDecoding(const QByteArray& body, const QByteArray& contentType)
{
    constexpr auto stateless = QStringConverter::Flag::Stateless;
    for (const Mark& mark : kMarks) {
        // The mark is taken off here, so a second one after it is a character of the text.
        if (body.startsWith(mark.bytes))
            return decodedWhole(QStringDecoder(mark.encoding, stateless | QStringConverter::Flag::ConvertInitialBom),
                                QByteArrayView(body).sliced(mark.bytes.size()));
    }
    for (const QByteArray& rawPart : contentType.split(';')) {
        const QByteArray part = rawPart.trimmed();
        if (!part.toLower().startsWith("charset="))
            continue;
        QByteArray name = part.mid(8).trimmed();
        if (name.size() >= 2 && (name.front() == '"' || name.front() == '\''))
            name = name.mid(1, name.size() - 2);
        if (name.isEmpty())
            break;
        QStringDecoder decoder(name.constData(), stateless);
        if (decoder.isValid())
            return decodedWhole(std::move(decoder), body);
        break;
    }
    const auto declared = QStringConverter::encodingForHtml(body);
    if (declared && *declared != QStringConverter::Utf8 && unitOf(declared) == 1)
        return QStringDecoder(*declared, stateless).decode(body);
    QStringDecoder utf8(QStringConverter::Utf8, stateless);
    const QString text = utf8.decode(body);
    return utf8.hasError() ? QString::fromLatin1(body) : text;
}

// The title in the head of the decoded page (what comes before "</head" or "<body").
QString referenceTitle(const QString& page)
{
    qsizetype end = page.size();
    for (const char* marker : {"</head", "<body"}) {
        const qsizetype at = page.indexOf(QLatin1String(marker), 0, Qt::CaseInsensitive);
        if (at >= 0)
            end = std::min(end, at);
    }
    const QString head = page.left(end);
    if (!head.contains(QLatin1String("<title"), Qt::CaseInsensitive))
        return {};
    QTextDocument document;
    document.setHtml(head);
    return document.metaInformation(QTextDocument::DocumentTitle).replace(QChar(u'\0'), QChar(QChar::ReplacementCharacter));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // The HTML reader lays out text, which wants the font system of a GUI application.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int args = 1;
    static char name[] = "fuzz_page_title";
    static char* arg[] = {name, nullptr};
    (void)argc;
    (void)argv;
    // Lives until the process ends: libFuzzer leaves through exit(), and the application
    // cannot be torn down from an exit handler.
    new QGuiApplication(args, arg);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype newline = input.indexOf('\n');
    const QByteArray contentType = newline < 0 ? QByteArray() : input.left(newline);
    const QByteArray body = newline < 0 ? input : input.mid(newline + 1);

    const QString text = PageTitle::decode(body, contentType);
    const QString reference = referenceDecoding(body, contentType);
    FUZZ_CHECK(text == reference);
    // A page never decodes to nothing, whatever charset it names, but for a byte order mark
    // alone, which is no text.
    bool onlyMark = false;
    for (const Mark& mark : kMarks)
        onlyMark = onlyMark || body == mark.bytes;
    FUZZ_CHECK(body.isEmpty() || !text.isEmpty() || onlyMark);

    const QString title = PageTitle::read(body, contentType);
    FUZZ_CHECK(!title.contains(QChar(u'\0')));
    FUZZ_CHECK(title == referenceTitle(reference));
    return 0;
}
