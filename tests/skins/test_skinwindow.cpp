// The skin chooser as the user meets it: the skins it lists, what selecting one does to the
// remote and to ip.dat, the readme it reads, the unseen folder list under the keyboard, and
// the text colour that follows the colour list and is stored when the chooser closes.

#include "platform/FolderList.h"
#include "platform/Label.h"
#include "platform/PictureBox.h"
#include "platform/Timer.h"
#include "platform/WindowRegistry.h"
#include "remote/RemoteWindow.h"
#include "settings/core/SettingsRecord.h"
#include "skins/ReadmeBox.h"
#include "skins/SkinFixture.h"
#include "skins/SkinWindow.h"
#include "support/ProgramFolder.h"
#include "support/RecordingMessages.h"
#include "support/TestMain.h"
#include "support/TestWindows.h"

#include <QComboBox>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>
#include <optional>

using namespace SkinFixture;

namespace {

// The spacing of records in the settings file; without() uses it to cut one out.
constexpr int kRecordSize = 128;

// One program run: a program folder, the remote and (once opened) the chooser, both made
// through the window registry as the program makes them.
class Session {
public:
    Session()
    {
        registerProgramWindows();
    }
    // The body runs before the members are destroyed, so the windows close while the program
    // folder and the message recorder still exist. Closing the chooser can write to the settings
    // file, so it needs that folder.
    ~Session()
    {
        TestWindows::closeAndForgetAll();
    }

    RemoteWindow* startRemote()
    {
        remote = TestWindows::load<RemoteWindow>(ProgramWindows::kRemote);
        return remote;
    }
    SkinWindow* openChooser()
    {
        chooser = TestWindows::show<SkinWindow>(ProgramWindows::kSkinChooser);
        return chooser;
    }

    QStringList listed() const
    {
        QStringList names;
        for (int i = 0; i < chooser->SkinBrowser->count(); ++i)
            names.append(chooser->SkinBrowser->item(i)->text());
        return names;
    }

    // Clicks the `occurrence`-th entry named `name`, as the user would.
    void select(const QString& name, int occurrence = 0)
    {
        QListWidget* list = chooser->SkinBrowser;
        for (int i = 0; i < list->count(); ++i) {
            // The count goes down only on entries whose name matches, because || skips its right
            // side for the others. With RV5, Nested, RV5 and occurrence 1, the first RV5 uses up
            // the count and the click lands on the third entry.
            if (list->item(i)->text() != name || occurrence-- > 0)
                continue;
            // The row must be scrolled into view first, or its centre could lie outside the
            // viewport and the click would miss it.
            list->scrollToItem(list->item(i));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(i)).center());
            return;
        }
        // QFAIL marks the test as failed but returns only from this helper, so the calling test
        // goes on with its next line.
        QFAIL(qPrintable(QStringLiteral("no entry %1").arg(name)));
    }

    void chooseColour(const QString& name)
    {
        QComboBox* combo = chooser->CmbTextColour;
        const int target = combo->findText(name);
        QVERIFY(target >= 0);
        // Walks to the colour with single key presses, as a user would, so the list passes through
        // each colour in between. One of the two loops does nothing, depending on which side the
        // target lies.
        while (combo->currentIndex() < target)
            QTest::keyClick(combo, Qt::Key_Down);
        while (combo->currentIndex() > target)
            QTest::keyClick(combo, Qt::Key_Up);
        QCOMPARE(combo->currentText(), name);
    }

    // Opens the file anew at each call, so it reports what is on disk now.
    QString record(int number) const { return readRecord(program.settingsFile(), number); }

    ProgramFolder program;
    RecordingMessages messages;
    // Session neither deletes these pointers nor resets them when a window closes. The windows are
    // dealt with by closeAndForgetAll, so a test that closes one should ask the registry whether
    // it still exists.
    RemoteWindow* remote = nullptr;
    SkinWindow* chooser = nullptr;
};

void fillRecords(const QString& settingsPath)
{
    for (int record = 1; record <= 9; ++record) {
        // This record is left out because the loop writes text. Filling the others with distinct
        // values makes a stray write to any of them visible.
        if (record != SettingsRecords::WindowsVersion)
            writeRecord(settingsPath, record, QStringLiteral("value %1").arg(record));
    }
    // These two replace the filler just written, since the windows look them up as real names.
    writeRecord(settingsPath, SettingsRecords::SkinName, QStringLiteral("RV5"));
    writeRecord(settingsPath, SettingsRecords::TextColourName, QStringLiteral("Pink"));
}

// The file without record `record` (the last record may be cut short), to compare the rest.
QByteArray without(const QByteArray& bytes, int record)
{
    // For record 7 the cut starts at 768, so bytes 0 to 767 and those from 896 on are kept. If the
    // file ends before that, mid simply returns nothing.
    const qsizetype offset = qsizetype(record - 1) * kRecordSize;
    return bytes.left(offset) + bytes.mid(offset + kRecordSize);
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Counts palette changes, which is what recolouring a label amounts to.
class PaletteChanges : public QObject {
public:
    explicit PaletteChanges(std::initializer_list<QWidget*> widgets)
    {
        for (QWidget* w : widgets)
            w->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::PaletteChange)
            ++count;
        // Returning false passes the event on, so the widget still handles it and the counting
        // does not alter what is measured.
        return false;
    }
    int count = 0;
};

} // namespace

// Each test has its own Session and prepares its skins and records before opening the chooser,
// which makes its list at that moment. Skins that must be told apart get different variant
// numbers, and the colours of the pictures then show which one was loaded.
class SkinChooser : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void listsOnlyFoldersWithMainPicture();
    void missingSkinsFolderListsNothing();
    void folderListHoldsFocusAndEnterAddsASecondScan();
    void enterOnTheCurrentFolderScansNothing();
    void enterOnAFolderGoneMeanwhileChangesNothing();
    void tabbingIntoTheListAppliesNothing();

    void selectionAppliesSkinAndStoresRecord7Only();
    void selectionStopsAtFirstMissingFile_data();
    void selectionStopsAtFirstMissingFile();
    void selectionWithUnwritableSettingsStillApplies();
    void nameTooLongForItsRecordStillApplies();
    void readme_data();
    void readme();
    void readmeIsFoundWhateverTheLetterCaseAndEmptiedOnNextSelection();

    void colourFollowsTheListAndIsStoredOnClose();
    void closingWithoutChoosingLeavesRecord8();
    void choosingTheColourInEffectRepaintsNothing();
    void closingBeforeTheChoiceReachedTheRemoteKeepsRecord8();
    void remoteCloseButtonClosesChooserWhichStoresColour();
};

void SkinChooser::listsOnlyFoldersWithMainPicture()
{
    Session s;
    const QString skins = s.program.filePath(QStringLiteral("skins"));
    writeSkin(skins + QStringLiteral("/RV5"));
    writeSkin(skins + QStringLiteral("/ice"));
    writeSkin(skins + QStringLiteral("/Alpha"));
    // The upper-case name must be found too, even on a file system that tells letter cases apart.
    QVERIFY(QFile::rename(skins + QStringLiteral("/Alpha/main.jpg"), skins + QStringLiteral("/Alpha/MAIN.JPG")));
    // All the pictures except main.jpg are there, so only the missing main picture can keep this
    // folder off the list.
    writeSkin(skins + QStringLiteral("/Old"), 0, {QStringLiteral("main.jpg")});
    QDir().mkpath(skins + QStringLiteral("/Odd/main.jpg")); // a folder, which cannot be read as a file
    writeFile(skins + QStringLiteral("/notes.jpg"), "not a folder");
    s.startRemote();

    s.openChooser();

    // The order ignores letter case: sorted by character code, "RV5" would come before "ice".
    QCOMPARE(s.listed(), (QStringList{QStringLiteral("Alpha"), QStringLiteral("ice"), QStringLiteral("RV5")}));
    // Opening the chooser selects nothing: no colour is shown and no readme is read until the user
    // picks something.
    QCOMPARE(s.chooser->CmbTextColour->currentText(), QString());
    QCOMPARE(s.chooser->Description->text(), QString());
    QVERIFY(s.messages.shown.isEmpty());
}

void SkinChooser::missingSkinsFolderListsNothing()
{
    // No skins folder is made here. Its absence must give an empty list without any message to the
    // user.
    Session s;
    s.startRemote();
    s.openChooser();
    QCOMPARE(s.chooser->SkinBrowser->count(), 0);
    QVERIFY(s.messages.shown.isEmpty());
}

void SkinChooser::folderListHoldsFocusAndEnterAddsASecondScan()
{
    Session s;
    const QString skins = s.program.filePath(QStringLiteral("skins"));
    writeSkin(skins + QStringLiteral("/RV5"), 0);
    // "Extra" sorts before "RV5", so one press of Down from the current folder reaches it.
    QDir().mkpath(skins + QStringLiteral("/Extra")); // first sub-folder, itself no skin
    writeSkin(skins + QStringLiteral("/Extra/Nested"), 2);
    writeSkin(skins + QStringLiteral("/Extra/RV5"), 3);
    writeFile(skins + QStringLiteral("/Extra/RV5/Readme.txt"), "the inner one");
    s.startRemote();
    s.openChooser();
    QCOMPARE(s.listed(), QStringList{QStringLiteral("RV5")});
    // The folder list has the focus as soon as the chooser opens, so keys go there before the user
    // has clicked anything.
    QCOMPARE(s.chooser->focusWidget(), s.chooser->Dir);

    QTest::keyClick(s.chooser->Dir, Qt::Key_Down);
    QTest::keyClick(s.chooser->Dir, Qt::Key_Return);

    QCOMPARE(QDir(s.chooser->Dir->path()).dirName(), QStringLiteral("Extra"));
    // The second scan adds to the list and does not replace it. The first entry comes from the
    // skins folder and the other two from Extra, so "RV5" stands there twice.
    QCOMPARE(s.listed(), (QStringList{QStringLiteral("RV5"), QStringLiteral("Nested"), QStringLiteral("RV5")}));
    // Selections now look in the opened folder, whichever scan listed the name.
    s.select(QStringLiteral("RV5"), 0);
    // The click was on the first RV5, listed by the outer scan, yet the pictures are variant 3
    // from Extra/RV5 and not variant 0.
    QVERIFY(isPictureOf(s.remote->picture(), QStringLiteral("main.jpg"), 3));
    QVERIFY(isPictureOf(s.remote->PicOpenTray->picture(), QStringLiteral("buttonoff.jpg"), 3));
    QCOMPARE(s.chooser->Description->text(), QStringLiteral("the inner one"));
    QCOMPARE(s.record(SettingsRecords::SkinName), QStringLiteral("RV5"));
}

void SkinChooser::enterOnTheCurrentFolderScansNothing()
{
    Session s;
    writeSkin(s.program.filePath(QStringLiteral("skins/RV5")));
    s.startRemote();
    s.openChooser();

    // The highlighted entry is the skins folder itself: the same folder, so no new scan.
    QTest::keyClick(s.chooser->Dir, Qt::Key_Return);

    // A second scan would have appended RV5 again, so one entry proves that none took place.
    QCOMPARE(s.listed(), QStringList{QStringLiteral("RV5")});
}

void SkinChooser::enterOnAFolderGoneMeanwhileChangesNothing()
{
    Session s;
    const QString skins = s.program.filePath(QStringLiteral("skins"));
    writeSkin(skins + QStringLiteral("/RV5"));
    writeSkin(skins + QStringLiteral("/Gone/Inner"));
    s.startRemote();
    s.openChooser();
    const QString before = s.chooser->Dir->path();
    // The chooser is already open, so its folder list still holds "Gone" as the first entry, and
    // Down followed by Return tries to open it.
    QVERIFY(QDir(skins + QStringLiteral("/Gone")).removeRecursively());

    QTest::keyClick(s.chooser->Dir, Qt::Key_Down);
    QTest::keyClick(s.chooser->Dir, Qt::Key_Return);

    QCOMPARE(s.chooser->Dir->path(), before);
    QCOMPARE(s.listed(), QStringList{QStringLiteral("RV5")});
    QVERIFY(s.messages.shown.isEmpty());
}

void SkinChooser::tabbingIntoTheListAppliesNothing()
{
    Session s;
    writeSkin(s.program.filePath(QStringLiteral("skins/RV5")), 0);
    writeSkin(s.program.filePath(QStringLiteral("skins/Ice")), 1);
    writeRecord(s.program.settingsFile(), SettingsRecords::SkinName, QStringLiteral("RV5"));
    s.startRemote();
    s.openChooser();
    // Tab moves the focus only inside an active window, and QApplication::focusWidget reports none
    // without one, so the test waits for activation.
    s.chooser->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(s.chooser));

    QTest::keyClick(s.chooser->Dir, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), s.chooser->SkinBrowser);
    QCOMPARE(s.record(SettingsRecords::SkinName), QStringLiteral("RV5"));
    QVERIFY(isPictureOf(s.remote->picture(), QStringLiteral("main.jpg"), 0));

    // The keyboard selects, and a selection applies.
    QTest::keyClick(s.chooser->SkinBrowser, Qt::Key_Down);
    QVERIFY(!s.chooser->SkinBrowser->selectedItems().isEmpty());
    // The test does not fix which entry the first Down selects; it only asks that the record
    // follows whatever became selected.
    const QString chosen = s.chooser->SkinBrowser->selectedItems().first()->text();
    QCOMPARE(s.record(SettingsRecords::SkinName), chosen);
}

void SkinChooser::selectionAppliesSkinAndStoresRecord7Only()
{
    Session s;
    writeSkin(s.program.filePath(QStringLiteral("skins/RV5")), 0);
    writeSkin(s.program.filePath(QStringLiteral("skins/Ice")), 1);
    // Every record is filled first, so a write that went to the wrong one would show in the byte
    // comparison.
    fillRecords(s.program.settingsFile());
    const QByteArray before = s.program.settingsBytes();
    s.startRemote();
    s.openChooser();

    s.select(QStringLiteral("Ice"));

    QCOMPARE(s.record(SettingsRecords::SkinName), QStringLiteral("Ice"));
    // The skin's own record is cut from both copies, and what is left must match byte for byte,
    // including the padding and the size.
    QCOMPARE(without(s.program.settingsBytes(), SettingsRecords::SkinName), without(before, SettingsRecords::SkinName));
    for (qsizetype i = 0; i < kFiles.size(); ++i) {
        // The first holder name is empty because main.jpg goes to the window, so index 0 checks
        // the picture of the remote itself.
        auto* holder = kHolders[i].isEmpty() ? s.remote : s.remote->findChild<PictureBox*>(kHolders[i]);
        QVERIFY2(isPictureOf(holder->picture(), kFiles[i], 1), qPrintable(kFiles[i]));
    }
    for (const Face& f : kFaces) {
        // Compares handles and not pixels: a face must carry the very picture of its off holder,
        // not merely one that looks the same.
        QCOMPARE(s.remote->findChild<PictureBox*>(f.face)->picture().handle(),
                 s.remote->findChild<PictureBox*>(f.off)->picture().handle());
    }
    QVERIFY(s.messages.shown.isEmpty());
}

// One row for each file. The index is also the place in the loading order, which is what lets the
// test tell the holders before the gap from those after it.
void SkinChooser::selectionStopsAtFirstMissingFile_data()
{
    QTest::addColumn<int>("missing");
    for (int i = 0; i < int(kFiles.size()); ++i)
        QTest::newRow(qPrintable(kFiles[i])) << i;
}

void SkinChooser::selectionStopsAtFirstMissingFile()
{
    QFETCH(int, missing);
    Session s;
    writeSkin(s.program.filePath(QStringLiteral("skins/RV5")), 0);
    writeSkin(s.program.filePath(QStringLiteral("skins/Broken")), 1);
    s.startRemote();
    // The handles are taken before the selection, so "unchanged" can later mean the same picture
    // and not just the same colours.
    QList<quintptr> holdersBefore;
    for (const QString& holder : kHolders)
        holdersBefore.append((holder.isEmpty() ? s.remote : s.remote->findChild<PictureBox*>(holder))->picture().handle());
    QList<quintptr> facesBefore;
    for (const Face& f : kFaces)
        facesBefore.append(s.remote->findChild<PictureBox*>(f.face)->picture().handle());
    s.openChooser();
    // Listed while whole, then a file goes missing before the user selects it.
    QVERIFY(QFile::remove(s.program.filePath(QStringLiteral("skins/Broken/") + kFiles[missing])));

    s.select(QStringLiteral("Broken"));

    for (qsizetype i = 0; i < kFiles.size(); ++i) {
        const auto* holder = kHolders[i].isEmpty() ? s.remote : s.remote->findChild<PictureBox*>(kHolders[i]);
        // With 3 missing (connecton.jpg), holders 0 to 2 show the new skin, while 3 to 6 keep
        // their old handles although the files after the gap exist. With 0 missing nothing changes
        // at all.
        if (i < missing)
            QVERIFY2(isPictureOf(holder->picture(), kFiles[i], 1), qPrintable(kFiles[i]));
        else
            QVERIFY2(holder->picture().handle() == holdersBefore[i], qPrintable(kFiles[i]));
    }
    // No face takes anything: every button keeps the picture it had.
    for (size_t i = 0; i < std::size(kFaces); ++i)
        QCOMPARE(s.remote->findChild<PictureBox*>(kFaces[i].face)->picture().handle(), facesBefore[qsizetype(i)]);
    // The name is stored even though loading stopped part of the way, so the record tells what was
    // chosen and not what was fully loaded.
    QCOMPARE(s.record(SettingsRecords::SkinName), QStringLiteral("Broken"));
    QVERIFY(s.messages.shown.isEmpty());
}

void SkinChooser::selectionWithUnwritableSettingsStillApplies()
{
    Session s;
    writeSkin(s.program.filePath(QStringLiteral("skins/Ice")), 1);
    s.startRemote();
    s.openChooser();
    // The result is ignored because there may be no file yet. Whatever is there must go, or the
    // folder of that name could not be made.
    QFile::remove(s.program.settingsFile());
    QVERIFY(QDir().mkpath(s.program.settingsFile())); // ip.dat is now a folder

    s.select(QStringLiteral("Ice"));

    // PicSkin takes its face from minibuttonoff.jpg, the last file loaded, so seeing it shows that
    // the selection ran through to the end.
    QVERIFY(isPictureOf(s.remote->PicSkin->picture(), QStringLiteral("minibuttonoff.jpg"), 1));
    QVERIFY(QFileInfo(s.program.settingsFile()).isDir());
    QVERIFY(s.messages.shown.isEmpty());
    s.chooser->close();
    QVERIFY(s.messages.shown.isEmpty());
}

void SkinChooser::nameTooLongForItsRecordStillApplies()
{
    Session s;
    // A record holds 126 bytes of text, so a name of 130 characters can be a folder but cannot be
    // stored.
    const QString longName = QString(130, QLatin1Char('n'));
    writeSkin(s.program.filePath(QStringLiteral("skins/") + longName), 1);
    writeRecord(s.program.settingsFile(), SettingsRecords::SkinName, QStringLiteral("RV5"));
    s.startRemote();
    s.openChooser();

    s.select(longName);

    // The old name stays whole: the long one is neither cut to fit nor allowed to blank the
    // record.
    QCOMPARE(s.record(SettingsRecords::SkinName), QStringLiteral("RV5"));
    QVERIFY(isPictureOf(s.remote->picture(), QStringLiteral("main.jpg"), 1));
}

// The rows fix these rules: CR LF or a lone CR ends a line, a lone LF belongs to its line, empty
// lines at the start are dropped, and the lines are joined again with CR LF but without one after
// the last.
void SkinChooser::readme_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::newRow("CR LF lines") << QByteArray("one\r\ntwo\r\n") << QStringLiteral("one\r\ntwo");
    QTest::newRow("leading empty lines dropped") << QByteArray("\r\n\r\nfirst\r\nsecond") << QStringLiteral("first\r\nsecond");
    QTest::newRow("inner empty lines kept") << QByteArray("a\r\n\r\n\r\nb") << QStringLiteral("a\r\n\r\n\r\nb");
    QTest::newRow("CR alone ends a line") << QByteArray("a\rb\rc") << QStringLiteral("a\r\nb\r\nc");
    QTest::newRow("LF alone stays in its line") << QByteArray("a\nb\r\nc") << QStringLiteral("a\nb\r\nc");
    QTest::newRow("CR CR LF is two line ends") << QByteArray("a\r\r\nb") << QStringLiteral("a\r\n\r\nb");
    // Splits into an empty line, "a" with its LF, "b", an empty line and "c" with its LF. The
    // first is dropped for being empty at the start; the inner one stays and gives the double CR
    // LF after "b".
    QTest::newRow("mixed") << QByteArray("\ra\n\rb\r\r\nc\n") << QStringLiteral("a\n\r\nb\r\n\r\nc\n");
    // The text ends in two line ends, so the lines are "a" and an empty one; joining them leaves
    // one CR LF at the end.
    QTest::newRow("trailing empty line") << QByteArray("a\r\n\r\n") << QStringLiteral("a\r\n");
    QTest::newRow("only empty lines") << QByteArray("\r\n\r\n\r") << QString();
    QTest::newRow("empty file") << QByteArray() << QString();
    QTest::newRow("no line end") << QByteArray("single") << QStringLiteral("single");
    QTest::newRow("Windows-1252") << QByteArray("caf\xe9 \x80") << QStringLiteral("caf\u00e9 \u20ac");
    // The byte order mark switches the decoding from Windows-1252 to UTF-8 and is not shown
    // itself.
    QTest::newRow("UTF-8 with byte order mark") << QByteArray("\xef\xbb\xbf" "caf\xc3\xa9") << QStringLiteral("caf\u00e9");
}

void SkinChooser::readme()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    Session s;
    writeSkin(s.program.filePath(QStringLiteral("skins/RV5")));
    writeFile(s.program.filePath(QStringLiteral("skins/RV5/Readme.txt")), bytes);
    s.startRemote();
    s.openChooser();

    s.select(QStringLiteral("RV5"));

    QCOMPARE(s.chooser->Description->text(), shown);
}

void SkinChooser::readmeIsFoundWhateverTheLetterCaseAndEmptiedOnNextSelection()
{
    Session s;
    writeSkin(s.program.filePath(QStringLiteral("skins/RV5")));
    writeFile(s.program.filePath(QStringLiteral("skins/RV5/README.TXT")), "About RV5");
    writeSkin(s.program.filePath(QStringLiteral("skins/Plain")));
    writeSkin(s.program.filePath(QStringLiteral("skins/Odd")));
    // A folder named Readme.txt: the name is found but cannot be read as a file, and that must
    // look the same as having no readme.
    QDir().mkpath(s.program.filePath(QStringLiteral("skins/Odd/Readme.txt")));
    s.startRemote();
    s.openChooser();

    s.select(QStringLiteral("RV5"));
    QCOMPARE(s.chooser->Description->text(), QStringLiteral("About RV5"));
    s.select(QStringLiteral("Plain"));
    QCOMPARE(s.chooser->Description->text(), QString());
    // Selected again so that there is text to clear; after Plain the box was already empty, and
    // the check on Odd would prove nothing.
    s.select(QStringLiteral("RV5"));
    s.select(QStringLiteral("Odd"));
    QCOMPARE(s.chooser->Description->text(), QString());
    QVERIFY(s.messages.shown.isEmpty());
}

void SkinChooser::colourFollowsTheListAndIsStoredOnClose()
{
    Session s;
    fillRecords(s.program.settingsFile());
    const QByteArray before = s.program.settingsBytes();
    s.startRemote();
    // The colour value is laid out as 0x00BBGGRR, so this one is blue FF, green C0 and red FF.
    QCOMPARE(s.remote->v->foreColour(), 0x00FFC0FFu); // Pink from record 8
    s.openChooser();

    s.chooseColour(QStringLiteral("Red"));
    // The colour arrives with a tick of the chooser's timer and not with the key press, so the
    // check has to wait for it.
    QTRY_COMPARE(s.remote->v->foreColour(), 0x000000FFu);
    QCOMPARE(s.remote->LblConnectionStatus->foreColour(), 0x000000FFu);
    s.chooseColour(QStringLiteral("Green"));
    QTRY_COMPARE(s.remote->v->foreColour(), 0x0000FF00u);
    QCOMPARE(s.remote->LblConnectionStatus->foreColour(), 0x0000FF00u);
    // Only the two text labels follow the choice: their shadows stay black, and a button label
    // keeps the system colour.
    QCOMPARE(s.remote->LblVShadow->foreColour(), 0x00000000u);
    QCOMPARE(s.remote->LblConnectShadow->foreColour(), 0x00000000u);
    QCOMPARE(s.remote->LblSkin->foreColour(), kSystemButtonText);
    // Live only: nothing is stored until the chooser closes.
    QCOMPARE(s.program.settingsBytes(), before);

    s.chooser->close();

    // Red was in effect for a while, but only the colour in effect at closing reaches the file.
    QCOMPARE(s.record(SettingsRecords::TextColourName), QStringLiteral("Green"));
    QCOMPARE(without(s.program.settingsBytes(), SettingsRecords::TextColourName),
             without(before, SettingsRecords::TextColourName));
    QCOMPARE(s.remote->v->foreColour(), 0x0000FF00u);
}

void SkinChooser::closingWithoutChoosingLeavesRecord8()
{
    Session s;
    fillRecords(s.program.settingsFile());
    const QByteArray before = s.program.settingsBytes();
    s.startRemote();
    s.openChooser();
    QTest::qWait(250); // a few ticks with nothing chosen

    s.chooser->close();

    // Compares the whole file, so even rewriting record 8 with the same name but different padding
    // would fail.
    QCOMPARE(s.program.settingsBytes(), before);
    QCOMPARE(s.remote->v->foreColour(), 0x00FFC0FFu);
}

void SkinChooser::choosingTheColourInEffectRepaintsNothing()
{
    Session s;
    writeRecord(s.program.settingsFile(), SettingsRecords::TextColourName, QStringLiteral("Blue"));
    s.startRemote();
    QCOMPARE(s.remote->v->foreColour(), 0x00FCC99Au);
    s.openChooser();
    // Installed after the remote has taken its colour from the record, so only changes made from
    // here on are counted.
    PaletteChanges changes{s.remote->v, s.remote->LblConnectionStatus};

    QSignalSpy ticks(s.chooser->TmrSetTextColour, &Timer::timeout);
    s.chooseColour(QStringLiteral("Blue"));
    // At least one tick must have passed after the choice, or a count of zero would only mean that
    // the timer had not run yet.
    QTRY_VERIFY(ticks.count() >= 1);
    QTest::qWait(250);

    QCOMPARE(changes.count, 0);
    s.chooser->close();
    QCOMPARE(s.record(SettingsRecords::TextColourName), QStringLiteral("Blue"));
}

void SkinChooser::closingBeforeTheChoiceReachedTheRemoteKeepsRecord8()
{
    Session s;
    writeRecord(s.program.settingsFile(), SettingsRecords::TextColourName, QStringLiteral("Pink"));
    s.startRemote();
    s.openChooser();

    s.chooseColour(QStringLiteral("Red"));
    // Nothing between the choice and this call waits for the timer, so the remote still has its
    // old colour when the chooser closes.
    s.chooser->close(); // before the next tick

    // The list shows Red, but the record keeps Pink: a choice counts only once a tick has carried
    // it to the remote.
    QCOMPARE(s.record(SettingsRecords::TextColourName), QStringLiteral("Pink"));
    QCOMPARE(s.remote->v->foreColour(), 0x00FFC0FFu);
}

void SkinChooser::remoteCloseButtonClosesChooserWhichStoresColour()
{
    Session s;
    s.startRemote();
    s.openChooser();
    s.chooseColour(QStringLiteral("Yellow"));
    // Waits until the remote shows the colour, since a choice that has not arrived there would not
    // be stored by the closing below.
    QTRY_COMPARE(s.remote->v->foreColour(), 0x0000FFFFu);

    s.remote->BtnClose_Click();

    // Asks the registry and not s.chooser, because that pointer says nothing about whether the
    // window still exists.
    QVERIFY(!WindowRegistry::instance().find(ProgramWindows::kSkinChooser));
    QCOMPARE(s.record(SettingsRecords::TextColourName), QStringLiteral("Yellow"));
}

VR_TEST_MAIN(SkinChooser)
#include "test_skinwindow.moc"
