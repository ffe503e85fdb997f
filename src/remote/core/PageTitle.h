#pragma once

#include <QByteArray>
#include <QString>

// Reads the title of an HTML page the way the toolkit's HTML reader does (entities decoded,
// the text otherwise as written), from the page's bytes and the charset its answer named.
// Only the document's head is read, so the title of a page of several megabytes costs no more
// than that of a small one. The one change to the reader's text: a NUL character, which no
// HTML document can carry, becomes U+FFFD as the HTML standard's own parser does. That keeps
// texts holding NUL free for the browser control's own non-page states.
namespace PageTitle {

// `contentType` is the answer's Content-Type header ("text/html; charset=utf-8"), may be empty.
QString read(const QByteArray& body, const QByteArray& contentType = {});

// The page's text decoded for display: the charset of the header, else the one the page
// declares, else UTF-8 when the bytes are valid UTF-8, else Latin-1.
QString decode(const QByteArray& body, const QByteArray& contentType = {});

} // namespace PageTitle
