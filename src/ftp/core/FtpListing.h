#pragma once

#include "ftp/core/FtpFindData.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>
#include <vector>

// Turns what a server sends for a folder listing into find records. Servers answer LIST in
// the Unix "ls -l" form or the DOS/Windows form, and MLSD in the machine-readable form of
// RFC 3659. A line that fits none of them (a "total" line, garbage) is skipped; nothing else is
// dropped and the server's order is kept.
//
// Lines end at LF, with or without a CR before it. A name that holds a line break of its own
// (LF, or a lone CR, which the FTP library turns into LF in every listing since listings travel
// in ASCII mode) arrives cut in two: the first part as an entry line, the rest as a line that is
// no entry. Such a line directly after an entry is the rest of that entry's name, so the entry
// keeps its whole name (the break as LF) and is unsafe; it never stands for another file by the
// name's first part.
namespace FtpListing {

enum class Format { List, Mlsd };

std::vector<FtpFindData> parse(const QByteArray& listing, Format format);

// The same, fed piece by piece as the listing arrives, so that a long listing is parsed while
// the server is still sending it. A line may be split across pieces anywhere.
class Parser {
public:
    explicit Parser(Format format);
    void feed(QByteArrayView data);
    // The entries of every line fed so far, the last one also without a line end.
    std::vector<FtpFindData> finish();

private:
    void takeLine(QByteArrayView line);

    Format m_format;
    QByteArray m_partial;
    bool m_lastWasEntry = false;
    std::vector<FtpFindData> m_entries;
};

// One line without its line end; nothing when the line is not an entry.
std::optional<FtpFindData> parseListLine(const QByteArray& line);
std::optional<FtpFindData> parseMlsdLine(const QByteArray& line);

} // namespace FtpListing
