#include "ftp/FtpErrors.h"
#include "ftp/FtpListing.h"
#include "ftp/FtpNames.h"

#include <QTest>

using FtpListing::Format;

namespace {
// A byte string that may hold NUL bytes, taken whole.
template <size_t N>
QByteArray bytes(const char (&text)[N])
{
    return QByteArray(text, N - 1);
}
} // namespace

Q_DECLARE_METATYPE(FtpListing::Format)

// What the tree gets from a server's listing line: whether the line is an entry at all, the
// name's exact bytes, and the attribute value the tree and the copy buttons decide by.
class TestFtpListing : public QObject {
    Q_OBJECT

private slots:
    void lineBecomesEntry_data();
    void lineBecomesEntry();
    void listingKeepsServerOrderAndSkipsGarbage();
    void listingFedInPiecesParsesTheSame_data();
    void listingFedInPiecesParsesTheSame();
    void namesSurviveTheRoundTrip_data();
    void namesSurviveTheRoundTrip();
    void controlBytesMakeANameUnsafe_data();
    void controlBytesMakeANameUnsafe();
    void errorOutTexts();
};

void TestFtpListing::lineBecomesEntry_data()
{
    QTest::addColumn<Format>("format");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("isEntry");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<quint32>("attributes");
    QTest::addColumn<bool>("unsafe");

    const auto list = [](const char* tag, const QByteArray& line, const QByteArray& name, quint32 attributes,
                         bool unsafe = false) {
        QTest::newRow(tag) << Format::List << line << true << name << attributes << unsafe;
    };
    const auto mlsd = [](const char* tag, const QByteArray& line, const QByteArray& name, quint32 attributes) {
        QTest::newRow(tag) << Format::Mlsd << line << true << name << attributes << false;
    };
    const auto skipped = [](const char* tag, Format format, const QByteArray& line) {
        QTest::newRow(tag) << format << line << false << QByteArray() << 0u << false;
    };

    list("unix file", "-rw-r--r--   1 xbox     xbox        65539 Dec 22 00:16 xboxdash.xbe", "xboxdash.xbe", 128);
    list("unix read-only file", "-r--r--r--   1 xbox     xbox           10 Dec 22 00:16 locked.txt", "locked.txt", 1);
    list("unix folder", "drwxr-xr-x   3 root     root         4096 Dec 22 00:16 Apps", "Apps", 16);
    list("unix folder without owner write", "dr-xr-xr-x   2 root     root         4096 Dec 22 00:16 ReadOnly",
         "ReadOnly", 17);
    list("unix name with spaces", "drwxr-xr-x   2 root     root         4096 Dec 22 00:16 Music Videos",
         "Music Videos", 16);
    list("unix name with leading space", "-rw-r--r--   1 a        b               1 Jan  1 12:00  lead", " lead", 128);
    list("unix year instead of time", "-rw-r--r--   1 xbox     xbox            5 Jan 01  2020 old.txt", "old.txt", 128);
    list("unix symbolic link", "lrwxrwxrwx   1 root     root            5 Dec 22 00:16 Latest -> Games", "Latest", 128);
    list("unix dot", "drwxr-xr-x   8 root     root         4096 Dec 22 00:16 .", ".", 16);
    list("unix dot dot", "drwxr-xr-x   5 root     root         4096 Dec 22 00:16 ..", "..", 16);
    list("unix numeric owner, no group", "drwxr-xr-x 1 1000 0 Jan 5 2021 Games", "Games", 16);
    list("unix acl marker", "drwxr-xr-x+  2 root     root         4096 Dec 22 00:16 Shared", "Shared", 16);
    list("unix name with arrow text in a file", "-rw-r--r--   1 a b 1 Jan  1 12:00 a -> b", "a -> b", 128);
    list("unix name not utf-8", "-rw-r--r--   1 a b 13 Dec 22 00:16 caf\xe9.txt", "caf\xe9.txt", 128);
    list("unix name with nul", bytes("-rw-r--r--   1 a b 5 Jan 01  2020 nul\0name.txt"),
         bytes("nul\0name.txt"), 128, true);
    list("unix name with tab", "-rw-r--r--   1 a b 5 Jan 01  2020 tab\tname", "tab\tname", 128, true);
    list("dos folder", "01-01-20  12:00AM       <DIR>          Apps", "Apps", 16);
    list("dos file with spaces", "12-31-2020  11:59PM             12345 my file.txt", "my file.txt", 128);
    list("dos 24-hour time", "06-01-24  17:05                 0 empty.bin", "empty.bin", 128);

    mlsd("mlsd folder", "modify=20240101000000;perm=eldfmMTcp;size=4096;type=dir;unique=1; Apps", "Apps", 16);
    mlsd("mlsd read-only folder", "modify=20240101000000;perm=el;size=4096;type=dir; ReadOnly", "ReadOnly", 17);
    mlsd("mlsd file", "type=file;perm=radfwMT;size=10; a b.txt", "a b.txt", 128);
    mlsd("mlsd read-only file", "type=file;perm=r;size=10; locked.txt", "locked.txt", 1);
    mlsd("mlsd unix mode wins over perm", "unix.mode=0444;type=file;perm=radfw; m.txt", "m.txt", 1);
    mlsd("mlsd facts in capitals", "Type=DIR;Perm=cmp; Up", "Up", 16);
    mlsd("mlsd current folder", "type=cdir;perm=el; .", ".", 17);
    mlsd("mlsd parent folder", "type=pdir; ..", "..", 16);
    mlsd("mlsd link", "type=OS.unix=slink:/E/Apps;perm=r; Latest", "Latest", 128);
    mlsd("mlsd name with leading space", "type=file;size=1;  spaced", " spaced", 128);

    skipped("total line", Format::List, "total 12");
    skipped("prose", Format::List, "hello world");
    skipped("permissions only", Format::List, "drwxr-xr-x");
    skipped("size not a number", Format::List, "-rw-r--r-- 1 a b many Jan 1 12:00 x");
    skipped("unix without name", Format::List, "-rw-r--r--   1 a b 1 Jan  1 12:00 ");
    skipped("dos without name", Format::List, "01-01-20  12:00AM       <DIR>");
    skipped("second half of a name broken by LF", Format::List, "name.txt");
    skipped("mlsd without facts", Format::Mlsd, "no facts here");
    skipped("mlsd without name", Format::Mlsd, "type=file;size=1;");
    skipped("mlsd space only", Format::Mlsd, " ");
}

void TestFtpListing::lineBecomesEntry()
{
    QFETCH(Format, format);
    QFETCH(QByteArray, line);
    QFETCH(bool, isEntry);

    const auto parsed = format == Format::Mlsd ? FtpListing::parseMlsdLine(line) : FtpListing::parseListLine(line);
    QCOMPARE(parsed.has_value(), isEntry);
    if (!isEntry)
        return;
    QTEST(parsed->rawName, "name");
    QTEST(parsed->attributes, "attributes");
    QTEST(parsed->unsafe, "unsafe");
    QCOMPARE(FtpNames::toWire(parsed->name), parsed->rawName);
}

void TestFtpListing::listingKeepsServerOrderAndSkipsGarbage()
{
    const QByteArray listing = "total 3\r\n"
                               "drwxr-xr-x   2 root root 4096 Dec 22 00:16 Zeta\r\n"
                               "garbage that is no entry\n"
                               "\r\n"
                               "-rw-r--r--   1 root root    1 Dec 22 00:16 alpha\n"
                               "drwxr-xr-x   2 root root 4096 Dec 22 00:16 ..\r\n"
                               "-rw-r--r--   1 root root    1 Dec 22 00:16 Middle name";
    const auto entries = FtpListing::parse(listing, Format::List);
    QStringList names;
    for (const auto& entry : entries)
        names << entry.name;
    QCOMPARE(names, (QStringList{"Zeta", "alpha", "..", "Middle name"}));

    const auto mlsd = FtpListing::parse("type=file; b\r\ntype=dir; a\r\nnonsense\r\n", Format::Mlsd);
    QCOMPARE(mlsd.size(), size_t(2));
    QCOMPARE(mlsd[0].name, QStringLiteral("b"));
    QCOMPARE(mlsd[1].attributes, 16u);
}

void TestFtpListing::listingFedInPiecesParsesTheSame_data()
{
    QTest::addColumn<Format>("format");
    QTest::addColumn<QByteArray>("listing");
    QTest::newRow("unix, CR LF, last line without end")
        << Format::List
        << QByteArray("drwxr-xr-x   2 root root 4096 Dec 22 00:16 Zeta\r\n"
                      "garbage\n\r\n"
                      "-rw-r--r--   1 root root    1 Dec 22 00:16 caf\xc3\xa9 name\r\n"
                      "-r--r--r--   1 root root    1 Dec 22 00:16 last");
    QTest::newRow("mlsd, LF only, ends in a line end")
        << Format::Mlsd
        << QByteArray("type=dir;perm=el; Read only\ntype=file;perm=radfw; a.txt\n\ntype=file; b\xe9\n");
}

void TestFtpListing::listingFedInPiecesParsesTheSame()
{
    // A listing arrives in pieces of any size: a line, its CR LF or a UTF-8 sequence may be cut
    // anywhere, and each cut must give what the whole listing gives.
    QFETCH(Format, format);
    QFETCH(QByteArray, listing);
    const auto whole = FtpListing::parse(listing, format);
    QVERIFY(whole.size() >= 3);
    const auto same = [&](const std::vector<FtpFindData>& entries) {
        if (entries.size() != whole.size())
            return false;
        for (size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].rawName != whole[i].rawName || entries[i].attributes != whole[i].attributes)
                return false;
        }
        return true;
    };
    for (qsizetype cut = 0; cut <= listing.size(); ++cut) {
        for (qsizetype second = cut; second <= listing.size(); ++second) {
            FtpListing::Parser parser(format);
            parser.feed(QByteArrayView(listing).first(cut));
            parser.feed(QByteArrayView(listing).sliced(cut, second - cut));
            parser.feed(QByteArrayView(listing).sliced(second));
            QVERIFY2(same(parser.finish()), qPrintable(QStringLiteral("cut at %1 and %2").arg(cut).arg(second)));
        }
    }
    // Byte by byte, and a parser used again after finish() starts afresh.
    FtpListing::Parser parser(format);
    for (char byte : listing)
        parser.feed(QByteArrayView(&byte, 1));
    QVERIFY(same(parser.finish()));
    parser.feed(listing);
    QVERIFY(same(parser.finish()));
}

void TestFtpListing::namesSurviveTheRoundTrip_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown"); // empty: only the round trip matters

    QTest::newRow("ascii") << QByteArray("default.xbe") << QStringLiteral("default.xbe");
    QTest::newRow("utf-8") << QByteArray("Gr\xc3\xbc\xc3\x9f" "e") << QStringLiteral("Grüße");
    QTest::newRow("four-byte utf-8") << QByteArray("\xf0\x9f\x8e\xae.sav") << QString::fromUtf8("\xf0\x9f\x8e\xae.sav");
    QTest::newRow("latin-1 byte") << QByteArray("caf\xe9.txt") << QString();
    QTest::newRow("overlong slash") << QByteArray("a\xc0\xaf" "b") << QString();
    QTest::newRow("cut sequence at end") << QByteArray("euro\xe2\x82") << QString();
    QTest::newRow("encoded surrogate") << QByteArray("\xed\xa0\x80x") << QString();
    QTest::newRow("lone continuation") << QByteArray("\x80\xbf") << QString();
    QTest::newRow("beyond unicode") << QByteArray("\xf4\x90\x80\x80") << QString();
}

void TestFtpListing::namesSurviveTheRoundTrip()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    const QString name = FtpNames::fromWire(bytes);
    if (!shown.isEmpty())
        QCOMPARE(name, shown);
    QCOMPARE(FtpNames::toWire(name), bytes);
}

void TestFtpListing::controlBytesMakeANameUnsafe_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("unsafe");
    QTest::newRow("carriage return") << QByteArray("a\rb") << true;
    QTest::newRow("line feed with a command") << QByteArray("x\nDELE y") << true;
    QTest::newRow("nul") << bytes("a\0b") << true;
    QTest::newRow("tab") << QByteArray("a\tb") << true;
    QTest::newRow("backslash") << QByteArray("back\\slash") << false;
    QTest::newRow("dots") << QByteArray("..") << false;
    QTest::newRow("not utf-8") << QByteArray("caf\xe9") << false;
    QTest::newRow("delete character") << QByteArray("a\x7f" "b") << false;
}

void TestFtpListing::controlBytesMakeANameUnsafe()
{
    QFETCH(QByteArray, name);
    QTEST(FtpNames::isUnsafe(name), "unsafe");
}

void TestFtpListing::errorOutTexts()
{
    QCOMPARE(FtpError::keepTryingQuestion(QStringLiteral("rcd"), FtpError::ExtendedError),
             QStringLiteral("rcd Err: 12003\r\nNo Connection! Keep trying?"));
    QCOMPARE(FtpError::extendedErrorMessage(QStringLiteral("FtpGetFile"), 550, QStringLiteral("No such file.")),
             QStringLiteral("FtpGetFile Extd Err: 550 No such file."));
    for (quint32 code : {FtpError::NoMoreFiles, FtpError::UnsafeName, FtpError::Timeout, FtpError::ExtendedError,
                         FtpError::NameNotResolved, FtpError::LoginFailure, FtpError::OperationCancelled,
                         FtpError::CannotConnect, FtpError::ConnectionAborted})
        QVERIFY2(FtpError::text(code) != QLatin1String("Unknown error"), qPrintable(QString::number(code)));
}

QTEST_GUILESS_MAIN(TestFtpListing)
#include "test_ftp_listing.moc"
