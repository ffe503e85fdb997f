#pragma once

#include <QByteArray>
#include <QString>

// The settings file ip.dat: fixed 128-byte records, numbered from 1, each holding one value
// at its start. A text record is a 16-bit little-endian length n (0..126) followed by n bytes
// of Windows-1252 text; the integer record is a 16-bit little-endian value. A writer touches
// only its own records, so records written by other windows survive; writing never shortens
// the file, and a record written past the end zero-fills the gap.
//
// The file is opened, used and closed inside one handler. Writes are gathered and land at
// Close as a whole new file (written beside it, then renamed over it), so a failure never
// leaves a half-written file where a good one stood.
class SettingsFile {
public:
    static constexpr int kRecordSize = 128;
    static constexpr int kMaxTextBytes = kRecordSize - 2;

    explicit SettingsFile(QString path);
    ~SettingsFile();

    // Reads the file, creating an empty one when none exists. False when it cannot be read
    // or created, or is not a regular file (a pipe or a device in its place is never waited
    // on); errorString() says why, reads then give empty values and Close writes nothing.
    bool Open();
    QString ReadText(int record) const;
    qint16 ReadInteger(int record) const;
    // False when the text does not fit a record or has characters Windows-1252 lacks.
    bool WriteText(int record, const QString& text);
    void WriteInteger(int record, qint16 value);
    // Writes what was changed. False when that failed; the old file is then untouched.
    bool Close();

    QString errorString() const { return m_error; }
    QString path() const { return m_path; }

    // Whether a text can be stored in a record (at most 126 bytes of Windows-1252), so a
    // window can check every value before it stores any.
    static bool fitsRecord(const QString& text);

private:
    void writeAt(qint64 offset, const QByteArray& bytes);
    void keepCutRecordMeaning();

    QString m_path;
    QString m_error;
    // Records 1 to 9 are all the program uses; the rest of a (possibly huge) file is copied
    // through untouched when the file is rewritten.
    QByteArray m_head;
    qint64 m_fileSize = 0;
    bool m_open = false;
    bool m_dirty = false;
};
