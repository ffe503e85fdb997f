#include "ftp/core/FtpErrors.h"
#include "ftp/core/FtpListing.h"
#include "ftp/core/FtpNames.h"

#include <QTest>

using FtpListing::Format;

namespace {
// A byte string that may hold NUL bytes, taken whole.
template <size_t N>
QByteArray bytes(const char (&text)[N])
{
    // The array's length includes the closing NUL, hence N - 1. The length is passed because a
    // plain const char* would end at the first NUL: a, NUL, b gives three bytes here, not one.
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
    void nameCutByALineBreakStaysOneUnsafeEntry_data();
    void nameCutByALineBreakStaysOneUnsafeEntry();
    void listingFedInPiecesParsesTheSame_data();
    void listingFedInPiecesParsesTheSame();
    void namesSurviveTheRoundTrip_data();
    void namesSurviveTheRoundTrip();
    void controlBytesMakeANameUnsafe_data();
    void controlBytesMakeANameUnsafe();
    void namesAsShown_data();
    void namesAsShown();
    void errorOutTexts();
    void sizesOfFiles_data();
    void sizesOfFiles();
};

void TestFtpListing::lineBecomesEntry_data()
{
    QTest::addColumn<Format>("format");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("isEntry");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<quint32>("attributes");
    QTest::addColumn<bool>("unsafe");

    // The expected attributes are sums: 16 for a folder plus 1 for read-only gives 17. 128 stands
    // alone for a file that can be written, so a read-only file is 1 and not 129, and a link is
    // 1024 alone.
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
    // One space ends the time column and a further one belongs to the name, so the name must not
    // be trimmed.
    list("unix name with leading space", "-rw-r--r--   1 a        b               1 Jan  1 12:00  lead", " lead", 128);
    list("unix year instead of time", "-rw-r--r--   1 xbox     xbox            5 Jan 01  2020 old.txt", "old.txt", 128);
    // The arrow and the target are cut off for a link only; the file named a -> b further down
    // keeps its whole name.
    list("unix symbolic link", "lrwxrwxrwx   1 root     root            5 Dec 22 00:16 Latest -> Games", "Latest", 1024);
    list("unix dot", "drwxr-xr-x   8 root     root         4096 Dec 22 00:16 .", ".", 16);
    list("unix dot dot", "drwxr-xr-x   5 root     root         4096 Dec 22 00:16 ..", "..", 16);
    // With one column fewer the size cannot be found by counting from the left; here it is the 0
    // just before the month.
    list("unix numeric owner, no group", "drwxr-xr-x 1 1000 0 Jan 5 2021 Games", "Games", 16);
    list("unix acl marker", "drwxr-xr-x+  2 root     root         4096 Dec 22 00:16 Shared", "Shared", 16);
    list("unix name with arrow text in a file", "-rw-r--r--   1 a b 1 Jan  1 12:00 a -> b", "a -> b", 128);
    list("unix name not utf-8", "-rw-r--r--   1 a b 13 Dec 22 00:16 caf\xe9.txt", "caf\xe9.txt", 128);
    // The name reaches past the NUL, and the entry stays in the listing with its full bytes and
    // the unsafe mark instead of being dropped.
    list("unix name with nul", bytes("-rw-r--r--   1 a b 5 Jan 01  2020 nul\0name.txt"),
         bytes("nul\0name.txt"), 128, true);
    list("unix name with tab", "-rw-r--r--   1 a b 5 Jan 01  2020 tab\tname", "tab\tname", 128, true);
    list("dos folder", "01-01-20  12:00AM       <DIR>          Apps", "Apps", 16);
    list("dos file with spaces", "12-31-2020  11:59PM             12345 my file.txt", "my file.txt", 128);
    list("dos 24-hour time", "06-01-24  17:05                 0 empty.bin", "empty.bin", 128);

    mlsd("mlsd folder", "modify=20240101000000;perm=eldfmMTcp;size=4096;type=dir;unique=1; Apps", "Apps", 16);
    // perm lists only e and l, entering and listing, so nothing may be changed in the folder and 1
    // is added.
    mlsd("mlsd read-only folder", "modify=20240101000000;perm=el;size=4096;type=dir; ReadOnly", "ReadOnly", 17);
    mlsd("mlsd file", "type=file;perm=radfwMT;size=10; a b.txt", "a b.txt", 128);
    mlsd("mlsd read-only file", "type=file;perm=r;size=10; locked.txt", "locked.txt", 1);
    // The mode 0444 has no write bit while perm contains w; the mode decides, so the file is
    // read-only.
    mlsd("mlsd unix mode wins over perm", "unix.mode=0444;type=file;perm=radfw; m.txt", "m.txt", 1);
    mlsd("mlsd facts in capitals", "Type=DIR;Perm=cmp; Up", "Up", 16);
    mlsd("mlsd current folder", "type=cdir;perm=el; .", ".", 17);
    // Without perm or unix.mode nothing says read-only, so the entry counts as writable: 16, not
    // 17.
    mlsd("mlsd parent folder", "type=pdir; ..", "..", 16);
    // The value of type has an = and a path of its own, so it runs to the semicolon. perm=r adds
    // no read-only mark to a link.
    mlsd("mlsd link", "type=OS.unix=slink:/E/Apps;perm=r; Latest", "Latest", 1024);
    mlsd("mlsd link, other spelling", "type=os.unix=symlink;perm=r; Latest", "Latest", 1024);
    mlsd("mlsd device", "type=OS.unix=chr-5/1; tty", "tty", 128);
    // The facts end at the first space; the second one starts the name.
    mlsd("mlsd name with leading space", "type=file;size=1;  spaced", " spaced", 128);

    skipped("total line", Format::List, "total 12");
    skipped("prose", Format::List, "hello world");
    skipped("permissions only", Format::List, "drwxr-xr-x");
    skipped("size not a number", Format::List, "-rw-r--r-- 1 a b many Jan 1 12:00 x");
    skipped("unix without name", Format::List, "-rw-r--r--   1 a b 1 Jan  1 12:00 ");
    skipped("dos without name", Format::List, "01-01-20  12:00AM       <DIR>");
    // That this fails on its own is what lets the parser take such a line for the rest of the name
    // before it.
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
    // Commands to the server need the name in its exact bytes, so the QString form may lose
    // nothing, not even the lone byte E9 of a name that is not UTF-8.
    QCOMPARE(FtpNames::toWire(parsed->name), parsed->rawName);
}

void TestFtpListing::listingKeepsServerOrderAndSkipsGarbage()
{
    // Garbage before the first entry or after an empty line is skipped (a line after an entry
    // is the rest of its name, see below).
    const QByteArray listing = "total 3\r\n"
                               "garbage before any entry\r\n"
                               "drwxr-xr-x   2 root root 4096 Dec 22 00:16 Zeta\r\n"
                               "\r\n"
                               "garbage that is no entry\n"
                               "-rw-r--r--   1 root root    1 Dec 22 00:16 alpha\n"
                               "drwxr-xr-x   2 root root 4096 Dec 22 00:16 ..\r\n"
                               "-rw-r--r--   1 root root    1 Dec 22 00:16 Middle name";
    const auto entries = FtpListing::parse(listing, Format::List);
    QStringList names;
    for (const auto& entry : entries)
        names << entry.name;
    // The order is the server's, unsorted, and the .. entry is kept. The empty line closes Zeta,
    // so the garbage after it is not added to that name; Middle name counts though no line end
    // follows it.
    QCOMPARE(names, (QStringList{"Zeta", "alpha", "..", "Middle name"}));

    const auto mlsd = FtpListing::parse("nonsense\r\ntype=file; b\r\ntype=dir; a\r\n", Format::Mlsd);
    QCOMPARE(mlsd.size(), size_t(2));
    QCOMPARE(mlsd[0].name, QStringLiteral("b"));
    QCOMPARE(mlsd[1].attributes, 16u);
}

void TestFtpListing::nameCutByALineBreakStaysOneUnsafeEntry_data()
{
    // As the listing reaches the parser: the FTP library has already turned CR LF and a lone
    // CR into LF, so "cr\rname.txt" arrives as "cr\nname.txt", as an LF in the name does.
    QTest::addColumn<Format>("format");
    QTest::addColumn<QByteArray>("listing");
    QTest::addColumn<QByteArray>("name");
    // name.txt is no MLSD line, so it is joined to cr with an LF between; the type=dir line parses
    // again and starts the next entry.
    QTest::newRow("mlsd, CR in a name")
        << Format::Mlsd << QByteArray("type=file;size=5; plain.txt\ntype=file;size=16; cr\nname.txt\ntype=dir; after\n")
        << QByteArray("cr\nname.txt");
    QTest::newRow("mlsd, two breaks")
        << Format::Mlsd << QByteArray("type=file; plain.txt\r\ntype=file; a\nb\nc\r\ntype=dir; after\r\n")
        << QByteArray("a\nb\nc");
    QTest::newRow("unix, LF in a name")
        << Format::List
        << QByteArray("-rw-r--r-- 1 a b 5 Jan  1 12:00 plain.txt\r\n-rw-r--r-- 1 a b 9 Jan  1 12:00 lf\nname.txt\r\n"
                      "drwxr-xr-x 2 a b 0 Jan  1 12:00 after\r\n")
        << QByteArray("lf\nname.txt");
    QTest::newRow("dos, CR in a name")
        << Format::List
        << QByteArray("01-01-20  12:00AM  5 plain.txt\r\n01-01-20  12:00AM  9 cr\nname.txt\r\n01-01-20  12:00AM  <DIR> after\r\n")
        << QByteArray("cr\nname.txt");
}

void TestFtpListing::nameCutByALineBreakStaysOneUnsafeEntry()
{
    // Never an entry by the first part of the name ("cr"), which would fetch another file.
    QFETCH(Format, format);
    QFETCH(QByteArray, listing);
    QFETCH(QByteArray, name);
    const auto entries = FtpListing::parse(listing, format);
    // Three entries, not four or two: the broken name neither becomes two entries nor swallows the
    // folder that follows.
    QCOMPARE(entries.size(), size_t(3));
    QCOMPARE(entries[0].rawName, QByteArray("plain.txt"));
    QVERIFY(!entries[0].unsafe);
    QCOMPARE(entries[1].rawName, name);
    QVERIFY(entries[1].unsafe);
    QCOMPARE(entries[2].rawName, QByteArray("after"));
    QCOMPARE(entries[2].attributes, 16u);
}

void TestFtpListing::listingFedInPiecesParsesTheSame_data()
{
    QTest::addColumn<Format>("format");
    QTest::addColumn<QByteArray>("listing");
    // The garbage directly follows an entry, so it becomes part of that name, Zeta LF garbage, and
    // the empty line after it closes the entry. Three entries result.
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
    // Comparing two empty lists would pass whatever the parser does, so the row has to give real
    // entries.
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
    // Tries every pair of cuts with cut <= second, empty pieces included: a listing of 2 bytes
    // would give 6 pairs, (0,0), (0,1), (0,2), (1,1), (1,2) and (2,2). The number grows with the
    // square of the length, so rows are best kept short.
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
    // The view points to a loop variable that changes with each turn, so the parser has to copy
    // what it needs of an unfinished line.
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
    // The literal is split before the e, which as a hex digit would otherwise be read into the
    // escape 9F.
    QTest::newRow("utf-8") << QByteArray("Gr\xc3\xbc\xc3\x9f" "e") << QStringLiteral("Grüße");
    QTest::newRow("four-byte utf-8") << QByteArray("\xf0\x9f\x8e\xae.sav") << QString::fromUtf8("\xf0\x9f\x8e\xae.sav");
    QTest::newRow("latin-1 byte") << QByteArray("caf\xe9.txt") << QString();
    // C0 AF is an overlong form of the slash. Decoded leniently it would put a separator into a
    // name and change the path.
    QTest::newRow("overlong slash") << QByteArray("a\xc0\xaf" "b") << QString();
    QTest::newRow("cut sequence at end") << QByteArray("euro\xe2\x82") << QString();
    QTest::newRow("encoded surrogate") << QByteArray("\xed\xa0\x80x") << QString();
    QTest::newRow("lone continuation") << QByteArray("\x80\xbf") << QString();
    // Would decode to 110000 hex, one past the last Unicode code point, 10FFFF.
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
    // A line end closes an FTP command, so with this name sent as it is the server would read DELE
    // y as a command of its own.
    QTest::newRow("line feed with a command") << QByteArray("x\nDELE y") << true;
    QTest::newRow("nul") << bytes("a\0b") << true;
    QTest::newRow("tab") << QByteArray("a\tb") << true;
    QTest::newRow("backslash") << QByteArray("back\\slash") << false;
    QTest::newRow("dots") << QByteArray("..") << false;
    QTest::newRow("not utf-8") << QByteArray("caf\xe9") << false;
    // 7F is not counted: the bytes refused in these rows are 00, 09, 0A and 0D, all below 20 hex.
    QTest::newRow("delete character") << QByteArray("a\x7f" "b") << false;
}

void TestFtpListing::controlBytesMakeANameUnsafe()
{
    QFETCH(QByteArray, name);
    QTEST(FtpNames::isUnsafe(name), "unsafe");
}

void TestFtpListing::namesAsShown_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::newRow("ascii") << QByteArray("default.xbe") << QStringLiteral("default.xbe");
    QTest::newRow("utf-8") << QByteArray("l\xc3\xa4tin1-\xc3\xa9.txt") << QStringLiteral("lätin1-é.txt");
    // Looks the same as the UTF-8 name above though the bytes differ, so the shown text cannot
    // identify a file.
    QTest::newRow("windows-1252") << QByteArray("l\xe4tin1-\xe9.txt") << QStringLiteral("lätin1-é.txt");
    QTest::newRow("windows-1252 beyond latin-1") << QByteArray("\x80 \x93quoted\x94") << QStringLiteral("€ “quoted”");
    // One byte that is not UTF-8 makes the whole name Windows-1252.
    QTest::newRow("mixed") << QByteArray("\xc3\xa4-\xe4") << QStringLiteral("Ã¤-ä");
}

void TestFtpListing::namesAsShown()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    QCOMPARE(FtpNames::shownName(bytes), shown);
    // A path of escaped names shows each name so, and the address and separators as they are.
    const QString path = QStringLiteral("10.0.0.2/") + FtpNames::fromWire(bytes) + QStringLiteral("/D")
        + FtpNames::fromWire("\xe9mos");
    // Each part of the path is decoded on its own: in the utf-8 row the middle name is UTF-8 while
    // the last one holds a bare E9.
    QCOMPARE(FtpNames::shownPath(path), QStringLiteral("10.0.0.2/") + shown + QStringLiteral("/Démos"));
}

void TestFtpListing::errorOutTexts()
{
    QCOMPARE(FtpError::keepTryingQuestion(QStringLiteral("rcd"), FtpError::ExtendedError),
             QStringLiteral("rcd Err: 12003\r\nNo Connection! Keep trying?"));
    QCOMPARE(FtpError::extendedErrorMessage(QStringLiteral("FtpGetFile"), 550, QStringLiteral("No such file.")),
             QStringLiteral("FtpGetFile Extd Err: 550 No such file."));
    // Failures on the PC's side, said in words; no question.
    QCOMPARE(FtpError::downloadFailure(FtpError::DiskFull, QStringLiteral("a.bin"), QStringLiteral("/mnt/usb"), QStringLiteral("No space left on device")),
             QStringLiteral("The disk is full: a.bin could not be copied into /mnt/usb. What was there before is as it was."));
    QCOMPARE(FtpError::downloadFailure(FtpError::AccessDenied, QStringLiteral("a.bin"), QStringLiteral("/mnt/cd"), QStringLiteral("Read-only file system")),
             QStringLiteral("The folder /mnt/cd cannot be written (Read-only file system): a.bin could not be copied into it."));
    QCOMPARE(FtpError::uploadFailure(FtpError::ReadFault, QStringLiteral("/home/u/pipe"), QStringLiteral("it is not a regular file")),
             QStringLiteral("/home/u/pipe cannot be read: it is not a regular file. Nothing was copied to the Xbox."));
    // An empty text means that the code is no failure on the PC's side, so a result has to be
    // checked for that before it is shown.
    QCOMPARE(FtpError::downloadFailure(FtpError::ConnectionAborted, QStringLiteral("a"), QStringLiteral("/"), QString()), QString());
    QCOMPARE(FtpError::uploadFailure(FtpError::ExtendedError, QStringLiteral("a"), QString()), QString());
    // text answers Unknown error for a number not in its table, so this catches a code without an
    // entry; a new code has to be added to this list to be covered.
    for (quint32 code : {FtpError::NoMoreFiles, FtpError::UnsafeName, FtpError::Timeout, FtpError::ExtendedError,
                         FtpError::NameNotResolved, FtpError::LoginFailure, FtpError::OperationCancelled,
                         FtpError::CannotConnect, FtpError::ConnectionAborted})
        QVERIFY2(FtpError::text(code) != QLatin1String("Unknown error"), qPrintable(QString::number(code)));
}

// What the copies of many files add up: a file's size as each form of listing gives it; none
// for a folder or a link, whose size column is that of the entry itself.
void TestFtpListing::sizesOfFiles_data()
{
    QTest::addColumn<Format>("format");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<qint64>("size");
    QTest::newRow("unix file") << Format::List << QByteArray("-rw-r--r--   1 xbox     xbox        65539 Dec 22 00:16 xboxdash.xbe") << qint64(65539);
    QTest::newRow("unix file of 200 MiB") << Format::List << QByteArray("-rw-r--r--   1 a b 209715200 Dec 22 00:16 pack0.big") << qint64(209715200);
    QTest::newRow("unix file past 4 GiB") << Format::List << QByteArray("-rw-r--r--   1 a b 5368709120 Dec 22 00:16 disc.iso") << qint64(5368709120);
    QTest::newRow("unix empty file") << Format::List << QByteArray("-rw-r--r--   1 a b 0 Dec 22 00:16 empty.txt") << qint64(0);
    QTest::newRow("unix folder") << Format::List << QByteArray("drwxr-xr-x   3 root     root         4096 Dec 22 00:16 Apps") << qint64(-1);
    QTest::newRow("unix link") << Format::List << QByteArray("lrwxrwxrwx   1 root     root            5 Dec 22 00:16 Latest -> Games") << qint64(-1);
    QTest::newRow("dos file") << Format::List << QByteArray("12-22-20  12:16AM                65539 xboxdash.xbe") << qint64(65539);
    QTest::newRow("dos folder") << Format::List << QByteArray("12-22-20  12:16AM       <DIR>          Apps") << qint64(-1);
    QTest::newRow("mlsd file") << Format::Mlsd << QByteArray("modify=20201222001600;perm=radfw;size=300000;type=file; default.xbe") << qint64(300000);
    QTest::newRow("mlsd file without a size") << Format::Mlsd << QByteArray("type=file; default.xbe") << qint64(-1);
    QTest::newRow("mlsd size that is no number") << Format::Mlsd << QByteArray("size=lots;type=file; default.xbe") << qint64(-1);
    QTest::newRow("mlsd negative size") << Format::Mlsd << QByteArray("size=-5;type=file; default.xbe") << qint64(-1);
    QTest::newRow("mlsd folder") << Format::Mlsd << QByteArray("size=4096;type=dir; Apps") << qint64(-1);
}

void TestFtpListing::sizesOfFiles()
{
    QFETCH(Format, format);
    QFETCH(QByteArray, line);
    const std::vector<FtpFindData> entries = FtpListing::parse(line + "\r\n", format);
    QCOMPARE(entries.size(), size_t(1));
    QTEST(entries.front().size, "size");
}

QTEST_GUILESS_MAIN(TestFtpListing)
#include "test_ftp_listing.moc"
