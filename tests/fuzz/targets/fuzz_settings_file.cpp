// The settings file reader against arbitrary bytes as ip.dat: every record reads without a
// fault, reading changes nothing on disk, a value read can be stored again, and storing one
// record leaves every other record, and every byte outside the record, as it was.

#include "FuzzCheck.h"

#include "settings/SettingsFile.h"
#include "settings/WindowsText.h"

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
    const QByteArray original(reinterpret_cast<const char*>(data), qsizetype(size));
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
    for (int record = 1; record <= 8; ++record)
        FUZZ_CHECK(SettingsFile::fitsRecord(before.texts[record]));
    FUZZ_CHECK(before.texts[0].isEmpty() && before.texts[10].isEmpty());
    FUZZ_CHECK(before.integers[0] == 0 && before.integers[10] == 0);

    // Storing one record, chosen by the input, with a value that is read back unchanged.
    const int record = int(size % 9) + 1;
    const QString value = size % 2 ? QStringLiteral("caf\u00e9 42") : QString();
    const qint16 number = qint16(size * 7919);
    {
        SettingsFile file(path);
        FUZZ_CHECK(file.Open());
        if (record == 9)
            file.WriteInteger(record, number);
        else
            FUZZ_CHECK(file.WriteText(record, value));
        FUZZ_CHECK(file.Close());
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
    const qsizetype valueBytes = record == 9 ? 2 : 2 + WindowsText::encode(value)->size();
    FUZZ_CHECK(after.size() <= std::max<qsizetype>(original.size(), recordStart + valueBytes));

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
