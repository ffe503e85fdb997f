// The skin readme's line splitter and decoder against arbitrary bytes: lines end only at a
// carriage return (with or without a line feed after it), the shown text never starts or ends
// with a line break, and no character of the file is lost or invented on the way.

#include "FuzzCheck.h"

#include "skins/core/ReadmeText.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <memory>

namespace {
std::unique_ptr<QTemporaryDir> g_dir;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_dir = std::make_unique<QTemporaryDir>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString text = ReadmeText::decode(bytes);
    // Every byte becomes at least one character: nothing of the file is dropped (but a UTF-8
    // byte order mark, which is no text).
    if (!bytes.startsWith("\xEF\xBB\xBF"))
        FUZZ_CHECK(bytes.isEmpty() == text.isEmpty());

    const QStringList lines = ReadmeText::lines(text);
    qsizetype characters = 0;
    for (const QString& line : lines) {
        FUZZ_CHECK(!line.contains(QLatin1Char('\r')));
        characters += line.size();
    }
    // The lines hold every character but the line ends (CR, and an LF right after a CR).
    const qsizetype crs = text.count(QLatin1Char('\r'));
    const qsizetype crlfs = text.count(QLatin1String("\r\n"));
    FUZZ_CHECK(characters == text.size() - crs - crlfs);
    FUZZ_CHECK(lines.size() == crs + (text.endsWith(QLatin1Char('\r')) || text.endsWith(QLatin1String("\r\n")) ? 0 : 1)
               || text.isEmpty());

    const QString shown = ReadmeText::joined(lines);
    FUZZ_CHECK(!shown.startsWith(QLatin1String("\r\n")));
    // The first shown line is the first line that is not empty.
    QString firstText;
    for (const QString& line : lines) {
        if (!line.isEmpty()) {
            firstText = line;
            break;
        }
    }
    FUZZ_CHECK(shown.startsWith(firstText));

    // From a file: the same text, as long as the file is within the readme limit.
    const QString path = g_dir->filePath(QStringLiteral("Readme.txt"));
    {
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        FUZZ_CHECK(file.write(bytes) == bytes.size());
    }
    FUZZ_CHECK(ReadmeText::fromFile(path) == shown);
    return 0;
}
