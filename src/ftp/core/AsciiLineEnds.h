#pragma once

#include <QtGlobal>

// The line ends of an ASCII upload. In ASCII mode libcurl puts a CR before every LF it sends,
// so the file goes to it with LF line ends: every CR LF of the file becomes LF, and any other
// byte (a CR on its own too) goes as it is. The file arrives in pieces of any size; a CR that
// ends a piece is held back until the next piece (or the end of the file) shows whether an LF
// follows it. The pieces are turned in place, in the buffer libcurl gives to fill.
class AsciiLineEnds {
public:
    // buffer[1] to buffer[length] hold the next piece of the file, and buffer[0] is free for a
    // CR held back from the piece before. Writes the piece with its line ends turned from
    // buffer[0] on and returns how many bytes that makes: at most length + 1, and 0 when the
    // piece was a CR now held back.
    qsizetype turn(char* buffer, qsizetype length);
    // The end of the file: a CR still held back goes as it is (no LF followed it). Writes it to
    // buffer[0] and returns 1, or returns 0.
    qsizetype finish(char* buffer);

private:
    bool m_heldCr = false;
};
