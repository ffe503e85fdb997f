/*
 * Compacts each piece in place, with m_heldCr carrying a final CR over to the next turn or finish.
 */
#include "ftp/core/AsciiLineEnds.h"

qsizetype AsciiLineEnds::turn(char* buffer, qsizetype length)
{
    qsizetype in = 1;
    const qsizetype end = length + 1;
    if (m_heldCr) {
        buffer[0] = '\r';
        in = 0;
        m_heldCr = false;
    }
    qsizetype out = 0;
    // out never passes in, so no unread byte is overwritten: A CR LF B returns 3.
    for (; in < end; ++in) {
        const char c = buffer[in];
        if (c == '\r') {
            if (in + 1 == end) {
                m_heldCr = true; // cannot tell yet whether an LF follows
                break;
            }
            if (buffer[in + 1] == '\n')
                continue;
        }
        buffer[out++] = c;
    }
    return out;
}

qsizetype AsciiLineEnds::finish(char* buffer)
{
    if (!m_heldCr)
        return 0;
    m_heldCr = false;
    buffer[0] = '\r';
    return 1;
}
