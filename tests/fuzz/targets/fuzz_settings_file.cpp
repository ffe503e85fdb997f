// The settings file reader and writer against arbitrary bytes as ip.dat and an arbitrary
// value stored into a record the input chooses: every record reads without a fault, reading
// changes nothing on disk, a value read can be stored again; a value that fits is stored and
// reads back as given, leaving every other record, and every byte outside its record, as it
// was; a value that does not fit (longer than 126 bytes, characters Windows-1252 lacks, a
// record the file does not have) is refused and the file stays byte for byte as it was.
//
// Input: byte 0 chooses the record (its value modulo 11: 0 and 10 lie outside the file's
// records, 9 is the integer record), byte 1 is the length n of the value, the next n bytes
// are the value as UTF-8 (the integer record takes its first two bytes, little-endian), and
// the rest is ip.dat. An input shorter than two bytes is all ip.dat, with record 1 emptied.

#include "FuzzCheck.h"

#include "settings/core/SettingsFile.h"
#include "settings/core/WindowsText.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <memory>

namespace {

std::unique_ptr<QTemporaryDir> g_dir;

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    FUZZ_CHECK(file.write(bytes) == bytes.size());
}

struct Values {
    QString texts[11];
    qint16 integers[11] = {};
};

Values readValues(const SettingsFile& file)
{
    Values values;
    for (int record = 0; record <= 10; ++record) {
        values.texts[record] = file.ReadText(record);
        values.integers[record] = file.ReadInteger(record);
    }
    return values;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_dir = std::make_unique<QTemporaryDir>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    int record = 1;
    QByteArray valueBytes;
    QByteArray original = input;
    if (input.size() >= 2) {
        record = quint8(input[0]) % 11;
        valueBytes = input.mid(2, quint8(input[1]));
        original = input.mid(2 + valueBytes.size());
    }
    const QString value = QString::fromUtf8(valueBytes);
    const qint16 number = valueBytes.size() >= 2
        ? qint16(quint8(valueBytes[0]) | quint8(valueBytes[1]) << 8) : qint16(valueBytes.size());
    // Whether the value can go into the record at all: text records are 1 to 8, and a text
    // must be at most 126 bytes of Windows-1252.
    const auto encoded = WindowsText::encode(value);
    const bool fits = encoded && encoded->size() <= SettingsFile::kMaxTextBytes;
    FUZZ_CHECK(SettingsFile::fitsRecord(value) == fits);
    const bool stored = record == 9 || (record >= 1 && record <= 8 && fits);
    const QString path = g_dir->filePath(QStringLiteral("ip.dat"));
    writeAll(path, original);

    // Reading alone.
    Values before;
    {
        SettingsFile file(path);
        FUZZ_CHECK(file.Open());
        before = readValues(file);
        FUZZ_CHECK(file.Close());
    }
    FUZZ_CHECK(readAll(path) == original);
    for (int r = 1; r <= 8; ++r)
        FUZZ_CHECK(SettingsFile::fitsRecord(before.texts[r]));
    FUZZ_CHECK(before.texts[0].isEmpty() && before.texts[10].isEmpty());
    FUZZ_CHECK(before.integers[0] == 0 && before.integers[10] == 0);

    // Storing the value the input chose into the record it chose.
    {
        SettingsFile file(path);
        FUZZ_CHECK(file.Open());
        if (record == 9)
            file.WriteInteger(record, number);
        else
            FUZZ_CHECK(file.WriteText(record, value) == stored);
        FUZZ_CHECK(file.Close());
    }
    if (!stored) {
        FUZZ_CHECK(readAll(path) == original);
        return 0;
    }
    const QByteArray after = readAll(path);
    FUZZ_CHECK(after.size() >= original.size());
    const qsizetype recordStart = qsizetype(record - 1) * SettingsFile::kRecordSize;
    const qsizetype recordEnd = recordStart + SettingsFile::kRecordSize;
    // The length field of a record the old file ended in may be set to what the record read
    // as; the value test below checks that.
    const qsizetype cutStart = original.size() % SettingsFile::kRecordSize == 0
        ? -1 : original.size() / SettingsFile::kRecordSize * SettingsFile::kRecordSize;
    for (qsizetype i = 0; i < after.size(); ++i) {
        const bool inRecord = i >= recordStart && i < recordEnd;
        const bool cutLength = after.size() > original.size() && (i == cutStart || i == cutStart + 1);
        if (inRecord || cutLength)
            continue;
        // Outside the record: the old byte, or a zero where the file had to grow.
        FUZZ_CHECK(after[i] == (i < original.size() ? original[i] : '\0'));
    }
    // The file grows no further than the record's value needs.
    const qsizetype storedBytes = record == 9 ? 2 : 2 + encoded->size();
    FUZZ_CHECK(after.size() <= std::max<qsizetype>(original.size(), recordStart + storedBytes));

    SettingsFile reread(path);
    FUZZ_CHECK(reread.Open());
    const Values now = readValues(reread);
    reread.Close();
    for (int r = 0; r <= 10; ++r) {
        if (r == record)
            continue;
        // Each record has one kind: text for 1 to 8, integer for 9.
        if (r != 9)
            FUZZ_CHECK(now.texts[r] == before.texts[r]);
        if (r == 9 || r == 0 || r == 10)
            FUZZ_CHECK(now.integers[r] == before.integers[r]);
    }
    if (record == 9)
        FUZZ_CHECK(now.integers[9] == number);
    else
        FUZZ_CHECK(now.texts[record] == value);
    return 0;
}
