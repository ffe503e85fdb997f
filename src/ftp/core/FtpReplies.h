#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <vector>

// One reply of an FTP server: its three-digit code and its text without the code, the lines of
// a multi-line reply joined with "\n".
struct FtpReply {
    int code = 0;
    QByteArray text;
};

// Reads the replies out of what the server sends on the control connection, fed in pieces of
// any size (the session feeds it the lines libcurl hands over). Lines end at LF, with or
// without a CR before it. A reply is "ddd text", or "ddd-text" followed by lines up to the one
// that starts with the same code and a space (RFC 959); lines in between keep their text, and
// a line that repeats the code with "-" loses the code like the first. A line without a code
// between replies is noise and dropped: taken for the start of a reply it would swallow the
// real reply that follows.
//
// A server that never ends its reply or sends endless lines cannot make the reader grow without
// bound: a reply's text keeps its first kMaxText bytes and a line its first kMaxLine.
class FtpReplyReader {
public:
    static constexpr qsizetype kMaxText = 64 * 1024;
    static constexpr qsizetype kMaxLine = 8 * 1024;

    void feed(QByteArrayView bytes);
    // Forgets the replies read so far and any reply or line half read: a new request.
    void clear();

    // The complete replies since the last clear, in the order they came.
    const std::vector<FtpReply>& replies() const { return m_replies; }

private:
    void takeLine(QByteArrayView line);
    void append(QByteArrayView text);

    QByteArray m_line; // a line whose LF has not come yet
    FtpReply m_open;
    bool m_replyOpen = false;
    std::vector<FtpReply> m_replies;
};
