// The settings file byte for byte: what each window writes, what it leaves alone, and how
// short, odd or hostile files read.
#include "settings/core/ConsoleSettings.h"
#include "settings/core/SettingsFile.h"
#include "settings/core/SettingsRecord.h"
#include "support/PipeInTheWay.h"
#include "support/ProgramFolder.h"
#include "support/CoreTestMain.h"

#include <QFile>
#include <QtEndian>

#include <optional>

namespace {

// Records are 128 bytes long and numbered from 1, so record n starts at (n - 1) * 128 and record 7
// at 768. The first two bytes there are the length field. If the file ends earlier, mid returns
// fewer bytes, so a comparison with two zero bytes also proves that the file reaches that far.
QByteArray lengthField(const QByteArray& bytes, int number)
{
    return bytes.mid((number - 1) * 128, 2);
}

// Builds only the used part of a record, a 16-bit little-endian length followed by the text,
// without padding to 128 bytes: "192" becomes 03 00 and then the three digits. The text must
// already be in the file's one-byte encoding, because the length is a count of bytes.
QByteArray textRecord(const QByteArray& text)
{
    QByteArray r(2, '\0');
    qToLittleEndian<qint16>(qint16(text.size()), r.data());
    return r + text;
}

// A settings file holding `texts` as text records 1, 2, ... (an empty text as a zero length).
QByteArray fileOfTexts(const QList<QByteArray>& texts)
{
    // leftJustified pads a record to 128 bytes but does not cut a longer one, so a text of more
    // than 126 bytes would shift the records after it.
    QByteArray bytes;
    for (const QByteArray& text : texts)
        bytes += textRecord(text).leftJustified(128, '\0');
    return bytes;
}

} // namespace

// A test that touches a file makes its own ProgramFolder, so no test sees what another one stored.
// The write tests compare raw bytes and do not just read back through SettingsFile, since a
// mistake shared by its reader and its writer would cancel out.
class TestSettingsFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void firstSaveIntoEmptyFile()
    {
        ProgramFolder folder;
        SettingsFile file(folder.settingsFile());
        QVERIFY(file.Open());
        file.WriteText(1, QStringLiteral("192"));
        file.WriteText(2, QStringLiteral("168"));
        file.WriteText(3, QStringLiteral("0"));
        file.WriteText(4, QStringLiteral("10"));
        file.WriteText(5, QStringLiteral("xbox"));
        file.WriteText(6, QString());
        // Record 9 holds a bare 16-bit number where a text record has its length. It takes bytes
        // 1024 and 1025, which leaves a gap over records 7 and 8.
        file.WriteInteger(9, 1);
        QVERIFY(file.Close());

        const QByteArray bytes = folder.settingsBytes();
        // The literal is split because a hex escape swallows every hex digit after it, so the
        // digits of "192" would become part of the escape. The explicit size 5 is needed because
        // the data holds a zero byte.
        QCOMPARE(bytes.left(5), QByteArray("\x03\x00" "192", 5));
        QCOMPARE(bytes.mid(128, 5), QByteArray("\x03\x00" "168", 5));
        QCOMPARE(bytes.mid(256, 3), QByteArray("\x01\x00" "0", 3));
        QCOMPARE(bytes.mid(384, 4), QByteArray("\x02\x00" "10", 4));
        QCOMPARE(bytes.mid(512, 6), QByteArray("\x04\x00" "xbox", 6));
        QCOMPARE(bytes.mid(640, 2), QByteArray("\x00\x00", 2));
        QCOMPARE(bytes.mid(1024, 2), QByteArray("\x01\x00", 2));
        // The last record is not padded: 8 * 128 + 2 = 1026, not 9 * 128 = 1152.
        QCOMPARE(bytes.size(), 1026);
        // Records 7 and 8 were never written: their bytes are zero and read as empty.
        QCOMPARE(lengthField(bytes, 7), QByteArray(2, '\0'));
        QCOMPARE(lengthField(bytes, 8), QByteArray(2, '\0'));

        // A second object, opened after the first was closed, can take these values only from the
        // disk.
        SettingsFile again(folder.settingsFile());
        QVERIFY(again.Open());
        QCOMPARE(again.ReadText(1), QStringLiteral("192"));
        QCOMPARE(again.ReadText(5), QStringLiteral("xbox"));
        // QString compares a null and an empty string as equal, so either result passes here and
        // in the other checks against QString().
        QCOMPARE(again.ReadText(7), QString());
        QCOMPARE(again.ReadInteger(9), qint16(1));
    }

    void writersLeaveOtherRecordsAlone()
    {
        ProgramFolder folder;
        QByteArray original(9 * 128, '\0');
        const QByteArray values[] = {"1", "2", "3", "4", "user", "", "Ice", "Red"};
        // Records count from 1 and the array from 0. Each replacement covers exactly the bytes it
        // inserts (6 for "user"), so the buffer stays 1152 bytes long and the records stay
        // aligned.
        for (int r = 1; r <= 8; ++r)
            original.replace((r - 1) * 128, 2 + values[r - 1].size(), textRecord(values[r - 1]));
        original.replace(8 * 128, 2, QByteArray("\x01\x00", 2));
        // Garbage after each value carries no meaning but must survive untouched.
        original[127] = 'Z';
        // Byte 996 lies in record 8, well past the end of "Red", just as byte 127 is the last of
        // record 1. A writer that rebuilt the neighbouring records from their values would lose
        // both letters.
        original[7 * 128 + 100] = 'Q';
        folder.writeSettingsBytes(original);

        {
            SettingsFile file(folder.settingsFile());
            QVERIFY(file.Open());
            QVERIFY(file.WriteText(7, QStringLiteral("RV5")));
            QVERIFY(file.Close());
        }
        QByteArray expected = original;
        // Record 7 starts at byte 768. "Ice" and "RV5" both take 5 bytes with their length, so the
        // swap keeps the size, and the rest of the record was zero already.
        expected.replace(6 * 128, 5, textRecord("RV5"));
        QCOMPARE(folder.settingsBytes(), expected);
    }

    // Each row gives a raw file, a record number and what both readers make of that same record.
    // The integer is the first two bytes as a signed little-endian number, so for a text record it
    // equals the length field.
    void reads_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("record");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("integer");

        QTest::newRow("missing record past a short file") << textRecord("192") << 2 << QString() << 0;
        // 129 bytes are record 1 and a single byte of record 2. Half a length field counts as
        // nothing, so the integer is 0 and not 5.
        QTest::newRow("file ends inside the length field") << QByteArray(129, '\x05') << 2 << QString() << 5 - 5;
        // Read as text, this record announces one byte, but the file ends right after the length,
        // so the text is empty while the integer is 1.
        QTest::newRow("1026-byte file holding 01 00 in record 9")
            << (QByteArray(1024, '\0') + QByteArray("\x01\x00", 2)) << 9 << QString() << 1;
        // The upper limit: 2 length bytes and 126 text bytes fill the 128 exactly. The zeros
        // behind it show that reading stops at the length and not at the end of the file.
        QTest::newRow("126-byte text fits exactly")
            << (textRecord(QByteArray(126, 'a')) + QByteArray(1000, '\0')) << 1 << QString(126, QLatin1Char('a')) << 126;
        QTest::newRow("negative length reads empty") << QByteArray("\xff\xff" "abc", 5) << 1 << QString() << -1;
        // The bytes ff 7f are 0x7FFF, or 32767. The text is dropped as a whole and not cut to 126
        // bytes, while the integer reader still returns the number as it stands.
        QTest::newRow("length above 126 reads empty") << QByteArray("\xff\x7f" "abc", 5) << 1 << QString() << 32767;
        // In Windows-1252 the byte 0x80 is the euro sign and 0xE9 is é, so six bytes give six
        // characters. Read as UTF-8, neither byte would be valid.
        QTest::newRow("Windows-1252 bytes") << textRecord("\x80 caf\xe9") << 1 << QStringLiteral("€ café") << 6;
        QTest::newRow("leading space kept") << textRecord(" 192") << 1 << QStringLiteral(" 192") << 4;
        // The length promises five bytes and two are there: the text is what could be read, and
        // the integer still reports 5.
        QTest::newRow("text cut short by the end of the file") << QByteArray("\x05\x00" "ab", 4) << 1
                                                                << QStringLiteral("ab") << 5;
    }

    void reads()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, record);
        QFETCH(QString, text);
        QFETCH(int, integer);
        ProgramFolder folder;
        folder.writeSettingsBytes(bytes);
        SettingsFile file(folder.settingsFile());
        QVERIFY(file.Open());
        QCOMPARE(file.ReadText(record), text);
        // QCOMPARE needs the same type on both sides, hence the cast of the 16-bit result to the
        // int of the column.
        QCOMPARE(int(file.ReadInteger(record)), integer);
    }

    void missingFileIsCreatedEmpty()
    {
        ProgramFolder folder;
        QVERIFY(!QFile::exists(folder.settingsFile()));
        SettingsFile file(folder.settingsFile());
        QVERIFY(file.Open());
        QCOMPARE(file.ReadText(1), QString());
        QCOMPARE(file.ReadInteger(9), qint16(0));
        // The file is looked for only after Close, so the test does not settle whether Open or
        // Close creates it.
        QVERIFY(file.Close());
        QVERIFY(QFile::exists(folder.settingsFile()));
        QCOMPARE(folder.settingsBytes(), QByteArray());
    }

    void writingPastTheEndZeroFillsAndNeverShortens()
    {
        ProgramFolder folder;
        folder.writeSettingsBytes(textRecord("1"));
        {
            SettingsFile file(folder.settingsFile());
            QVERIFY(file.Open());
            file.WriteInteger(9, 1);
            QVERIFY(file.Close());
        }
        QByteArray bytes = folder.settingsBytes();
        QCOMPARE(bytes.size(), 1026);
        // The original file ends after byte 2 and record 9 starts at byte 1024, so the gap to be
        // filled with zeros is 1024 - 3 = 1021 bytes.
        QCOMPARE(bytes.mid(3, 1021), QByteArray(1021, '\0'));

        // A long file (records beyond 9 that the program never uses) keeps every byte.
        QByteArray longFile(5000, 'x');
        // 5000 is no multiple of 128: 39 whole records take 4992 bytes and 8 are left over, so the
        // file also ends in the middle of a record.
        longFile.replace(0, 3, textRecord("1"));
        folder.writeSettingsBytes(longFile);
        {
            SettingsFile file(folder.settingsFile());
            QVERIFY(file.Open());
            QVERIFY(file.WriteText(1, QStringLiteral("10")));
            QVERIFY(file.Close());
        }
        bytes = folder.settingsBytes();
        QCOMPARE(bytes.size(), 5000);
        QCOMPARE(bytes.left(4), textRecord("10"));
        QCOMPARE(bytes.mid(4, 124), QByteArray(124, '\0')); // the rest of the written record is blanked
        // Compares the 4872 bytes from record 2 to the end, including the incomplete record at the
        // tail.
        QCOMPARE(bytes.mid(128), longFile.mid(128));
    }

    void shorterValueBlanksTheOldOne()
    {
        ProgramFolder folder;
        QByteArray bytes(9 * 128, '\0');
        // The record takes 16 bytes here, 2 for the length and 14 for the text.
        bytes.replace(5 * 128, 2 + 14, textRecord("old-clear-text"));
        bytes[5 * 128 + 127] = 'K'; // the file goes on: the whole record is blanked
        folder.writeSettingsBytes(bytes + "tail");
        {
            SettingsFile file(folder.settingsFile());
            QVERIFY(file.Open());
            // A zero length alone would already make the record read as empty. The checks below
            // ask for more: the old text must be gone from the disk as well.
            QVERIFY(file.WriteText(6, QString()));
            QVERIFY(file.Close());
        }
        const QByteArray after = folder.settingsBytes();
        // Searches the whole file, so a copy of the old text left at any other offset would fail
        // too.
        QVERIFY(!after.contains("old-clear-text"));
        QCOMPARE(after.mid(5 * 128, 128), QByteArray(128, '\0'));
        QCOMPARE(after.size(), bytes.size() + 4);
        QVERIFY(after.endsWith("tail"));
    }

    void valuesThatCannotBeStoredAreRefused_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("fits");
        QTest::newRow("126 characters") << QString(126, QLatin1Char('x')) << true;
        QTest::newRow("127 characters") << QString(127, QLatin1Char('x')) << false;
        // The limit counts encoded bytes. é takes one byte in Windows-1252, so 126 of them fit,
        // although they would take 252 bytes in UTF-8.
        QTest::newRow("126 Windows-1252 characters") << QString(126, QChar(0xE9)) << true;
        // Two characters are far below the limit, so this row can only be refused for its
        // encoding.
        QTest::newRow("character outside Windows-1252") << QStringLiteral("日本") << false;
        QTest::newRow("empty") << QString() << true;
    }

    void valuesThatCannotBeStoredAreRefused()
    {
        QFETCH(QString, text);
        QFETCH(bool, fits);
        // fitsRecord and WriteText must give the same answer for each row, so that a caller can
        // ask first and rely on the write being accepted.
        QCOMPARE(SettingsFile::fitsRecord(text), fits);

        ProgramFolder folder;
        folder.writeSettingsBytes(textRecord("old"));
        SettingsFile file(folder.settingsFile());
        QVERIFY(file.Open());
        // After a refusal the file must still be the 5 bytes it was, not padded, blanked or cut.
        // Close still succeeds, because refusing a value is not a file error.
        QCOMPARE(file.WriteText(1, text), fits);
        QVERIFY(file.Close());
        if (!fits)
            QCOMPARE(folder.settingsBytes(), textRecord("old"));
    }

    void unusableFilesReportAndKeepWhatWasThere()
    {
        ProgramFolder folder;
        // A folder where the file should be: nothing can be read or written, and it says so.
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("ip.dat")));
        SettingsFile file(folder.settingsFile());
        QVERIFY(!file.Open());
        QVERIFY(!file.errorString().isEmpty());
        // Reading stays allowed after a failed Open and gives the empty value.
        QCOMPARE(file.ReadText(1), QString());
        // The failure may show in WriteText or in Close, and the test accepts either. Close is
        // called only if the write reported success.
        QVERIFY(!file.WriteText(1, QStringLiteral("1")) || !file.Close());
        QVERIFY(QFileInfo(folder.settingsFile()).isDir());
    }

    // A named pipe in the file's place, there from the start or put there between Open and
    // Close (when Close copies the rest of a long file): it is never read, never waited on and
    // never replaced. The pipe hands any reader a sound file, so a reading shows.
    void pipeInTheFilesPlaceIsNeitherReadNorReplaced_data()
    {
        QTest::addColumn<bool>("fromTheStart");
        QTest::newRow("there at Open") << true;
        QTest::newRow("put there before Close") << false;
    }

    void pipeInTheFilesPlaceIsNeitherReadNorReplaced()
    {
        QFETCH(bool, fromTheStart);
        ProgramFolder folder;
        // The first two records are well formed, so a reader that opened the pipe would get "10"
        // from record 1 and the check for an empty text would fail.
        QByteArray served = textRecord("10").leftJustified(128, '\0') + textRecord("0").leftJustified(128, '\0');
        served = served.leftJustified(2048, 'x');
        // The pipe has to come into being at one of two moments, before Open or after the write,
        // so it is held in an optional and made by emplace.
        std::optional<PipeInTheWay> pipe;
        if (fromTheStart)
            pipe.emplace(folder.settingsFile(), served);
        else
            folder.writeSettingsBytes(QByteArray(2048, '\0'));

        SettingsFile file(folder.settingsFile());
        // In the second case Open succeeds on a regular file of 2048 zeros. That is longer than
        // the 1152 bytes of nine records, so Close has a rest to copy.
        QCOMPARE(file.Open(), !fromTheStart);
        QCOMPARE(file.ReadText(1), QString());
        // The write is accepted even after a failed Open. In both cases the failure comes out in
        // Close.
        QVERIFY(file.WriteText(1, QStringLiteral("192")));
        if (!fromTheStart) {
            // The regular file has to go first, because the pipe takes the same path. Open has
            // already succeeded by now, so Close must look again at what stands there.
            QVERIFY(QFile::remove(folder.settingsFile()));
            pipe.emplace(folder.settingsFile(), served);
        }
        QVERIFY(pipe->made());
        QVERIFY(!file.Close());
        QCOMPARE(file.errorString(), QStringLiteral("it is not a regular file"));
        QVERIFY(pipe->stillThere());
    }

    void consoleAddressJoinsAsStored_data()
    {
        QTest::addColumn<QStringList>("octets");
        QTest::addColumn<QString>("address");
        QTest::newRow("plain") << QStringList{"192", "168", "0", "5"} << QStringLiteral("192.168.0.5");
        // The three dots are put in whatever the parts hold, so four empty parts give "..." and
        // not an empty address.
        QTest::newRow("all empty") << QStringList{"", "", "", ""} << QStringLiteral("...");
        QTest::newRow("leading space and letters kept")
            << QStringList{" 1", "ab", "0", "x"} << QStringLiteral(" 1.ab.0.x");
    }

    void consoleAddressJoinsAsStored()
    {
        QFETCH(QStringList, octets);
        QFETCH(QString, address);
        QCOMPARE(SettingsRecord::consoleAddress(octets[0], octets[1], octets[2], octets[3]), address);
    }

    // The one reader of the console's records that the main, log, FTP and configuration
    // windows share: records 1 to 4 as the address, 5 as the user name, 6 as the password an
    // earlier version left there.
    void consoleRecordsReadAsEveryWindowReadsThem_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("userName");
        QTest::addColumn<QString>("earlierPassword");
        QTest::newRow("saved by this version")
            << fileOfTexts({"192", "168", "0", "10", "xbox", ""}) << QStringLiteral("192.168.0.10")
            << QStringLiteral("xbox") << QString();
        QTest::newRow("password of an earlier version in record 6")
            << fileOfTexts({"10", "0", "0", "2", "admin", "old secret"}) << QStringLiteral("10.0.0.2")
            << QStringLiteral("admin") << QStringLiteral("old secret");
        QTest::newRow("no file yet") << QByteArray() << QStringLiteral("...") << QString() << QString();
        // The file is 256 bytes long, so records 3 and 4 read as empty and only their dots remain.
        QTest::newRow("cut after record 2")
            << fileOfTexts({"192", "168"}) << QStringLiteral("192.168..") << QString() << QString();
        QTest::newRow("parts as typed, not checked")
            << fileOfTexts({" 1", "ab", "", "999", "\xe9t\xe9"}) << QStringLiteral(" 1.ab..999")
            << QStringLiteral("\u00e9t\u00e9") << QString();
    }

    void consoleRecordsReadAsEveryWindowReadsThem()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, address);
        QFETCH(QString, userName);
        QFETCH(QString, earlierPassword);
        ProgramFolder folder;
        // An empty row means no file at all: a new ProgramFolder holds no settings file until one
        // is written.
        if (!bytes.isEmpty())
            folder.writeSettingsBytes(bytes);

        // The overload that takes a path runs before anything else opens the file, so in the "no
        // file yet" row it meets a file that is really absent.
        QCOMPARE(ConsoleSettings::readAddress(folder.settingsFile()).text(), address);
        SettingsFile file(folder.settingsFile());
        QVERIFY(file.Open());
        QCOMPARE(ConsoleSettings::readAddress(file).text(), address);
        // Needs the open file, but the checks on the result come after Close, so the Login must
        // hold its values by itself.
        const ConsoleSettings::Login login = ConsoleSettings::readLogin(file);
        QVERIFY(file.Close());
        QCOMPARE(login.UserName, userName);
        QCOMPARE(login.EarlierPassword, earlierPassword);
        // An empty record 6 is what sends the login to the credential store. In that case
        // password() is not called here, so the test does not depend on what the machine has
        // stored.
        QCOMPARE(login.passwordInStore(), earlierPassword.isEmpty());
        // A password left in record 6 is the one to log in with; the credential store is not asked.
        if (!earlierPassword.isEmpty())
            QCOMPARE(login.password(), earlierPassword);
        // Reading changes nothing on disk.
        QCOMPARE(folder.settingsBytes(), bytes);
    }
};

// The moc output is included below because the Q_OBJECT class is declared in a .cpp file; without
// it the class would lack its meta-object code and the program would not link.
VR_CORE_TEST_MAIN(TestSettingsFile)
#include "test_settings_file.moc"
