// The configuration window as a user meets it: what it shows, what OK stores, where the
// remote appears, and what it refuses.
#include "platform/core/PasswordStore.h"
#include "platform/TextBox.h"
#include "platform/Twips.h"
#include "platform/WindowRegistry.h"
#include "remote/RemoteWindow.h"
#include "settings/ConnectionWindow.h"
#include "settings/core/SettingsFile.h"
#include "support/ProgramFolder.h"
#include "support/RecordingMessages.h"
#include "support/TestMain.h"
#include "support/TestWindows.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalSpy>
#include <QtEndian>

namespace {

// One text as the settings file holds it: a little-endian 16-bit length, then the bytes, then
// zeros up to 128. "Ice" gives 03 00 49 63 65 and an empty text 128 zeros. Texts must be at most
// 126 bytes, or the record grows and shifts those after it.
QByteArray textRecord(const QByteArray& text)
{
    QByteArray r(128, '\0');
    qToLittleEndian<qint16>(qint16(text.size()), r.data());
    r.replace(2, text.size(), text);
    return r;
}

// Builds a whole file from its first texts: four octets, user name, password, skin and colour, in
// that order. Texts left out become empty records up to byte 1024, where the 16-bit Windows choice
// follows, 1026 bytes in all. More than eight texts would push that choice out of place.
QByteArray fileWith(const QList<QByteArray>& texts, qint16 windowsVersion)
{
    QByteArray bytes;
    for (const QByteArray& t : texts)
        bytes += textRecord(t);
    while (bytes.size() < 8 * 128)
        bytes += textRecord("");
    QByteArray nine(2, '\0');
    qToLittleEndian<qint16>(windowsVersion, nine.data());
    return bytes + nine;
}

} // namespace

// Most cases go the same way: write a settings file, open the window, fill or click, then compare
// the file's bytes, the password store and the registered windows. Each case makes its own
// ProgramFolder before it opens the window.
class TestConnectionWindow : public QObject {
    Q_OBJECT

    ConnectionWindow* open()
    {
        auto* window = TestWindows::load<ConnectionWindow>(ProgramWindows::kConnection);
        window->show();
        return window;
    }

    // Gives null for a name the window doesn't have, and callers use the result directly, so the
    // names must match the controls.
    QLineEdit* box(QWidget* window, const char* name) { return window->findChild<QLineEdit*>(QLatin1String(name)); }

    // Types the values key by key, so the limit on typing in the octet boxes applies, as it
    // doesn't with setText. A value missing from the list counts as empty and leaves its box
    // cleared.
    void fill(QWidget* window, const QStringList& values)
    {
        const char* names[] = {"IP1", "IP2", "IP3", "IP4", "XboxUserName", "XboxPassword"};
        for (int i = 0; i < 6; ++i) {
            QLineEdit* edit = box(window, names[i]);
            edit->clear();
            QTest::keyClicks(edit, values.value(i));
        }
    }

    // The OK button has the object name Connect.
    void clickOk(QWidget* window) { QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("Connect")), Qt::LeftButton); }

private Q_SLOTS:
    void init()
    {
        registerProgramWindows();
    }

    void cleanup()
    {
        TestWindows::closeAndForgetAll();
    }

    void opensEmptyWithoutSettings()
    {
        ProgramFolder folder;
        RecordingMessages msgs;
        QWidget* window = open();
        QCOMPARE(window->windowTitle(), QStringLiteral("Vimbra Remote v2.0: Configuration"));
        QCOMPARE(window->size(), QSize(240, 187));
        for (const char* name : {"IP1", "IP2", "IP3", "IP4", "XboxUserName"})
            QCOMPARE(box(window, name)->text(), QString());
        QVERIFY(window->findChild<QRadioButton*>(QStringLiteral("OSWin2k"))->isChecked());

        // OK with any box empty does nothing and says nothing; the window stays.
        fill(window, {"1", "2", "3", "4", "me", ""});
        // Two tries, each with a single gap: first the password, then the third octet. The
        // window's own default choice of Windows is left as it is.
        clickOk(window);
        fill(window, {"1", "2", "", "4", "me", "pw"});
        clickOk(window);
        QVERIFY(window->isVisible());
        QVERIFY(!WindowRegistry::instance().find(ProgramWindows::kRemote));
        QVERIFY(msgs.shown.isEmpty());
        QCOMPARE(folder.settingsBytes(), QByteArray());
    }

    void octetBoxesHoldThreeCharactersAndEmptyOnClick()
    {
        ProgramFolder folder;
        folder.writeSettingsBytes(fileWith({"192", "168", "0", "10", "xbox"}, 0));
        QWidget* window = open();
        QCOMPARE(box(window, "IP1")->text(), QStringLiteral("192"));
        // A click empties the box it lands on and no other: IP2 keeps its 168. The fourth typed
        // character is then dropped, so 1234 becomes 123.
        QTest::mouseClick(box(window, "IP1"), Qt::LeftButton);
        QCOMPARE(box(window, "IP1")->text(), QString());
        QCOMPARE(box(window, "IP2")->text(), QStringLiteral("168"));
        QTest::keyClicks(box(window, "IP1"), QStringLiteral("1234"));
        QCOMPARE(box(window, "IP1")->text(), QStringLiteral("123"));
        QCOMPARE(box(window, "XboxPassword")->echoMode(), QLineEdit::Password);
    }

    // An octet the file holds with more than three characters is shown as stored and OK
    // stores it unchanged; the limit is on typing only, so it can be edited down, not up.
    void storedOctetsShowWholeAndStayAsStored()
    {
        ProgramFolder folder;
        const QByteArray stored = fileWith({"1234", "0255", "12", "abcdef", "xbox", "pw"}, 0);
        folder.writeSettingsBytes(stored);
        RecordingMessages msgs;
        QWidget* window = open();
        QCOMPARE(box(window, "IP1")->text(), QStringLiteral("1234"));
        QCOMPARE(box(window, "IP2")->text(), QStringLiteral("0255"));
        QCOMPARE(box(window, "IP4")->text(), QStringLiteral("abcdef"));

        clickOk(window);
        QTRY_VERIFY(WindowRegistry::instance().find(ProgramWindows::kRemote));
        QVERIFY(msgs.shown.isEmpty());
        const QByteArray after = folder.settingsBytes();
        // Compares the four octet records alone, 512 bytes. The rest can't match, because OK takes
        // the password "pw" out of the file.
        QCOMPARE(after.left(4 * 128), stored.left(4 * 128));
        WindowRegistry::instance().close(ProgramWindows::kRemote);

        // Opens the window again, so that editing starts from what OK has just stored.
        window = open();
        QLineEdit* ip1 = box(window, "IP1");
        ip1->setFocus();
        // Puts the cursor at the end with nothing selected, since typing would replace a
        // selection. Focus is set in code because a mouse click would empty the box.
        ip1->end(false);
        QTest::keyClicks(ip1, QStringLiteral("5"));
        QCOMPARE(ip1->text(), QStringLiteral("1234"));
        // Deleting works above the limit: 1234 becomes 123. That is still three characters, so the
        // 4 typed next is refused.
        QTest::keyClick(ip1, Qt::Key_Backspace);
        QCOMPARE(ip1->text(), QStringLiteral("123"));
        QTest::keyClicks(ip1, QStringLiteral("4"));
        QCOMPARE(ip1->text(), QStringLiteral("123"));
        QLineEdit* ip4 = box(window, "IP4");
        ip4->setFocus();
        ip4->home(false);
        // Deleting at the front takes abcdef to bcdef. Five characters are still over the limit,
        // so the z is refused even though the text has become shorter.
        QTest::keyClick(ip4, Qt::Key_Delete);
        QCOMPARE(ip4->text(), QStringLiteral("bcdef"));
        QTest::keyClicks(ip4, QStringLiteral("z"));
        QCOMPARE(ip4->text(), QStringLiteral("bcdef"));
        // Once a click has emptied the box, the usual limit holds again: of 98765 the first three
        // digits stay.
        QTest::mouseClick(ip4, Qt::LeftButton);
        QTest::keyClicks(ip4, QStringLiteral("98765"));
        QCOMPARE(ip4->text(), QStringLiteral("987"));
    }

    // Walks the focus chain from IP1 for as many steps as there are expected names. What comes
    // after Connect isn't looked at.
    void tabOrderFollowsTheBoxes()
    {
        ProgramFolder folder;
        QWidget* window = open();
        window->activateWindow();
        box(window, "IP1")->setFocus();
        const QStringList expected{"IP2", "IP3", "IP4", "XboxUserName", "XboxPassword", "OSWin2k", "Connect"};
        QStringList seen;
        QWidget* w = box(window, "IP1");
        for (int i = 0; i < expected.size(); ++i) {
            w = w->nextInFocusChain();
            // The chain also holds labels, frames and unnamed inner widgets, which are passed
            // over. So is OSWinXP, which makes the two radio buttons count as one stop. The chain
            // is a ring, so the loop comes round to a box that qualifies.
            while (w->focusPolicy() == Qt::NoFocus || !w->isEnabled() || w->objectName().isEmpty()
                   || (w->objectName() == QLatin1String("OSWinXP")))
                w = w->nextInFocusChain();
            seen << w->objectName();
        }
        QCOMPARE(seen, expected);
    }

    // top and rightGap are in twips, 15 to the pixel: 60 is 4 pixels down and 1080 is 72 pixels
    // from the right edge. record9 holds the two bytes expected at offset 1024.
    void okStoresAndPlacesTheRemote_data()
    {
        QTest::addColumn<bool>("windowsXp");
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("rightGap");
        QTest::addColumn<QByteArray>("record9");
        QTest::newRow("Windows XP") << true << 60 << 1080 << QByteArray("\x01\x00", 2);
        QTest::newRow("Windows 9x/Me/2k") << false << 0 << 820 << QByteArray("\x00\x00", 2);
    }

    void okStoresAndPlacesTheRemote()
    {
        QFETCH(bool, windowsXp);
        QFETCH(int, top);
        QFETCH(int, rightGap);
        QFETCH(QByteArray, record9);
        ProgramFolder folder;
        // Skin and colour chosen earlier must survive the configuration's save.
        folder.writeSettingsBytes(fileWith({"", "", "", "", "", "", "Ice", "Red"}, 0));
        RecordingMessages msgs;
        QWidget* window = open();
        // The user name is one space: it counts as filled in and must be stored as it is, without
        // trimming.
        fill(window, {"1", "2", "3", "4", " ", "secret"});
        if (windowsXp)
            QTest::mouseClick(window->findChild<QRadioButton*>(QStringLiteral("OSWinXP")), Qt::LeftButton);
        clickOk(window);
        QVERIFY2(msgs.shown.isEmpty(), qPrintable(msgs.texts().join('|')));

        // The configuration window leaves the registry only after events have run, so this waits
        // for it before the remote is looked up.
        QTRY_VERIFY(!WindowRegistry::instance().find(ProgramWindows::kConnection));
        QWidget* remote = TestWindows::find<QWidget>(ProgramWindows::kRemote);
        QVERIFY(remote);
        QVERIFY(remote->isVisible());
        // Measured against the whole screen, so space taken by panels or a task bar doesn't count.
        // Subtracting the screen's top keeps the check right where the screen doesn't start at
        // zero.
        const QRect screen = remote->screen()->geometry();
        QCOMPARE(pixelsToTwips(remote->y() - screen.top()), top);
        // The gap is kept in twips and placed on whole pixels: within half a pixel.
        const int gap = pixelsToTwips(screen.right() + 1 - (remote->x() + remote->width()));
        // 820 twips are 54.67 pixels, so the window ends up 55 pixels from the edge, which reads
        // back as 825: 5 off, within the half pixel allowed.
        QVERIFY2(qAbs(gap - rightGap) <= kTwipsPerPixel / 2, qPrintable(QString::number(gap)));

        const QByteArray bytes = folder.settingsBytes();
        // Records start at multiples of 128: 384 is the fourth octet, 512 the user name, 640 the
        // password, 768 the skin and 896 the colour. The literal is split because \x00 followed by
        // 1 would be read as a single escape, and its length is given because it holds a zero
        // byte.
        QCOMPARE(bytes.mid(0, 3), QByteArray("\x01\x00" "1", 3));
        QCOMPARE(bytes.mid(384, 3), QByteArray("\x01\x00" "4", 3));
        QCOMPARE(bytes.mid(512, 3), QByteArray("\x01\x00" " ", 3));
        QCOMPARE(bytes.mid(640, 2), QByteArray(2, '\0'));
        QCOMPARE(bytes.mid(768, 5), QByteArray("\x03\x00" "Ice", 5));
        QCOMPARE(bytes.mid(896, 5), QByteArray("\x03\x00" "Red", 5));
        QCOMPARE(bytes.mid(1024, 2), record9);
        // Searches the whole file, so the password may not turn up outside its own record either.
        // Its record has length zero and the text is in the store.
        QVERIFY(!bytes.contains("secret"));
        QCOMPARE(PasswordStore::Load(), QStringLiteral("secret"));
    }

    // The remote's place on the primary screen wherever that screen lies on the desktop (the
    // left of two, the right one, left of or below the desktop's origin), in pixels.
    void remotePlaceOnThePrimaryScreen_data()
    {
        QTest::addColumn<int>("windowsVersion");
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QPoint>("expected");
        // x is the screen's left edge plus its width, less the window's 187 and the gap: 1280 -
        // 187 - 54.67 gives 1038, and for XP 1280 - 187 - 72 gives 1021.
        QTest::newRow("9x, one screen") << 0 << QRect(0, 0, 1280, 1024) << QPoint(1038, 0);
        QTest::newRow("XP, one screen") << 1 << QRect(0, 0, 1280, 1024) << QPoint(1021, 4);
        QTest::newRow("9x, primary right of another") << 0 << QRect(1280, 0, 1920, 1080) << QPoint(2958, 0);
        QTest::newRow("XP, primary right of another") << 1 << QRect(1280, 0, 1920, 1080) << QPoint(2941, 4);
        // The right edge is at 0 here, so x is -241.67 and must become -242: rounding goes to the
        // nearest pixel, where cutting off the fraction would give -241.
        QTest::newRow("9x, primary left of the origin") << 0 << QRect(-1920, 0, 1920, 1080) << QPoint(-242, 0);
        QTest::newRow("XP, primary below another") << 1 << QRect(0, 1024, 1024, 768) << QPoint(765, 1028);
    }

    void remotePlaceOnThePrimaryScreen()
    {
        QFETCH(int, windowsVersion);
        QFETCH(QRect, screen);
        QFETCH(QPoint, expected);
        // remotePlace needs no window and takes the screen as a rectangle, so layouts this
        // computer doesn't have can be tried. 187 is the width of the remote.
        QCOMPARE(ConnectionWindow::remotePlace(qint16(windowsVersion), screen, 187), expected);
    }

    void unknownWindowsChoiceOpensAsWindows2k()
    {
        ProgramFolder folder;
        // 7 is neither of the two known choices, 0 and 1. The window falls back to OSWin2k, and OK
        // then writes 0 over the 7.
        folder.writeSettingsBytes(fileWith({"1", "2", "3", "4", "u", ""}, 7));
        RecordingMessages msgs;
        QWidget* window = open();
        QVERIFY(window->findChild<QRadioButton*>(QStringLiteral("OSWin2k"))->isChecked());
        fill(window, {"1", "2", "3", "4", "u", "p"});
        clickOk(window);
        QTRY_VERIFY(WindowRegistry::instance().find(ProgramWindows::kRemote));
        QCOMPARE(folder.settingsBytes().mid(1024, 2), QByteArray("\x00\x00", 2));
    }

    void earlierVersionPasswordMovesToTheStore()
    {
        ProgramFolder folder;
        folder.writeSettingsBytes(fileWith({"127", "0", "0", "1", "xbox", "old-clear-text"}, 1));
        RecordingMessages msgs;
        QWidget* window = open();
        QCOMPARE(box(window, "XboxPassword")->text(), QStringLiteral("old-clear-text"));
        QVERIFY(window->findChild<QRadioButton*>(QStringLiteral("OSWinXP"))->isChecked());
        // OK is clicked without typing anything: the password shown from the file is enough to
        // move it to the store and empty its record.
        clickOk(window);
        QTRY_VERIFY(WindowRegistry::instance().find(ProgramWindows::kRemote));
        const QByteArray bytes = folder.settingsBytes();
        QVERIFY(!bytes.contains("old-clear-text"));
        QCOMPARE(bytes.mid(640, 2), QByteArray(2, '\0'));
        QCOMPARE(PasswordStore::Load(), QStringLiteral("old-clear-text"));
    }

    void storedPasswordFillsTheBox()
    {
        ProgramFolder folder;
        folder.writeSettingsBytes(fileWith({"1", "2", "3", "4", "xbox", ""}, 0));
        QVERIFY(PasswordStore::Save(QStringLiteral("from the store")));
        QWidget* window = open();
        // The store answers after the window has opened, so the box is polled until the text
        // arrives.
        QTRY_COMPARE(box(window, "XboxPassword")->text(), QStringLiteral("from the store"));

        // Typed before the store answered, the user's text wins.
        WindowRegistry::instance().close(ProgramWindows::kConnection);
        // The window isn't shown and no events run between loading it and setting the text, so the
        // text is in the box before an answer from the store can be handled. OK must then save
        // "typed", not the older password.
        auto* unshown = TestWindows::load<ConnectionWindow>(ProgramWindows::kConnection);
        unshown->XboxPassword->setText(QStringLiteral("typed"));
        RecordingMessages msgs;
        clickOk(unshown);
        QTRY_VERIFY(WindowRegistry::instance().find(ProgramWindows::kRemote));
        QCOMPARE(PasswordStore::Load(), QStringLiteral("typed"));
    }

    // Both rows fail on the user name. 127 characters are one more than the 126 a record has room
    // for, and the second name has no form in Windows-1252, the file's character set.
    void valuesTheFileCannotHoldAreRefused_data()
    {
        QTest::addColumn<QString>("userName");
        QTest::addColumn<QString>("password");
        QTest::newRow("user name of 127 characters") << QString(127, QLatin1Char('u')) << QStringLiteral("p");
        QTest::newRow("user name outside Windows-1252") << QStringLiteral("名前") << QStringLiteral("p");
    }

    void valuesTheFileCannotHoldAreRefused()
    {
        QFETCH(QString, userName);
        QFETCH(QString, password);
        ProgramFolder folder;
        // The file from before is kept to show that a refusal leaves every byte as it was, the
        // octets included.
        const QByteArray before = fileWith({"9", "9", "9", "9", "keep"}, 0);
        folder.writeSettingsBytes(before);
        RecordingMessages msgs;
        QWidget* window = open();
        box(window, "XboxUserName")->setText(userName);
        box(window, "XboxPassword")->setText(password);
        clickOk(window);
        // One message, naming the field at fault. The window stays open so that the user can
        // correct it.
        QCOMPARE(msgs.shown.size(), 1);
        QVERIFY(msgs.shown.first().text.contains(QStringLiteral("Vimbra Username")));
        QVERIFY(window->isVisible());
        QCOMPARE(folder.settingsBytes(), before);
        QVERIFY(!WindowRegistry::instance().find(ProgramWindows::kRemote));
    }

    void longPasswordGoesToTheStoreWhole()
    {
        ProgramFolder folder;
        RecordingMessages msgs;
        QWidget* window = open();
        // 302 characters, two of them outside Windows-1252: too much for a record on both counts.
        // The password is accepted all the same, since it goes to the store and not to the file.
        const QString longPassword = QString(300, QLatin1Char('p')) + QStringLiteral("日本");
        fill(window, {"1", "2", "3", "4", "u", "x"});
        box(window, "XboxPassword")->setText(longPassword);
        clickOk(window);
        QTRY_VERIFY(WindowRegistry::instance().find(ProgramWindows::kRemote));
        QCOMPARE(PasswordStore::Load(), longPassword);
    }

    void escapeClosesWithoutStoring()
    {
        ProgramFolder folder;
        auto* window = open();
        QSignalSpy cancelled(window, &ConnectionWindow::cancelled);
        fill(window, {"1", "2", "3", "4", "u", "p"});
        // The key goes to one of the boxes and must still reach the window. cancelled comes at
        // once, while the window leaves the registry a little later, hence the wait.
        QTest::keyClick(box(window, "IP3"), Qt::Key_Escape);
        QCOMPARE(cancelled.size(), 1);
        QTRY_VERIFY(!WindowRegistry::instance().find(ProgramWindows::kConnection));
        QCOMPARE(folder.settingsBytes(), QByteArray());
        QVERIFY(!WindowRegistry::instance().find(ProgramWindows::kRemote));
    }

    // Return in the last box does what a click on OK does: the remote appears.
    void enterIsOk()
    {
        ProgramFolder folder;
        RecordingMessages msgs;
        QWidget* window = open();
        fill(window, {"1", "2", "3", "4", "u", "p"});
        QTest::keyClick(box(window, "XboxPassword"), Qt::Key_Return);
        QTRY_VERIFY(WindowRegistry::instance().find(ProgramWindows::kRemote));
    }

    void screenshot()
    {
        ProgramFolder folder;
        // The choice 1 makes the picture show Windows XP selected, with the address filled in.
        folder.writeSettingsBytes(fileWith({"192", "168", "0", "10", "xbox"}, 1));
        QWidget* window = open();
        const QString out = ProgramFolder::screenshotPath(QStringLiteral("configuration-window.png"));
        QVERIFY(window->grab().save(out));
    }
};

VR_TEST_MAIN(TestConnectionWindow)
#include "test_connection_window.moc"
