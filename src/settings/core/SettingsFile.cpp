#include "settings/core/SettingsFile.h"

#include "settings/core/SettingsRecord.h"
#include "settings/core/WindowsText.h"
#include "platform/core/RegularFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>

namespace {

constexpr int kUsedRecords = 9;
constexpr qint64 kHeadSize = qint64(kUsedRecords) * SettingsFile::kRecordSize;

qint64 recordOffset(int record)
{
    return qint64(record - 1) * SettingsFile::kRecordSize;
}

bool validRecord(int record)
{
    return record >= 1 && record <= kUsedRecords;
}

} // namespace

SettingsFile::SettingsFile(QString path)
    : m_path(std::move(path))
{
}

SettingsFile::~SettingsFile()
{
    if (m_open)
        Close();
}

bool SettingsFile::Open()
{
    m_head.clear();
    m_fileSize = 0;
    m_dirty = false;
    m_error.clear();
    if (!QFileInfo::exists(m_path) && !QFileInfo(m_path).isSymLink()) {
        // Only ever a new file: opening for writing whatever appeared there meanwhile (a pipe)
        // could wait for ever.
        QFile created(m_path);
        if (!created.open(QIODevice::WriteOnly | QIODevice::NewOnly) && !QFileInfo::exists(m_path)) {
            m_error = created.errorString();
            return false;
        }
    }
    // A pipe, a device or a folder standing in the file's place is refused without waiting on
    // it; it is left as it is and the window reports it when it stores.
    QFile file;
    if (!RegularFile::open(file, m_path, &m_error))
        return false;
    m_fileSize = file.size();
    m_head = file.read(kHeadSize);
    m_open = true;
    return true;
}

QString SettingsFile::ReadText(int record) const
{
    if (!validRecord(record))
        return {};
    const qint64 offset = recordOffset(record);
    if (offset + 2 > m_head.size())
        return {};
    const qint16 length = qFromLittleEndian<qint16>(m_head.constData() + offset);
    if (length < 0 || length > kMaxTextBytes)
        return {};
    return WindowsText::decode(m_head.mid(offset + 2, length));
}

qint16 SettingsFile::ReadInteger(int record) const
{
    if (!validRecord(record))
        return 0;
    const qint64 offset = recordOffset(record);
    if (offset + 2 > m_head.size())
        return 0;
    return qFromLittleEndian<qint16>(m_head.constData() + offset);
}

bool SettingsFile::fitsRecord(const QString& text)
{
    const auto bytes = WindowsText::encode(text);
    return bytes && bytes->size() <= kMaxTextBytes;
}

bool SettingsFile::WriteText(int record, const QString& text)
{
    const auto bytes = WindowsText::encode(text);
    if (!validRecord(record) || !bytes || bytes->size() > kMaxTextBytes)
        return false;
    QByteArray value(2, '\0');
    qToLittleEndian<qint16>(qint16(bytes->size()), value.data());
    value += *bytes;
    // The rest of the record means nothing, but it may hold an older, longer value (a
    // clear-text password from an earlier version): blank it as far as the file reaches,
    // without making the file longer.
    const qint64 recordEnd = recordOffset(record) + kRecordSize;
    const qint64 fileEnd = std::max<qint64>(m_head.size(), recordOffset(record) + value.size());
    value.append(QByteArray(std::min(recordEnd, fileEnd) - recordOffset(record) - value.size(), '\0'));
    writeAt(recordOffset(record), value);
    return true;
}

void SettingsFile::WriteInteger(int record, qint16 value)
{
    if (!validRecord(record))
        return;
    QByteArray bytes(2, '\0');
    qToLittleEndian<qint16>(value, bytes.data());
    writeAt(recordOffset(record), bytes);
}

void SettingsFile::keepCutRecordMeaning()
{
    // A file that ends inside a record: the zeros that now follow must not give that record a
    // value it did not have (a length field completed by a zero byte, a cut text padded with
    // NULs), so its length field is made to say what the record read as.
    const qint64 size = m_head.size();
    const qint64 start = size / kRecordSize * kRecordSize;
    if (size == start)
        return;
    if (size - start < 2) {
        m_head[start] = '\0';
        return;
    }
    if (start / kRecordSize + 1 == SettingsRecords::WindowsVersion)
        return; // an integer, complete with its two bytes
    const qint16 length = qFromLittleEndian<qint16>(m_head.constData() + start);
    if (length >= 0 && length <= kMaxTextBytes && 2 + length > size - start)
        qToLittleEndian<qint16>(qint16(size - start - 2), m_head.data() + start);
}

void SettingsFile::writeAt(qint64 offset, const QByteArray& bytes)
{
    const qint64 end = offset + bytes.size();
    // Bytes of the old file that lie inside the head but were not read (a short file) stay
    // zero, as a record written past the end zero-fills the gap.
    if (m_head.size() < end) {
        keepCutRecordMeaning();
        m_head.append(QByteArray(end - m_head.size(), '\0'));
    }
    std::copy(bytes.cbegin(), bytes.cend(), m_head.begin() + offset);
    m_dirty = true;
}

bool SettingsFile::Close()
{
    if (!m_open)
        return m_error.isEmpty();
    m_open = false;
    if (!m_dirty)
        return true;
    m_dirty = false;

    QSaveFile out(m_path);
    if (!out.open(QIODevice::WriteOnly)) {
        m_error = out.errorString();
        return false;
    }
    out.write(m_head);
    if (m_fileSize > m_head.size()) {
        // The file read at Open may have been replaced since: whatever stands there now is
        // copied only when it is a regular file, never waited on.
        QFile in;
        if (!RegularFile::open(in, m_path, &m_error) || !in.seek(m_head.size())) {
            if (m_error.isEmpty())
                m_error = in.errorString();
            out.cancelWriting();
            return false;
        }
        QByteArray chunk;
        while (!(chunk = in.read(1 << 20)).isEmpty()) {
            if (out.write(chunk) != chunk.size())
                break;
        }
    }
    if (!out.commit()) {
        m_error = out.errorString();
        return false;
    }
    return true;
}
