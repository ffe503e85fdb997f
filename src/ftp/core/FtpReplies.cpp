/*
 * Cuts the control connection's byte stream into finished replies. feed gathers bytes up to an LF
 * and hands the line to takeLine, which opens, extends or closes the one open reply. Half a line
 * and an open reply both last between calls, until clear.
 */
#include "ftp/core/FtpReplies.h"

#include <algorithm>

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

void FtpReplyReader::feed(QByteArrayView bytes)
{
    while (!bytes.isEmpty()) {
        const qsizetype end = bytes.indexOf('\n');
        const QByteArrayView piece = end < 0 ? bytes : bytes.first(end);
        // An overlong line keeps its start; its end is still looked for.
        const qsizetype room = kMaxLine - m_line.size();
        m_line.append(piece.first(std::clamp<qsizetype>(room, 0, piece.size())));
        if (end < 0)
            return;
        takeLine(m_line);
        m_line.clear();
        bytes = bytes.sliced(end + 1);
    }
}

void FtpReplyReader::clear()
{
    // m_open may keep old text: takeLine replaces it before using it again.
    m_line.clear();
    m_replyOpen = false;
    m_replies.clear();
}

void FtpReplyReader::takeLine(QByteArrayView line)
{
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    const bool coded = line.size() >= 3 && isDigit(line[0]) && isDigit(line[1]) && isDigit(line[2])
        && (line.size() == 3 || line[3] == ' ' || line[3] == '-');
    const int code = coded ? (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0') : 0;
    if (!m_replyOpen) {
        if (!coded)
            return;
        m_open = FtpReply{code, {}};
        m_replyOpen = true;
    }
    // Also true for the line that opened the reply, so "226 Done" opens and closes it in one pass.
    const bool ownCode = coded && code == m_open.code;
    if (!m_open.text.isEmpty())
        append("\n");
    // A bare "226" has no fourth character to cut.
    append(ownCode ? line.sliced(std::min<qsizetype>(4, line.size())) : line.trimmed());
    if (ownCode && (line.size() == 3 || line[3] == ' ')) {
        m_replies.push_back(m_open);
        m_replyOpen = false;
    }
}

void FtpReplyReader::append(QByteArrayView text)
{
    // The joining "\n" counts towards the limit too.
    const qsizetype room = kMaxText - m_open.text.size();
    if (room > 0)
        m_open.text.append(text.first(std::min(room, text.size())));
}
