#include "ftp/core/FtpListing.h"

#include "ftp/core/FtpNames.h"

#include <QRegularExpression>

namespace FtpListing {
namespace {

FtpFindData entry(const QByteArray& rawName, quint32 attributes, qint64 size = -1)
{
    FtpFindData data;
    data.attributes = attributes;
    data.size = size;
    data.rawName = rawName;
    data.name = FtpNames::fromWire(rawName);
    data.unsafe = FtpNames::isUnsafe(rawName);
    return data;
}

// The lines are matched as Latin-1, which maps each byte to one character and back, so a name
// comes out with exactly the bytes the server sent whatever their encoding.
std::optional<FtpFindData> parseUnixLine(const QString& line)
{
    // type, permissions, [links], owner [group], size, month, day, time or year, one space, name
    static const QRegularExpression unixLine(QStringLiteral(
        R"(^([-dlbcpsD])([-rwxsStTlL?]{9})[.+@]?\s+(?:\d+\s+)?(.+?)\s+(\d+)\s+)"
        R"(([A-Za-z]{3})\s+(\d{1,2})\s+(\d{1,2}:\d{2}(?::\d{2})?|\d{4})\s(.+)$)"),
        QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = unixLine.match(line);
    if (!match.hasMatch())
        return std::nullopt;

    const QChar type = match.capturedView(1).at(0);
    const bool ownerMayWrite = match.capturedView(2).at(1) == QLatin1Char('w');
    QString name = match.captured(8);
    quint32 attributes;
    if (type == QLatin1Char('l')) {
        // "name -> target": the target is not part of the name. Whether it leads to a folder
        // the line does not tell.
        const qsizetype arrow = name.indexOf(QLatin1String(" -> "));
        if (arrow > 0)
            name.truncate(arrow);
        attributes = FileAttribute::Link;
    } else if (type == QLatin1Char('d') || type == QLatin1Char('D')) {
        // A folder whose owner may not write is read-only (17): still a folder, into which the
        // server will refuse copies.
        attributes = FileAttribute::Directory | (ownerMayWrite ? 0 : FileAttribute::ReadOnly);
    } else {
        attributes = ownerMayWrite ? FileAttribute::Normal : FileAttribute::ReadOnly;
    }
    // A folder's or a link's size column is the size of its own entry, not of what it holds.
    bool sized = false;
    const qint64 size = match.capturedView(4).toLongLong(&sized);
    return entry(name.toLatin1(), attributes, sized && attributes != FileAttribute::Link && !(attributes & FileAttribute::Directory) ? size : -1);
}

std::optional<FtpFindData> parseDosLine(const QString& line)
{
    // date, time, "<DIR>" or size, name. The form carries no permissions.
    static const QRegularExpression dosLine(QStringLiteral(
        R"(^\d{1,2}-\d{1,2}-\d{2,4}\s+\d{1,2}:\d{2}(?::\d{2})?\s*(?:[AaPp][Mm])?\s+(<DIR>|\d+)\s+(.+)$)"),
        QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = dosLine.match(line);
    if (!match.hasMatch())
        return std::nullopt;
    const bool folder = match.capturedView(1) == QLatin1String("<DIR>");
    bool sized = false;
    const qint64 size = folder ? -1 : match.capturedView(1).toLongLong(&sized);
    return entry(match.captured(2).toLatin1(), folder ? FileAttribute::Directory : FileAttribute::Normal, sized ? size : -1);
}

// Read-only from the MLSD facts: a "unix.mode" without the owner's write bit, else a "perm"
// fact that grants no change (a folder without c, m and p; a file without w and a).
bool mlsdReadOnly(bool folder, QByteArrayView perm, bool hasPerm, QByteArrayView mode, bool hasMode)
{
    if (hasMode) {
        bool ok = false;
        const uint bits = mode.toUInt(&ok, 8);
        if (ok)
            return !(bits & 0200);
    }
    if (!hasPerm)
        return false;
    const auto grants = [perm](char letter) {
        return perm.contains(letter) || perm.contains(char(letter - 'a' + 'A'));
    };
    if (folder)
        return !grants('c') && !grants('m') && !grants('p');
    return !grants('w') && !grants('a');
}

bool sameWord(QByteArrayView a, QByteArrayView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool startsWithWord(QByteArrayView text, QByteArrayView word)
{
    return text.size() >= word.size() && sameWord(text.first(word.size()), word);
}

} // namespace

std::optional<FtpFindData> parseListLine(const QByteArray& line)
{
    const QString text = QString::fromLatin1(line);
    if (auto entry = parseUnixLine(text))
        return entry;
    return parseDosLine(text);
}

std::optional<FtpFindData> parseMlsdLine(const QByteArray& line)
{
    // "fact=value;fact=value; name": the facts end at the first space, the name is the rest.
    // Read through views: a folder of thousands of entries is parsed while it arrives, and
    // only the name of each line is copied.
    const QByteArrayView whole(line);
    const qsizetype space = whole.indexOf(' ');
    if (space <= 0 || space + 1 >= whole.size())
        return std::nullopt;
    const QByteArrayView facts = whole.first(space);
    if (!facts.contains('='))
        return std::nullopt;

    QByteArrayView type, perm, mode;
    bool hasPerm = false, hasMode = false;
    qint64 size = -1;
    for (qsizetype at = 0; at < facts.size();) {
        qsizetype semicolon = facts.indexOf(';', at);
        if (semicolon < 0)
            semicolon = facts.size();
        const QByteArrayView fact = facts.sliced(at, semicolon - at);
        at = semicolon + 1;
        const qsizetype equals = fact.indexOf('=');
        if (equals <= 0)
            continue;
        const QByteArrayView key = fact.first(equals);
        const QByteArrayView value = fact.sliced(equals + 1);
        if (sameWord(key, "type")) {
            type = value;
        } else if (sameWord(key, "perm")) {
            perm = value;
            hasPerm = true;
        } else if (sameWord(key, "unix.mode")) {
            mode = value;
            hasMode = true;
        } else if (sameWord(key, "size")) {
            bool ok = false;
            const qint64 parsed = value.toLongLong(&ok);
            size = ok && parsed >= 0 ? parsed : -1;
        }
    }
    // cdir and pdir (the folder itself and its parent) are folders like any other entry.
    const bool folder = sameWord(type, "dir") || sameWord(type, "cdir") || sameWord(type, "pdir");
    const bool readOnly = mlsdReadOnly(folder, perm, hasPerm, mode, hasMode);
    quint32 attributes;
    if (folder)
        attributes = FileAttribute::Directory | (readOnly ? FileAttribute::ReadOnly : 0);
    else if (sameWord(type, "file"))
        attributes = readOnly ? FileAttribute::ReadOnly : FileAttribute::Normal;
    else if (startsWithWord(type, "OS.unix=slink") || startsWithWord(type, "OS.unix=symlink"))
        attributes = FileAttribute::Link; // "OS.unix=slink:<target>": whether a folder is untold
    else
        attributes = FileAttribute::Normal; // devices and other kinds
    return entry(whole.sliced(space + 1).toByteArray(), attributes, folder || attributes == FileAttribute::Link ? -1 : size);
}

Parser::Parser(Format format)
    : m_format(format)
{
}

void Parser::feed(QByteArrayView data)
{
    qsizetype start = 0;
    if (!m_partial.isEmpty()) {
        // The line begun in the last piece ends in this one (or not yet).
        const qsizetype end = data.indexOf('\n');
        if (end < 0) {
            m_partial.append(data);
            return;
        }
        m_partial.append(data.first(end));
        takeLine(m_partial);
        m_partial.clear();
        start = end + 1;
    }
    while (start < data.size()) {
        const qsizetype end = data.indexOf('\n', start);
        if (end < 0) {
            m_partial = data.sliced(start).toByteArray();
            return;
        }
        takeLine(data.sliced(start, end - start));
        start = end + 1;
    }
}

std::vector<FtpFindData> Parser::finish()
{
    if (!m_partial.isEmpty()) {
        takeLine(m_partial);
        m_partial.clear();
    }
    m_lastWasEntry = false;
    return std::exchange(m_entries, {});
}

void Parser::takeLine(QByteArrayView line)
{
    if (line.endsWith('\r'))
        line.chop(1);
    if (line.isEmpty()) {
        m_lastWasEntry = false;
        return;
    }
    // The line parsers take a QByteArray; raw data keeps it a view of the piece, not a copy.
    const QByteArray bytes = QByteArray::fromRawData(line.data(), line.size());
    auto parsed = m_format == Format::Mlsd ? parseMlsdLine(bytes) : parseListLine(bytes);
    if (parsed) {
        m_entries.push_back(std::move(*parsed));
        m_lastWasEntry = true;
    } else if (m_lastWasEntry) {
        // The rest of the last entry's name, after a line break inside it.
        FtpFindData& cut = m_entries.back();
        cut = entry(cut.rawName + '\n' + bytes, cut.attributes);
    }
}

std::vector<FtpFindData> parse(const QByteArray& listing, Format format)
{
    Parser parser(format);
    parser.feed(listing);
    return parser.finish();
}

} // namespace FtpListing
