// The remote wearing the skin named in the settings when it starts, and the text colour it
// starts with: which pictures each box ends up with when files, folders or names are wrong.

#include "platform/Label.h"
#include "platform/PictureBox.h"
#include "remote/RemoteWindow.h"
#include "settings/core/SettingsRecord.h"
#include "skins/SkinFixture.h"
#include "support/ProgramFolder.h"
#include "support/RecordingMessages.h"
#include "support/TestMain.h"

#include <QTest>
#include <memory>

using namespace SkinFixture;

namespace {

// An empty name stands for the window itself, which is how the main picture is reached through the
// same lookup as the child boxes. Otherwise children are searched at any depth. The result is null
// when the window is no PictureBox or no child has that name and type; the tests dereference it
// unchecked, so a renamed control crashes the test rather than failing it.
PictureBox* box(QWidget* window, const QString& name)
{
    return name.isEmpty() ? qobject_cast<PictureBox*>(window) : window->findChild<PictureBox*>(name);
}

PictureBox* box(QWidget* window, const char* name)
{
    return box(window, QLatin1String(name));
}

// Renders the window with its child controls into an image, so a control lying over the point
// would hide the window's own background. The grab has the widget's current size, so a test sets
// the height first and picks a point inside it.
QColor pixelAt(QWidget* window, QPoint point)
{
    return window->grab().toImage().pixelColor(point);
}

} // namespace

// The window loads its skin and text colour while it is being constructed. Each test therefore
// creates the ProgramFolder, writes the skins and the settings record, and only then declares the
// RemoteWindow; anything written later is seen only after another LoadSkin(). Qt Test runs a slot
// once for each row of the matching _data slot.
class StartupSkin : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void namedSkinIsWorn_data();
    void namedSkinIsWorn();
    void missingFileLeavesOnlyItsBoxesEmpty_data();
    void missingFileLeavesOnlyItsBoxesEmpty();
    void nameThatNamesNoSkinSetsNoPicture_data();
    void nameThatNamesNoSkinSetsNoPicture();
    void skinIsFoundWhateverTheLetterCase();
    void fileThatIsNoPictureIsSkipped();
    void smallMainPictureLeavesGreyBeyondIt();
    void identicalOnAndOffFilesAreStillTwoPictures();
    void skinNameIsReadAfresh();
    void textColourAtStartup_data();
    void textColourAtStartup();
};

void StartupSkin::namedSkinIsWorn_data()
{
    QTest::addColumn<QString>("record7");
    // The folder expected to be worn, which differs from the stored name when the record is empty.
    QTest::addColumn<QString>("folder");
    QTest::newRow("empty record: RV5") << QString() << QStringLiteral("RV5");
    QTest::newRow("named skin") << QStringLiteral("Ice") << QStringLiteral("Ice");
}

void StartupSkin::namedSkinIsWorn()
{
    QFETCH(QString, record7);
    QFETCH(QString, folder);
    ProgramFolder program;
    // Both skins are present in every row and written as different variants, so pictures taken
    // from the wrong folder fail the check instead of passing by likeness.
    writeSkin(program.filePath(QStringLiteral("skins/RV5")), 0);
    writeSkin(program.filePath(QStringLiteral("skins/Ice")), 1);
    writeRecord(program.settingsFile(), SettingsRecords::SkinName, record7);
    const int variant = folder == QLatin1String("RV5") ? 0 : 1;
    // Created before the window so that a message raised during construction is there for the last
    // check to find.
    RecordingMessages messages;

    RemoteWindow remote;

    // kFiles and kHolders run in parallel: the file at index i belongs in the box named at index
    // i, so the two lists must keep the same order and length.
    for (qsizetype i = 0; i < kFiles.size(); ++i)
        QVERIFY2(isPictureOf(box(&remote, kHolders[i])->picture(), kFiles[i], variant), qPrintable(kFiles[i]));
    // Every face shows its off picture: the holder's very picture, not a copy.
    for (const Face& f : kFaces) {
        // Two empty pictures also have equal handles, as the missing-file test relies on, so
        // without this check the comparison below would pass with nothing loaded.
        QVERIFY(!box(&remote, f.face)->picture().isNull());
        QCOMPARE(box(&remote, f.face)->picture().handle(), box(&remote, f.off)->picture().handle());
    }
    QVERIFY(messages.shown.isEmpty());
}

void StartupSkin::missingFileLeavesOnlyItsBoxesEmpty_data()
{
    QTest::addColumn<QString>("missing");
    for (const QString& file : kFiles)
        QTest::newRow(qPrintable(file)) << file;
}

void StartupSkin::missingFileLeavesOnlyItsBoxesEmpty()
{
    QFETCH(QString, missing);
    ProgramFolder program;
    // No skin name is stored, so the window falls back to RV5. The list in braces names the files
    // left out of the folder.
    writeSkin(program.filePath(QStringLiteral("skins/RV5")), 0, {missing});

    RemoteWindow remote;

    // Each load stands alone: only the missing file's box is empty...
    for (qsizetype i = 0; i < kFiles.size(); ++i) {
        const Picture& picture = box(&remote, kHolders[i])->picture();
        if (kFiles[i] == missing)
            QVERIFY2(picture.isNull(), qPrintable(kFiles[i]));
        else
            QVERIFY2(isPictureOf(picture, kFiles[i]), qPrintable(kFiles[i]));
    }
    // ...and the faces still take their holders, empty or not.
    for (const Face& f : kFaces)
        QCOMPARE(box(&remote, f.face)->picture().handle(), box(&remote, f.off)->picture().handle());
}

void StartupSkin::nameThatNamesNoSkinSetsNoPicture_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("no such folder") << QStringLiteral("Gone");
    QTest::newRow("dot") << QStringLiteral(".");
    QTest::newRow("dot dot") << QStringLiteral("..");
    QTest::newRow("up and over") << QStringLiteral("../outside");
    // If the back slash were taken as a separator, this would lead to the same outside folder as
    // the row above.
    QTest::newRow("back slash") << QStringLiteral("..\\outside");
    QTest::newRow("into a sub-folder") << QStringLiteral("RV5/inner");
    QTest::newRow("absolute") << QStringLiteral("/tmp");
}

void StartupSkin::nameThatNamesNoSkinSetsNoPicture()
{
    QFETCH(QString, name);
    ProgramFolder program;
    // Pictures wherever a name that leaves the skins folder would lead.
    writeSkin(program.path(), 0);
    // With these folders filled, "." would lead to skins, ".." to the program folder, "../outside"
    // here and "RV5/inner" to the sub-folder. Empty boxes then show that the name was refused, not
    // merely that no files were found.
    writeSkin(program.filePath(QStringLiteral("outside")), 0);
    writeSkin(program.filePath(QStringLiteral("skins")), 0);
    writeSkin(program.filePath(QStringLiteral("skins/RV5/inner")), 0);
    writeRecord(program.settingsFile(), SettingsRecords::SkinName, name);
    RecordingMessages messages;

    RemoteWindow remote;

    QVERIFY(remote.picture().isNull());
    for (const QString& holder : kHolders)
        QVERIFY(box(&remote, holder)->picture().isNull());
    for (const Face& f : kFaces)
        QVERIFY(box(&remote, f.face)->picture().isNull());
    QVERIFY(messages.shown.isEmpty());
    // A grey window where no control lies.
    remote.setHeightTwips(3570);
    QCOMPARE(pixelAt(&remote, {100, 40}), QColor(0x80, 0x80, 0x80));
}

void StartupSkin::skinIsFoundWhateverTheLetterCase()
{
    ProgramFolder program;
    // The only skin folder present differs in case from the default name RV5, and its parent from
    // "skins", so on a case-sensitive file system an exact path lookup would find nothing.
    const QString folder = program.filePath(QStringLiteral("SKINS/rv5"));
    writeSkin(folder, 2);
    // writeSkin creates lower-case names; the renames vary the file name, and here the extension
    // too.
    QVERIFY(QFile::rename(folder + QStringLiteral("/main.jpg"), folder + QStringLiteral("/Main.JPG")));
    QVERIFY(QFile::rename(folder + QStringLiteral("/buttonoff.jpg"), folder + QStringLiteral("/ButtonOff.jpg")));

    RemoteWindow remote;

    QVERIFY(isPictureOf(remote.picture(), QStringLiteral("main.jpg"), 2));
    QVERIFY(isPictureOf(remote.PicButtonOff->picture(), QStringLiteral("buttonoff.jpg"), 2));
    QVERIFY(isPictureOf(remote.PicOpenTray->picture(), QStringLiteral("buttonoff.jpg"), 2));
}

void StartupSkin::fileThatIsNoPictureIsSkipped()
{
    ProgramFolder program;
    const QString folder = program.filePath(QStringLiteral("skins/RV5"));
    writeSkin(folder, 0);
    QFile text(folder + QStringLiteral("/main.jpg"));
    // Truncating keeps the file in place under its proper name but replaces the image data, so the
    // file opens and only the decoding fails.
    QVERIFY(text.open(QIODevice::WriteOnly | QIODevice::Truncate));
    text.write("not a picture at all\r\n");
    text.close();
    // The file has to go first, because mkpath cannot create a folder where a file of that name
    // exists.
    QFile::remove(folder + QStringLiteral("/connecton.jpg"));
    QDir().mkpath(folder + QStringLiteral("/connecton.jpg")); // a folder by that name

    RemoteWindow remote;

    QVERIFY(remote.picture().isNull());
    QVERIFY(remote.PicConnectOn->picture().isNull());
    // The files beside the two bad ones still load, so one failure does not end the loading of the
    // rest.
    QVERIFY(isPictureOf(remote.PicButtonOn->picture(), QStringLiteral("buttonon.jpg")));
    QVERIFY(isPictureOf(remote.PicConnect->picture(), QStringLiteral("connectoff.jpg")));
}

void StartupSkin::smallMainPictureLeavesGreyBeyondIt()
{
    ProgramFolder program;
    writeSkin(program.filePath(QStringLiteral("skins/RV5")), 0, {}, QSize(100, 40));

    RemoteWindow remote;
    // At 15 twips to the pixel this is 238 pixels, so the points sampled below lie inside the
    // window.
    remote.setHeightTwips(3570);

    // The picture keeps its own 100 by 40 pixels and is not stretched. So (50, 30) falls on it,
    // (150, 30) is past its right edge and (50, 50) is below its bottom edge.
    QCOMPARE(remote.picture().size(), QSize(100, 40));
    // Between the title strip and the status line no control lies: the picture shows, and
    // right of it and below it the window's grey.
    QVERIFY(near(pixelAt(&remote, {50, 30}), colourOf(QStringLiteral("main.jpg"))));
    QCOMPARE(pixelAt(&remote, {150, 30}), QColor(0x80, 0x80, 0x80));
    QCOMPARE(pixelAt(&remote, {50, 50}), QColor(0x80, 0x80, 0x80));
}

void StartupSkin::identicalOnAndOffFilesAreStillTwoPictures()
{
    ProgramFolder program;
    const QString folder = program.filePath(QStringLiteral("skins/RV5"));
    writeSkin(folder, 0);
    // QFile::copy does not overwrite, so the existing on picture is removed before the off picture
    // is copied to its name.
    QFile::remove(folder + QStringLiteral("/buttonon.jpg"));
    QVERIFY(QFile::copy(folder + QStringLiteral("/buttonoff.jpg"), folder + QStringLiteral("/buttonon.jpg")));

    RemoteWindow remote;

    QVERIFY(!remote.PicButtonOn->picture().isNull());
    // Handles tell which load a picture came from, not what it looks like: two files with the same
    // bytes give two handles, while PicOpenTray shares the one of its off holder.
    QVERIFY(remote.PicButtonOn->picture().handle() != remote.PicButtonOff->picture().handle());
    QCOMPARE(remote.PicOpenTray->picture().handle(), remote.PicButtonOff->picture().handle());
}

void StartupSkin::skinNameIsReadAfresh()
{
    ProgramFolder program;
    writeSkin(program.filePath(QStringLiteral("skins/RV5")), 0);
    writeSkin(program.filePath(QStringLiteral("skins/Ice")), 1);
    writeRecord(program.settingsFile(), SettingsRecords::SkinName, QStringLiteral("Ice"));
    RemoteWindow remote;
    QVERIFY(isPictureOf(remote.picture(), QStringLiteral("main.jpg"), 1));

    // The chooser stores another name; the next load reads it from the file, not the name the
    // window read at startup.
    writeRecord(program.settingsFile(), SettingsRecords::SkinName, QStringLiteral("RV5"));
    remote.LoadSkin();

    QVERIFY(isPictureOf(remote.picture(), QStringLiteral("main.jpg"), 0));
    // The reload must also hand the new pictures on to the faces; a face left alone would still
    // hold the one from Ice.
    QCOMPARE(remote.PicSkin->picture().handle(), remote.PicMiniButtonOff->picture().handle());
}

void StartupSkin::textColourAtStartup_data()
{
    QTest::addColumn<QString>("record8");
    // Colours are numbers with red in the lowest byte and blue in the third: Red is 0x000000FF,
    // and 0x00FCC99A means red 9A, green C9, blue FC.
    QTest::addColumn<quint32>("colour");
    QTest::newRow("empty record") << QString() << 0x00FFFFFFu;
    QTest::newRow("Black, not offered by the chooser") << QStringLiteral("Black") << 0x00000000u;
    QTest::newRow("White") << QStringLiteral("White") << 0x00FFFFFFu;
    QTest::newRow("Red") << QStringLiteral("Red") << 0x000000FFu;
    QTest::newRow("Green") << QStringLiteral("Green") << 0x0000FF00u;
    QTest::newRow("Blue is sky blue") << QStringLiteral("Blue") << 0x00FCC99Au;
    QTest::newRow("Yellow") << QStringLiteral("Yellow") << 0x0000FFFFu;
    QTest::newRow("Purple") << QStringLiteral("Purple") << 0x00FF00FFu;
    QTest::newRow("Pink") << QStringLiteral("Pink") << 0x00FFC0FFu;
    // Names are matched exactly, without trimming or case folding, and whatever does not match
    // gets white, the same as an empty record.
    QTest::newRow("other letter case") << QStringLiteral("red") << 0x00FFFFFFu;
    QTest::newRow("capitals") << QStringLiteral("BLUE") << 0x00FFFFFFu;
    QTest::newRow("leading space") << QStringLiteral(" Red") << 0x00FFFFFFu;
    QTest::newRow("trailing space") << QStringLiteral("Green ") << 0x00FFFFFFu;
    QTest::newRow("not in the table") << QStringLiteral("Magenta") << 0x00FFFFFFu;
}

void StartupSkin::textColourAtStartup()
{
    QFETCH(QString, record8);
    QFETCH(quint32, colour);
    ProgramFolder program(ProgramFolder::Skins::Shipped);
    writeRecord(program.settingsFile(), SettingsRecords::TextColourName, record8);

    RemoteWindow remote;

    QCOMPARE(remote.v->foreColour(), colour);
    QCOMPARE(remote.LblConnectionStatus->foreColour(), colour);
    // Checks the colour Qt draws with as well as the stored number; colourFromBgr turns the byte
    // order round, so 0x000000FF becomes pure red.
    QCOMPARE(remote.v->palette().color(QPalette::WindowText), colourFromBgr(colour));
    // The shadows and the command labels keep their own colours.
    QCOMPARE(remote.LblVShadow->foreColour(), 0x00000000u);
    QCOMPARE(remote.LblConnectShadow->foreColour(), 0x00000000u);
    QCOMPARE(remote.LblConnect->foreColour(), 0x00000000u);
    // Unlike LblConnect, this label is expected to hold the system colour constant rather than
    // plain black.
    QCOMPARE(remote.LblOpenTray->foreColour(), kSystemButtonText);
    // A later status text keeps the colour.
    remote.LblConnectionStatus->setCaption(QStringLiteral("Not Connected"));
    // Setting a caption must leave the palette alone, since the colour is applied at startup and
    // not again with each status text.
    QCOMPARE(remote.LblConnectionStatus->palette().color(QPalette::WindowText), colourFromBgr(colour));
}

VR_TEST_MAIN(StartupSkin)
#include "test_startupskin.moc"
