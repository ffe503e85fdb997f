/*
 * Feeds raw bytes to an FtpReplyReader and finished replies to a ServerFolder, and compares what
 * they report with tables of expected values. Qt Test runs a slot once for each row that the slot
 * of the same name ending in _data has filled in. The reply rows are read whole and then cut into
 * small pieces, with the same result expected. The folder rows first bring a ServerFolder into a
 * known or unknown state with a 257 reply, then check its path and known() together. No server or
 * socket takes part.
 */
#include "ftp/core/FtpReplies.h"
#include "ftp/core/ServerFolder.h"

#include <QTest>

#include <vector>

// What the session reads out of a server's control connection: the replies (code and text) of
// each request, however the bytes arrive, and where the server's current folder is after the
// login and after each change of folder, so that a new login goes back there.
namespace {

using Replies = QList<QPair<int, QByteArray>>;

// Makes a fresh reader for each call, so nothing is carried from one way of cutting to the next.
// The replies become pairs because those compare directly with the expected rows.
Replies read(const QList<QByteArray>& pieces)
{
    FtpReplyReader reader;
    for (const QByteArray& piece : pieces)
        reader.feed(piece);
    Replies replies;
    for (const FtpReply& reply : reader.replies())
        replies.append({reply.code, reply.text});
    return replies;
}

// The same bytes cut into pieces of `size`.
QList<QByteArray> cut(const QByteArray& bytes, qsizetype size)
{
    QList<QByteArray> pieces;
    // `size` must be above zero, or the loop never moves on. mid() stops at the end, so the last
    // piece may be shorter: the 11 bytes of "250 Okay.\r\n" cut by 3 give "250", " Ok", "ay." and
    // "\r\n".
    for (qsizetype at = 0; at < bytes.size(); at += size)
        pieces.append(bytes.mid(at, size));
    return pieces;
}

} // namespace

class TestFtpReplies : public QObject {
    Q_OBJECT

private slots:
    void replies_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Replies>("replies");

        QTest::newRow("one line") << QByteArray("250 Okay.\r\n") << Replies{{250, "Okay."}};
        QTest::newRow("LF only") << QByteArray("230 Login successful.\n") << Replies{{230, "Login successful."}};
        QTest::newRow("code alone") << QByteArray("200\r\n") << Replies{{200, ""}};
        QTest::newRow("two replies") << QByteArray("350 Ready.\r\n250 Renamed.\r\n")
                                     << Replies{{350, "Ready."}, {250, "Renamed."}};
        // The lines of one reply are joined with LF. The code and its dash or space are taken off
        // the first and last line, and the leading space off the lines between.
        QTest::newRow("multi-line, FEAT") << QByteArray("211-Features:\r\n MLST type*;size*;\r\n UTF8\r\n211 End\r\n")
                                          << Replies{{211, "Features:\nMLST type*;size*;\nUTF8\nEnd"}};
        QTest::newRow("multi-line, code repeated with dash")
            << QByteArray("220-Welcome\r\n220-to the console\r\n220 Ready.\r\n")
            << Replies{{220, "Welcome\nto the console\nReady."}};
        // Only the opening code followed by a space ends the reply. A line with another code is
        // text and keeps its digits.
        QTest::newRow("multi-line, other code inside")
            << QByteArray("220-Hello\r\n230 not the end\r\n220 End\r\n") << Replies{{220, "Hello\n230 not the end\nEnd"}};
        QTest::newRow("noise before a reply") << QByteArray("Content-Length: 12\r\nAccept-ranges: bytes\r\n213 12\r\n")
                                              << Replies{{213, "12"}};
        QTest::newRow("garbage between replies") << QByteArray("200 a\r\nGarbage \x01 line\r\n200 b\r\n")
                                                 << Replies{{200, "a"}, {200, "b"}};
        // The fourth character decides: "2000" has a digit where a reply has a space, a dash or
        // the line end, so the line is skipped.
        QTest::newRow("digits without a space") << QByteArray("2000 no\r\n200 yes\r\n") << Replies{{200, "yes"}};
        QTest::newRow("several CRs at the end") << QByteArray("257 \"/\"\r\r\r\n") << Replies{{257, "\"/\""}};
        QTest::newRow("CR inside a line kept") << QByteArray("550 a\rb\r\n") << Replies{{550, "a\rb"}};
        // A line counts only once its LF has come, so "150 Opening" is not reported yet.
        QTest::newRow("last line not ended") << QByteArray("226 Done.\r\n150 Opening") << Replies{{226, "Done."}};
        QTest::newRow("multi-line never ended") << QByteArray("211-Features:\r\n UTF8\r\n") << Replies{};
        QTest::newRow("empty lines") << QByteArray("\r\n\n200 x\r\n") << Replies{{200, "x"}};
    }
    void replies()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(Replies, replies);
        // First the input as one piece, then cut. Size 1 parts every CR from its LF and every code
        // from its text; 64 exceeds the longest row (FEAT, 51 bytes) and so gives one piece again.
        QCOMPARE(read({bytes}), replies);
        // A line may arrive in pieces anywhere, a byte at a time or several lines at once.
        for (qsizetype size : {1, 2, 3, 5, 7, 64})
            QCOMPARE(read(cut(bytes, size)), replies);
    }

    void clearStartsANewRequest()
    {
        FtpReplyReader reader;
        // Leaves three things behind: a finished reply, an open 211 reply and a line without its
        // end. Were either of the last two to survive clear(), the "ne" below would complete "250
        // half a line" or the 257 line would become text of the 211 reply.
        reader.feed("200 first\r\n211-half a reply\r\n250 half a li");
        QCOMPARE(reader.replies().size(), size_t(1));
        reader.clear();
        QVERIFY(reader.replies().empty());
        // Neither the half reply nor the half line reaches into the next request.
        reader.feed("ne\r\n257 \"/E\"\r\n");
        QCOMPARE(reader.replies().size(), size_t(1));
        QCOMPARE(reader.replies().front().code, 257);
        QCOMPARE(reader.replies().front().text, QByteArray("\"/E\""));
    }

    void endlessRepliesStayBounded()
    {
        // A server that sends one reply line after the other and never ends the reply, or one
        // line that never ends: the text keeps its start and stays bounded.
        FtpReplyReader reader;
        reader.feed("211-start\r\n");
        for (int i = 0; i < 20000; ++i)
            reader.feed(" feature line that goes on and on and on\r\n");
        // A line of 1 MiB inside the open reply. The closing line after it must still be
        // recognised, or no reply would be reported at all.
        reader.feed(QByteArray(1 << 20, 'x'));
        reader.feed("\r\n211 End\r\n");
        QCOMPARE(reader.replies().size(), size_t(1));
        const QByteArray& text = reader.replies().front().text;
        QVERIFY(text.startsWith("start\nfeature line"));
        // The lines fed come to over 800000 bytes, so the text is cut at exactly 64 KiB and not
        // dropped.
        QCOMPARE(text.size(), 64 * 1024);

        FtpReplyReader longLine;
        longLine.feed("550 " + QByteArray(1 << 20, 'y') + "\r\n");
        QCOMPARE(longLine.replies().size(), size_t(1));
        QCOMPARE(longLine.replies().front().code, 550);
        // The limit of a line counts the code as well: 8192 bytes less the four of "550 " leave
        // 8188 for the text.
        QCOMPARE(longLine.replies().front().text.size(), 8 * 1024 - 4);
    }

    void folderOfAPwdReply_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("text");
        // An empty folder means that the reply names none.
        QTest::addColumn<QByteArray>("folder");
        QTest::newRow("root") << 257 << QByteArray("\"/\" is the current directory.") << QByteArray("/");
        QTest::newRow("deep") << 257 << QByteArray("\"/E/Apps/Games\" is current") << QByteArray("/E/Apps/Games");
        QTest::newRow("spaces") << 257 << QByteArray("\"/E/Music Videos\"") << QByteArray("/E/Music Videos");
        // Inside the quotes a doubled quote stands for one. Of the three after "hi", the first two
        // are such a pair and the third closes the name.
        QTest::newRow("doubled quote") << 257 << QByteArray("\"/E/say \"\"hi\"\"\" ok") << QByteArray("/E/say \"hi\"");
        QTest::newRow("trailing slash kept") << 257 << QByteArray("\"/home/xbox/\"") << QByteArray("/home/xbox/");
        QTest::newRow("windows form") << 257 << QByteArray("\"C:/ftp\"") << QByteArray("C:/ftp");
        QTest::newRow("not utf-8") << 257 << QByteArray("\"/D\xe9mos\"") << QByteArray("/D\xe9mos");
        QTest::newRow("no quotes") << 257 << QByteArray("/E is current") << QByteArray();
        QTest::newRow("unclosed quote") << 257 << QByteArray("\"/E is current") << QByteArray();
        QTest::newRow("empty quotes") << 257 << QByteArray("\"\" hm") << QByteArray();
        // The text is well formed here; the code alone rules it out.
        QTest::newRow("refused") << 550 << QByteArray("\"/E\" no") << QByteArray();
    }
    void folderOfAPwdReply()
    {
        QFETCH(int, code);
        QFETCH(QByteArray, text);
        // QTEST compares with the named column of the current row. The same reply goes through the
        // static function and through an object, which must agree.
        QTEST(ServerFolder::ofPwdReply({code, text}), "folder");
        ServerFolder folder;
        folder.reported({code, text});
        QTEST(folder.path(), "folder");
        QCOMPARE(folder.known(), !folder.path().isEmpty());
    }

    void folderAfterAChange_data()
    {
        QTest::addColumn<QByteArray>("before"); // empty: unknown
        QTest::addColumn<QByteArray>("argument");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QByteArray>("after"); // empty: must be asked (PWD)

        const QByteArray plain("Directory successfully changed.");
        // The server names the folder: that is where it went, whatever the argument was.
        QTest::newRow("reply names it") << QByteArray("/") << QByteArray("E") << QByteArray("\"/E\" is the current directory.")
                                        << QByteArray("/E");
        QTest::newRow("reply names it, from unknown") << QByteArray() << QByteArray("..")
                                                      << QByteArray("\"/E/Apps\" is the current directory.") << QByteArray("/E/Apps");
        // After a change the trailing slash is dropped, unlike in the PWD row "/home/xbox/" above.
        QTest::newRow("reply names it with a slash") << QByteArray("/") << QByteArray("E") << QByteArray("\"/E/\" ok")
                                                     << QByteArray("/E");
        QTest::newRow("reply names a link") << QByteArray("/E/Apps") << QByteArray("Latest")
                                            << QByteArray("\"/E/Apps/Games\" is current") << QByteArray("/E/Apps/Games");
        QTest::newRow("backslash, reply names the root") << QByteArray("/E") << QByteArray("\\") << QByteArray("\"/\" ok")
                                                         << QByteArray("/");
        // Only the argument says it.
        QTest::newRow("absolute") << QByteArray("/E") << QByteArray("/E/Apps/Games/Demo") << plain
                                  << QByteArray("/E/Apps/Games/Demo");
        QTest::newRow("absolute from unknown") << QByteArray() << QByteArray("/E/Apps") << plain << QByteArray("/E/Apps");
        QTest::newRow("the root") << QByteArray("/E") << QByteArray("/") << plain << QByteArray("/");
        QTest::newRow("doubled and trailing slashes") << QByteArray("/") << QByteArray("//E//Apps/") << plain
                                                      << QByteArray("/E/Apps");
        QTest::newRow("relative") << QByteArray("/E/Apps") << QByteArray("Games") << plain << QByteArray("/E/Apps/Games");
        QTest::newRow("relative from the root") << QByteArray("/") << QByteArray("E/Apps") << plain << QByteArray("/E/Apps");
        // The slash that ends the folder is not doubled when the argument is joined to it.
        QTest::newRow("relative below a login folder") << QByteArray("/home/xbox/") << QByteArray("E") << plain
                                                       << QByteArray("/home/xbox/E");
        QTest::newRow("spaces") << QByteArray("/E") << QByteArray("Music Videos") << plain << QByteArray("/E/Music Videos");
        // A quoted name without a leading slash is joined to the folder before, as a relative
        // argument would be.
        QTest::newRow("a reply naming a relative folder") << QByteArray("/E") << QByteArray("Apps") << QByteArray("\"Apps\" ok")
                                                         << QByteArray("/E/Apps");
        QTest::newRow("not utf-8") << QByteArray("/") << QByteArray("D\xe9mos") << plain << QByteArray("/D\xe9mos");
        // Neither tells: asked.
        QTest::newRow("relative from unknown") << QByteArray() << QByteArray("Games") << plain << QByteArray();
        QTest::newRow("up") << QByteArray("/E/Apps") << QByteArray("..") << plain << QByteArray();
        // Starting with a slash is not enough: a ".." part anywhere leaves the folder unknown.
        QTest::newRow("up inside") << QByteArray("/E") << QByteArray("/E/Apps/../Data") << plain << QByteArray();
        QTest::newRow("dot") << QByteArray("/E") << QByteArray("./Apps") << plain << QByteArray();
        QTest::newRow("backslash") << QByteArray("/E") << QByteArray("\\") << plain << QByteArray();
        QTest::newRow("backslashes inside") << QByteArray("/") << QByteArray("E\\Apps") << plain << QByteArray();
        QTest::newRow("home") << QByteArray("/E") << QByteArray("~") << plain << QByteArray();
        QTest::newRow("a drive") << QByteArray("/E") << QByteArray("C:/ftp") << plain << QByteArray();
        QTest::newRow("empty") << QByteArray("/E") << QByteArray() << plain << QByteArray();
    }
    void folderAfterAChange()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, argument);
        QFETCH(QByteArray, reply);
        QFETCH(QByteArray, after);
        ServerFolder folder;
        // For an empty `before` this reply is just two quotes, which leaves the folder unknown, as
        // the row "empty quotes" shows.
        folder.reported({257, '"' + before + '"'});
        QCOMPARE(folder.path(), before);
        // changed() returns whether the folder is known afterwards; false tells the caller to ask
        // with PWD.
        QCOMPARE(folder.changed(argument, {250, reply}), !after.isEmpty());
        QCOMPARE(folder.path(), after);
        QCOMPARE(folder.known(), !after.isEmpty());
    }
};

// Runs the slots with a QCoreApplication, so no display is needed. The moc include below is
// required because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestFtpReplies)
#include "test_ftp_replies.moc"
