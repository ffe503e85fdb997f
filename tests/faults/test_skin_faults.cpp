// Skin folders that would hurt a careless reader: a main picture that claims 20000 x 20000
// pixels, pictures cut off half-way, a readme of 50 MiB, named pipes in place of a picture or
// the readme. For each, chosen in the skin chooser and worn from the start: no message (the
// skin code's own silence), no crash, no wait, the skin's sound pictures still applied, memory
// not blown up by the big picture, a picture cut short never worn (it would show as a strip
// of picture over grey), the readme shown as far as a readme reasonably goes, and nothing in
// ip.dat changed but the skin name. The pipes here hand any reader a sound picture or text,
// so a reader that took them for files would show what it read.
//
// No network.

#include "ProcessFigures.h"

#include "platform/WindowRegistry.h"
#include "remote/RemoteWindow.h"
#include "settings/core/SettingsRecord.h"
#include "skins/ReadmeBox.h"
#include "skins/core/ReadmeText.h"
#include "skins/SkinFixture.h"
#include "skins/SkinWindow.h"
#include "support/PipeInTheWay.h"
#include "support/ProgramFolder.h"
#include "support/RecordingMessages.h"
#include "support/TestMain.h"
#include "support/TestWindows.h"

#include <QBuffer>
#include <QListWidget>

#include <list>

namespace {

using namespace SkinFixture;

// A real JPEG whose frame header says 20000 x 20000: what a reader allocates from.
QByteArray hugeJpeg()
{
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 90);
    // SOF0 (FF C0): length (2), precision (1), height (2), width (2).
    const qsizetype sof = bytes.indexOf(QByteArray("\xFF\xC0", 2));
    if (sof < 0)
        return {};
    for (qsizetype at : {sof + 5, sof + 7}) {
        bytes[at] = char(20000 >> 8);
        bytes[at + 1] = char(20000 & 0xFF);
    }
    return bytes;
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray withoutRecord7(const QByteArray& bytes)
{
    return bytes.left(6 * 128) + bytes.mid(7 * 128);
}

class Hostile {
public:
    Hostile()
    {
        const QString skins = program.filePath(QStringLiteral("skins"));
        writeSkin(skins + QStringLiteral("/Huge"), 1);
        writeBytes(skins + QStringLiteral("/Huge/main.jpg"), hugeJpeg());

        writeSkin(skins + QStringLiteral("/Truncated"), 2);
        for (const QString& file : {QStringLiteral("main.jpg"), QStringLiteral("buttonoff.jpg")}) {
            const QString path = skins + QStringLiteral("/Truncated/") + file;
            const QByteArray whole = readBytes(path);
            writeBytes(path, whole.left(whole.size() / 2));
        }

        writeSkin(skins + QStringLiteral("/BigReadme"), 3);
        QFile readme(skins + QStringLiteral("/BigReadme/Readme.txt"));
        QVERIFY(readme.open(QIODevice::WriteOnly));
        const QByteArray line = "A line of the readme that goes on for quite a while, as readmes do.\r\n";
        QByteArray block;
        while (block.size() < 1024 * 1024)
            block += line;
        for (int i = 0; i < 50; ++i)
            QCOMPARE(readme.write(block), block.size());
        readme.close();
        QVERIFY(readme.size() >= 50 * 1024 * 1024);

        for (int record = 1; record <= 8; ++record)
            writeRecord(program.settingsFile(), record, QStringLiteral("value %1").arg(record));
        writeRecord(program.settingsFile(), SettingsRecords::SkinName, QStringLiteral("RV5"));

        registerProgramWindows();
    }
    ~Hostile()
    {
        TestWindows::closeAndForgetAll();
    }

    // Skins with a named pipe where a file should be: PipeMain (variant 4) in place of its main
    // picture, PipeButton (variant 5) of its buttonoff.jpg, PipeReadme (variant 6) of its readme.
    void addPipeSkins()
    {
        const QString skins = program.filePath(QStringLiteral("skins"));
        const struct {
            const char* skin;
            int variant;
            QString file;
            QByteArray served;
        } pipes[] = {
            {"PipeMain", 4, QStringLiteral("main.jpg"), pictureBytes(QStringLiteral("main.jpg"), 7)},
            {"PipeButton", 5, QStringLiteral("buttonoff.jpg"), pictureBytes(QStringLiteral("buttonoff.jpg"), 7)},
            {"PipeReadme", 6, QStringLiteral("Readme.txt"), QByteArray("Read from a pipe\r\n")},
        };
        for (const auto& pipe : pipes) {
            const QString folder = skins + QLatin1Char('/') + QLatin1String(pipe.skin);
            writeSkin(folder, pipe.variant);
            QFile::remove(folder + QLatin1Char('/') + pipe.file);
            m_pipes.emplace_back(folder + QLatin1Char('/') + pipe.file, pipe.served);
            QVERIFY(m_pipes.back().made());
        }
    }

    static QByteArray pictureBytes(const QString& file, int variant)
    {
        QImage image(sizeOf(file), QImage::Format_RGB32);
        image.fill(colourOf(file, variant));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPG", 100);
        return bytes;
    }

    void select(SkinWindow* chooser, const QString& name)
    {
        QListWidget* list = chooser->SkinBrowser;
        const auto found = list->findItems(name, Qt::MatchExactly);
        QVERIFY2(!found.isEmpty(), qPrintable(name));
        list->scrollToItem(found.first());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.first()).center());
    }

    ProgramFolder program{ProgramFolder::Skins::Shipped};
    RecordingMessages messages;

private:
    std::list<PipeInTheWay> m_pipes; // gone before the program folder
};

} // namespace

class TestSkinFaults : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void chosenInTheChooser_data();
    void chosenInTheChooser();
    void wornFromTheStart_data();
    void wornFromTheStart();
    void chooserNeverReadsAPipe();
    void wornFromTheStartPastAPipe_data();
    void wornFromTheStartPastAPipe();
};

void TestSkinFaults::chosenInTheChooser_data()
{
    QTest::addColumn<QString>("skin");
    QTest::addColumn<int>("variant");
    QTest::newRow("20000 x 20000 main picture") << QStringLiteral("Huge") << 1;
    QTest::newRow("pictures cut half-way") << QStringLiteral("Truncated") << 2;
    QTest::newRow("50 MiB readme") << QStringLiteral("BigReadme") << 3;
}

void TestSkinFaults::chosenInTheChooser()
{
    QFETCH(QString, skin);
    QFETCH(int, variant);
    Hostile h;
    auto* remote = TestWindows::load<RemoteWindow>(ProgramWindows::kRemote);
    QVERIFY(remote);
    remote->show();
    auto* chooser = TestWindows::show<SkinWindow>(ProgramWindows::kSkinChooser);
    QVERIFY(chooser);
    const QByteArray settingsBefore = readBytes(h.program.settingsFile());
    const ProcessFigures before = ProcessFigures::now();
    const auto buttonBefore = remote->findChild<PictureBox*>(QStringLiteral("PicButtonOn"))->picture().handle();
    const auto backgroundBefore = remote->picture().handle();

    h.select(chooser, skin);

    const ProcessFigures after = ProcessFigures::now();
    qInfo("%s: before %s, after %s", qPrintable(skin), qPrintable(before.text()), qPrintable(after.text()));
    QVERIFY(h.messages.shown.isEmpty());
    QVERIFY2(after.residentKiB - before.residentKiB < 64 * 1024, qPrintable(after.text()));
    // The skin's name is stored and nothing else of the file changed.
    const QByteArray settingsAfter = readBytes(h.program.settingsFile());
    QCOMPARE(readRecord(h.program.settingsFile(), SettingsRecords::SkinName), skin);
    QCOMPARE(withoutRecord7(settingsAfter), withoutRecord7(settingsBefore));

    // The chooser stops at a picture it cannot load, so a skin whose main picture is refused
    // (too large, or cut short) leaves the remote as it was; otherwise the skin is worn.
    auto* buttonOn = remote->findChild<PictureBox*>(QStringLiteral("PicButtonOn"));
    if (skin == QLatin1String("Huge") || skin == QLatin1String("Truncated")) {
        QCOMPARE(remote->picture().handle(), backgroundBefore);
        QCOMPARE(buttonOn->picture().handle(), buttonBefore);
    } else {
        QVERIFY(isPictureOf(remote->picture(), QStringLiteral("main.jpg"), variant));
        QVERIFY(isPictureOf(buttonOn->picture(), QStringLiteral("buttonon.jpg"), variant));
    }
    if (skin == QLatin1String("BigReadme")) {
        const QString shown = chooser->Description->text();
        QVERIFY(shown.startsWith(QStringLiteral("A line of the readme")));
        QVERIFY(shown.size() <= ReadmeText::kMaxBytes);
        QVERIFY(shown.size() > ReadmeText::kMaxBytes / 2);
    }
    // The chooser and the remote go on: another skin applies.
    h.select(chooser, QStringLiteral("RV5"));
    QCOMPARE(readRecord(h.program.settingsFile(), SettingsRecords::SkinName), QStringLiteral("RV5"));
    QVERIFY(h.messages.shown.isEmpty());
}

void TestSkinFaults::wornFromTheStart_data()
{
    chosenInTheChooser_data();
}

void TestSkinFaults::wornFromTheStart()
{
    QFETCH(QString, skin);
    QFETCH(int, variant);
    Hostile h;
    writeRecord(h.program.settingsFile(), SettingsRecords::SkinName, skin);
    const QByteArray settingsBefore = readBytes(h.program.settingsFile());
    auto* remote = TestWindows::load<RemoteWindow>(ProgramWindows::kRemote);
    QVERIFY(remote);
    remote->show();
    QVERIFY(QTest::qWaitForWindowExposed(remote));
    QVERIFY(h.messages.shown.isEmpty());
    QVERIFY(isPictureOf(remote->findChild<PictureBox*>(QStringLiteral("PicConnectOff"))->picture(),
                        QStringLiteral("connectoff.jpg"), variant));
    // A refused picture is skipped: its box stays empty, the rest is worn.
    const bool mainRefused = skin == QLatin1String("Huge") || skin == QLatin1String("Truncated");
    QCOMPARE(remote->picture().isNull(), mainRefused);
    if (!mainRefused)
        QVERIFY(isPictureOf(remote->picture(), QStringLiteral("main.jpg"), variant));
    const bool buttonRefused = skin == QLatin1String("Truncated");
    for (const char* box : {"PicButtonOff", "PicOpenTray"})
        QCOMPARE(remote->findChild<PictureBox*>(QLatin1String(box))->picture().isNull(), buttonRefused);
    QCOMPARE(readBytes(h.program.settingsFile()), settingsBefore);
}

// In the chooser a skin whose main picture is a pipe is not listed; one with a pipe for a
// button picture applies up to that picture and stops there, as for a missing file; a pipe
// for the readme leaves the description empty and the skin applies whole.
void TestSkinFaults::chooserNeverReadsAPipe()
{
    Hostile h;
    h.addPipeSkins();
    auto* remote = TestWindows::load<RemoteWindow>(ProgramWindows::kRemote);
    QVERIFY(remote);
    remote->show();
    auto* chooser = TestWindows::show<SkinWindow>(ProgramWindows::kSkinChooser);
    QVERIFY(chooser);
    QVERIFY(chooser->SkinBrowser->findItems(QStringLiteral("PipeMain"), Qt::MatchExactly).isEmpty());
    QCOMPARE(chooser->SkinBrowser->findItems(QStringLiteral("PipeButton"), Qt::MatchExactly).size(), 1);

    auto handleOf = [remote](const char* box) {
        return remote->findChild<PictureBox*>(QLatin1String(box))->picture().handle();
    };
    const auto offBefore = handleOf("PicButtonOff"), connectOnBefore = handleOf("PicConnectOn");
    h.select(chooser, QStringLiteral("PipeButton"));
    QVERIFY(isPictureOf(remote->findChild<PictureBox*>(QStringLiteral("PicButtonOn"))->picture(),
                        QStringLiteral("buttonon.jpg"), 5));
    QCOMPARE(handleOf("PicButtonOff"), offBefore);
    QCOMPARE(handleOf("PicConnectOn"), connectOnBefore);
    QCOMPARE(readRecord(h.program.settingsFile(), SettingsRecords::SkinName), QStringLiteral("PipeButton"));

    h.select(chooser, QStringLiteral("PipeReadme"));
    QCOMPARE(chooser->Description->text(), QString());
    QVERIFY(isPictureOf(remote->findChild<PictureBox*>(QStringLiteral("PicConnect"))->picture(),
                        QStringLiteral("connectoff.jpg"), 6));
    QVERIFY(h.messages.shown.isEmpty());
}

void TestSkinFaults::wornFromTheStartPastAPipe_data()
{
    QTest::addColumn<QString>("skin");
    QTest::addColumn<int>("variant");
    QTest::addColumn<QString>("box"); // the box whose picture is the pipe; empty: the window
    QTest::newRow("main picture a pipe") << QStringLiteral("PipeMain") << 4 << QString();
    QTest::newRow("button picture a pipe") << QStringLiteral("PipeButton") << 5 << QStringLiteral("PicButtonOff");
}

// Named in record 7, a skin with a pipe for a picture: the remote starts, that picture's box
// stays empty, every other picture is worn.
void TestSkinFaults::wornFromTheStartPastAPipe()
{
    QFETCH(QString, skin);
    QFETCH(int, variant);
    QFETCH(QString, box);
    Hostile h;
    h.addPipeSkins();
    writeRecord(h.program.settingsFile(), SettingsRecords::SkinName, skin);
    auto* remote = TestWindows::load<RemoteWindow>(ProgramWindows::kRemote);
    QVERIFY(remote);
    remote->show();
    QVERIFY(QTest::qWaitForWindowExposed(remote));
    const PictureBox* piped = box.isEmpty() ? remote : remote->findChild<PictureBox*>(box);
    QVERIFY(piped->picture().isNull());
    if (!box.isEmpty())
        QVERIFY(isPictureOf(remote->picture(), QStringLiteral("main.jpg"), variant));
    QVERIFY(isPictureOf(remote->findChild<PictureBox*>(QStringLiteral("PicButtonOn"))->picture(),
                        QStringLiteral("buttonon.jpg"), variant));
    QVERIFY(isPictureOf(remote->findChild<PictureBox*>(QStringLiteral("PicConnect"))->picture(),
                        QStringLiteral("connectoff.jpg"), variant));
    QVERIFY(h.messages.shown.isEmpty());
}

VR_TEST_MAIN(TestSkinFaults)
#include "test_skin_faults.moc"
