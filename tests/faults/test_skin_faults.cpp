// Skin folders that would hurt a careless reader: a main picture that claims 20000 x 20000
// pixels, pictures cut off half-way, a readme of 50 MiB. For each, chosen in the skin chooser
// and worn from the start: no message (the skin code's own silence), no crash, the skin's
// sound pictures still applied, memory not blown up by the big picture, the readme shown as
// far as a readme reasonably goes, and nothing in ip.dat changed but the skin name.
//
// No network.

#include "ProcessFigures.h"

#include "platform/WindowRegistry.h"
#include "remote/RemoteWindow.h"
#include "settings/SettingsRecord.h"
#include "skins/ReadmeBox.h"
#include "skins/ReadmeText.h"
#include "skins/SkinFixture.h"
#include "skins/SkinWindow.h"
#include "support/ProgramFolder.h"
#include "support/RecordingMessages.h"
#include "support/TestMain.h"

#include <QBuffer>
#include <QListWidget>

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

        WindowRegistry& windows = WindowRegistry::instance();
        windows.registerWindow(QStringLiteral("vimbra_remote"), [] { return new RemoteWindow; });
        windows.registerWindow(QStringLiteral("Skin"), [] { return new SkinWindow; });
    }
    ~Hostile()
    {
        WindowRegistry& windows = WindowRegistry::instance();
        windows.close(QStringLiteral("Skin"));
        windows.close(QStringLiteral("vimbra_remote"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        windows.unregisterAll();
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
};

} // namespace

class TestSkinFaults : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void chosenInTheChooser_data();
    void chosenInTheChooser();
    void wornFromTheStart_data();
    void wornFromTheStart();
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
    auto* remote = qobject_cast<RemoteWindow*>(WindowRegistry::instance().load(QStringLiteral("vimbra_remote")));
    QVERIFY(remote);
    remote->show();
    WindowRegistry::instance().show(QStringLiteral("Skin"));
    auto* chooser = WindowRegistry::instance().find<SkinWindow>(QStringLiteral("Skin"));
    QVERIFY(chooser);
    const QByteArray settingsBefore = readBytes(h.program.settingsFile());
    const ProcessFigures before = ProcessFigures::now();
    const auto buttonBefore = remote->findChild<PictureBox*>(QStringLiteral("PicButtonOn"))->picture().handle();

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
    // leaves the remote as it was; otherwise the skin's sound pictures are worn.
    auto* buttonOn = remote->findChild<PictureBox*>(QStringLiteral("PicButtonOn"));
    if (skin == QLatin1String("Huge"))
        QCOMPARE(buttonOn->picture().handle(), buttonBefore);
    else
        QVERIFY(isPictureOf(buttonOn->picture(), QStringLiteral("buttonon.jpg"), variant));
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
    auto* remote = qobject_cast<RemoteWindow*>(WindowRegistry::instance().load(QStringLiteral("vimbra_remote")));
    QVERIFY(remote);
    remote->show();
    QVERIFY(QTest::qWaitForWindowExposed(remote));
    QVERIFY(h.messages.shown.isEmpty());
    QVERIFY(isPictureOf(remote->findChild<PictureBox*>(QStringLiteral("PicConnectOff"))->picture(),
                        QStringLiteral("connectoff.jpg"), variant));
    QCOMPARE(readBytes(h.program.settingsFile()), settingsBefore);
}

VR_TEST_MAIN(TestSkinFaults)
#include "test_skin_faults.moc"
