#pragma once

#include <QByteArray>
#include <QString>

// Reads the title of an HTML page the way the toolkit's HTML reader does (entities decoded,
// the text otherwise as written), from the page's bytes and the charset its answer named. The
// page is decoded first, exactly as decode() decodes it for display, so a UTF-16 page gives its
// title as readily as a UTF-8 one. Only the decoded document's head is laid out, so the title of
// a page of several megabytes costs little more than that of a small one. The one change to the
// reader's text: a NUL character, which no HTML document can carry, becomes U+FFFD as the HTML
// standard's own parser does. That keeps texts holding NUL free for the browser control's own
// non-page states.
namespace PageTitle {

// `contentType` is the answer's Content-Type header ("text/html; charset=utf-8"), may be empty.
QString read(const QByteArray& body, const QByteArray& contentType = {});

// The title of a page already decoded by decode(): read() without decoding again.
QString fromText(const QString& page);

// The page's text decoded for display, in the HTML standard's order: the encoding of a byte
// order mark, else the charset of the header, else the one the page declares (but never UTF-16
// or UTF-32 from a declaration that could be read byte by byte), else UTF-8 when the bytes are
// valid UTF-8, else Latin-1. Bytes that make no character become U+FFFD, also a cut code unit
// at the end of a UTF-16 or UTF-32 page, so a page of any bytes never decodes to nothing but
// for a byte order mark alone.
QString decode(const QByteArray& body, const QByteArray& contentType = {});

} // namespace PageTitle
