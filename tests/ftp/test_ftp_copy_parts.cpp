#include "ftp/core/AsciiLineEnds.h"
#include "ftp/core/WriteGather.h"

#include <QFile>
#include <QList>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>

// The two pieces of a copy that touch its bytes: an ASCII upload's line ends (CR LF becomes LF,
// however the file is cut into pieces), and a download's writes gathered into large ones, with
// a full disk told apart from another failed write.
namespace {

// The file's bytes through the filter, read in pieces of `size` as the upload reads them.
QByteArray turned(const QByteArray& file, qsizetype size)
{
    AsciiLineEnds lineEnds;
    QByteArray sent;
    QByteArray buffer(size + 1, '\0');
    for (qsizetype at = 0; at < file.size(); at += size) {
        const QByteArray piece = file.mid(at, size);
        std::memcpy(buffer.data() + 1, piece.constData(), size_t(piece.size()));
        const qsizetype out = lineEnds.turn(buffer.data(), piece.size());
        sent.append(buffer.constData(), out);
    }
    const qsizetype out = lineEnds.finish(buffer.data());
    sent.append(buffer.constData(), out);
    return sent;
}

// A file that notes the size of every write it is given.
class CountingFile : public QFile {
public:
    using QFile::QFile;
    QList<qint64> writes;

protected:
    qint64 writeData(const char* data, qint64 length) override
    {
        writes.append(length);
        return QFile::writeData(data, length);
    }
};

} // namespace

class TestFtpCopyParts : public QObject {
    Q_OBJECT

private slots:
    void asciiLineEnds_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("CRLF lines") << QByteArray("one\r\ntwo\r\n") << QByteArray("one\ntwo\n");
        QTest::newRow("LF lines kept") << QByteArray("one\ntwo\n") << QByteArray("one\ntwo\n");
        QTest::newRow("mixed") << QByteArray("one\ntwo\r\nthree\rstill three\n") << QByteArray("one\ntwo\nthree\rstill three\n");
        QTest::newRow("lone CR at the end") << QByteArray("last\r") << QByteArray("last\r");
        QTest::newRow("CR CR LF") << QByteArray("a\r\r\nb") << QByteArray("a\r\nb");
        QTest::newRow("CR only") << QByteArray("\r") << QByteArray("\r");
        QTest::newRow("CRs only") << QByteArray("\r\r\r") << QByteArray("\r\r\r");
        QTest::newRow("LF CR") << QByteArray("a\n\rb") << QByteArray("a\n\rb");
        QTest::newRow("no line end") << QByteArray("just text") << QByteArray("just text");
        QTest::newRow("empty") << QByteArray() << QByteArray();
        QTest::newRow("NUL and high bytes") << QByteArray("\0\xff\r\n\x80", 5) << QByteArray("\0\xff\n\x80", 4);
        QTest::newRow("many CRLF") << QByteArray("\r\n").repeated(1000) + "end" << QByteArray("\n").repeated(1000) + "end";
    }
    void asciiLineEnds()
    {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, sent);
        // Every cut: a CR and its LF in different pieces, pieces of one byte, the whole file.
        for (qsizetype size : {1, 2, 3, 4, 7, 16, 4096})
            QCOMPARE(turned(file, size), sent);
    }

    void gatheredIntoLargeWrites()
    {
        QTemporaryDir dir;
        CountingFile file(dir.filePath(QStringLiteral("download")));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        WriteGather gather;
        gather.begin(&file);
        QByteArray expected;
        // libcurl's pieces: 16 KiB at most, 3 MiB and a bit in all.
        for (int i = 0; i < 200; ++i) {
            const QByteArray piece(16 * 1024 - (i % 3), char('a' + i % 26));
            QVERIFY(gather.add(piece.constData(), piece.size()));
            expected += piece;
        }
        // A piece larger than the buffer goes straight through.
        const QByteArray huge(3 * 1024 * 1024, 'Z');
        QVERIFY(gather.add(huge.constData(), huge.size()));
        expected += huge;
        QVERIFY(gather.add("tail", 4));
        expected += "tail";
        QVERIFY(gather.flush());
        file.close();

        QFile written(file.fileName());
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), expected);
        // Each write as large as the gathered pieces fill a mebibyte, the large piece whole.
        QCOMPARE(file.writes.size(), 6);
        for (int i = 0; i < 3; ++i)
            QVERIFY2(file.writes[i] > 1024 * 1024 - 16 * 1024 && file.writes[i] <= 1024 * 1024,
                     qPrintable(QString::number(file.writes[i])));
        QCOMPARE(file.writes[4], qint64(huge.size()));
        QCOMPARE(file.writes[5], qint64(4));
        QCOMPARE(gather.error(), 0u);
    }

    void failedWrites_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<quint32>("error");
        QTest::addColumn<QString>("problem");
        QTest::newRow("full disk") << "/dev/full" << 112u << "No space left on device";
    }
    void failedWrites()
    {
        QFETCH(QString, target);
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        WriteGather gather;
        gather.begin(&file);
        const QByteArray piece(16 * 1024, 'x');
        // Gathered: the write, and its failure, come only when the buffer is full or flushed.
        QVERIFY(gather.add(piece.constData(), piece.size()));
        QVERIFY(!gather.flush());
        QTEST(gather.error(), "error");
        QTEST(gather.problem(), "problem");
        // The next download starts clean.
        QTemporaryDir dir;
        QFile good(dir.filePath(QStringLiteral("good")));
        QVERIFY(good.open(QIODevice::WriteOnly));
        gather.begin(&good);
        QVERIFY(gather.add(piece.constData(), piece.size()));
        QVERIFY(gather.flush());
        QCOMPARE(gather.error(), 0u);
        QVERIFY(gather.problem().isEmpty());
    }

    void writeFaultOfAClosedFile()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("read-only")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY(file.open(QIODevice::ReadOnly)); // a file that takes no write
        WriteGather gather;
        gather.begin(&file);
        QVERIFY(gather.add("abc", 3));
        QVERIFY(!gather.flush());
        QCOMPARE(gather.error(), 29u);
        QVERIFY(!gather.problem().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestFtpCopyParts)
#include "test_ftp_copy_parts.moc"
