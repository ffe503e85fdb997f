// The line ends of an ASCII upload against arbitrary files cut into arbitrary pieces: no fault,
// and what goes to libcurl is the file with every CR LF turned into LF and nothing else
// changed, however the pieces fall (a CR and its LF in different pieces too).
//
// Input: the first byte chooses the size of the pieces (1 to 256), the rest is the file.

#include "FuzzCheck.h"

#include "ftp/core/AsciiLineEnds.h"

#include <QByteArray>

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const qsizetype pieceSize = qsizetype(data[0]) + 1;
    const QByteArray file(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));

    AsciiLineEnds lineEnds;
    QByteArray sent;
    QByteArray buffer(pieceSize + 1, '\0');
    for (qsizetype at = 0; at < file.size(); at += pieceSize) {
        const qsizetype length = std::min(pieceSize, file.size() - at);
        std::memcpy(buffer.data() + 1, file.constData() + at, size_t(length));
        const qsizetype out = lineEnds.turn(buffer.data(), length);
        FUZZ_CHECK(out >= 0 && out <= length + 1);
        sent.append(buffer.constData(), out);
    }
    const qsizetype out = lineEnds.finish(buffer.data());
    FUZZ_CHECK(out == 0 || out == 1);
    sent.append(buffer.constData(), out);

    QByteArray expected = file;
    expected.replace("\r\n", "\n");
    FUZZ_CHECK(sent == expected);
    return 0;
}
