#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// A skin's readme as the chooser shows it. Lines end at a carriage return, with or without a
// line feed after it; a line feed alone is part of its line, as the readmes were written for
// a system whose text reading works that way. The shown text joins the lines with CR LF, but
// an empty line while nothing has been shown yet is dropped, so leading empty lines vanish
// and the text never starts with a line break.
namespace ReadmeText {

// Readmes are short; a file larger than this is read only this far.
inline constexpr qint64 kMaxBytes = 1 << 20;

QStringList lines(const QString& text);
QString joined(const QStringList& lines);

// The text to show for the readme at `path`; empty when it is missing, unreadable or not a
// regular file (a pipe is never waited on). The bytes are taken as UTF-8 when they are valid
// UTF-8 and as Windows-1252 otherwise.
QString fromFile(const QString& path);
QString decode(const QByteArray& bytes);

} // namespace ReadmeText
