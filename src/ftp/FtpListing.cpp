#include "ftp/FtpListing.h"

#include "ftp/FtpNames.h"

#include <QRegularExpression>

namespace FtpListing {
namespace {

FtpFindData entry(const QByteArray& rawName, quint32 attributes)
{
    FtpFindData data;
    data.attributes = attributes;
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
        // the line does not tell, so a link is an ordinary entry.
        const qsizetype arrow = name.indexOf(QLatin1String(" -> "));
        if (arrow > 0)
            name.truncate(arrow);
        attributes = FileAttribute::Normal;
    } else if (type == QLatin1Char('d') || type == QLatin1Char('D')) {
        // A folder whose owner may not write is shown as read-only: 17, which the tree shows
        // as a file that cannot be opened.
        attributes = FileAttribute::Directory | (ownerMayWrite ? 0 : FileAttribute::ReadOnly);
    } else {
        attributes = ownerMayWrite ? FileAttribute::Normal : FileAttribute::ReadOnly;
    }
    return entry(name.toLatin1(), attributes);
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
    return entry(match.captured(2).toLatin1(), folder ? FileAttribute::Directory : FileAttribute::Normal);
}

// Read-only from the MLSD facts: a "unix.mode" without the owner's write bit, else a "perm"
// fact that grants no change (a folder without c, m and p; a file without w and a).
bool mlsdReadOnly(bool folder, const QByteArray& perm, bool hasPerm, const QByteArray& mode, bool hasMode)
{
    if (hasMode) {
        bool ok = false;
        const uint bits = mode.toUInt(&ok, 8);
        if (ok)
            return !(bits & 0200);
    }
    if (!hasPerm)
        return false;
    const QByteArray lower = perm.toLower();
    if (folder)
        return !lower.contains('c') && !lower.contains('m') && !lower.contains('p');
    return !lower.contains('w') && !lower.contains('a');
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
    const qsizetype space = line.indexOf(' ');
    if (space <= 0 || space + 1 >= line.size())
        return std::nullopt;
    const QByteArray facts = line.left(space);
    const QByteArray name = line.mid(space + 1);
    if (!facts.contains('='))
        return std::nullopt;

    QByteArray type, perm, mode;
    bool hasPerm = false, hasMode = false;
    for (const QByteArray& fact : facts.split(';')) {
        const qsizetype equals = fact.indexOf('=');
        if (equals <= 0)
            continue;
        const QByteArray key = fact.left(equals).toLower();
        const QByteArray value = fact.mid(equals + 1);
        if (key == "type") {
            type = value.toLower();
        } else if (key == "perm") {
            perm = value;
            hasPerm = true;
        } else if (key == "unix.mode") {
            mode = value;
            hasMode = true;
        }
    }
    // cdir and pdir (the folder itself and its parent) are folders like any other entry.
    const bool folder = type == "dir" || type == "cdir" || type == "pdir";
    const bool readOnly = mlsdReadOnly(folder, perm, hasPerm, mode, hasMode);
    quint32 attributes;
    if (folder)
        attributes = FileAttribute::Directory | (readOnly ? FileAttribute::ReadOnly : 0);
    else if (type == "file")
        attributes = readOnly ? FileAttribute::ReadOnly : FileAttribute::Normal;
    else
        attributes = FileAttribute::Normal; // links and devices ("OS.unix=slink:...")
    return entry(name, attributes);
}

std::vector<FtpFindData> parse(const QByteArray& listing, Format format)
{
    std::vector<FtpFindData> entries;
    qsizetype start = 0;
    while (start < listing.size()) {
        qsizetype end = listing.indexOf('\n', start);
        if (end < 0)
            end = listing.size();
        QByteArray line = listing.mid(start, end - start);
        start = end + 1;
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        auto parsed = format == Format::Mlsd ? parseMlsdLine(line) : parseListLine(line);
        if (parsed)
            entries.push_back(std::move(*parsed));
    }
    return entries;
}

} // namespace FtpListing
