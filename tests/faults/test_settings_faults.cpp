// The program with a damaged ip.dat: cut short inside a record, lengths of -1 and 32767, a
// file of 64 MiB, a folder or a named pipe in its place, a file that cannot be opened. The configuration
// window opens with whatever can be read (a damaged record shows as an empty box), OK stores
// the typed values where the file can be written, leaving the skin and colour records and
// everything past the records exactly as they were; where it cannot, the user reads why, the
// window stays for another try, and the folder or file in the way is left alone. The remote
// starts in every case. A pipe is never read or waited on: the one here hands a sound file to
// any reader, so a program that read it would show the address it holds.
//
// Needs the credential store of the test command's private session. No network.

#include "FaultChecks.h"

#include "platform/core/AppPaths.h"
#include "platform/core/PasswordStore.h"
#include "platform/Label.h"
#include "platform/WindowRegistry.h"
#include "remote/RemoteWindow.h"
#include "settings/ConnectionWindow.h"
#include "settings/core/SettingsFile.h"
#include "settings/core/SettingsRecord.h"
#include "support/PipeInTheWay.h"
#include "support/ProgramFolder.h"
#include "support/RecordingMessages.h"
#include "support/TestMain.h"
#include "support/TestWindows.h"

#include <QCryptographicHash>
#include <QLineEdit>
#include <QPushButton>
#include <QtEndian>

#include <optional>
#include <unistd.h>

namespace {

QByteArray record(const QByteArray& text, qint16 length)
{
    QByteArray r(2, '\0');
    qToLittleEndian<qint16>(length, r.data());
    r += text;
    return r + QByteArray(128 - r.size(), '\0');
}

QByteArray record(const QByteArray& text)
{
    return record(text, qint16(text.size()));
}

QByteArray soundFile()
{
    QByteArray bytes;
    for (const char* text : {"10", "0", "0", "2", "olduser", "", "Ice", "Yellow"})
        bytes += record(text);
    return bytes + QByteArray("\x01\x00", 2);
}

QLineEdit* box(QWidget* window, const char* name)
{
    return window->findChild<QLineEdit*>(QLatin1String(name));
}

void type(QWidget* window, const char* name, const QString& text)
{
    QLineEdit* edit = box(window, name);
    edit->clear();
    QTest::keyClicks(edit, text);
}

} // namespace

class TestSettingsFaults : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        registerProgramWindows();
    }
    void cleanup()
    {
        TestWindows::closeAndForgetAll();
    }

    void damagedFileIsReadAndRepairedByOk_data();
    void damagedFileIsReadAndRepairedByOk();
    void fileThatCannotBeWrittenIsReportedAndLeftAlone_data();
    void fileThatCannotBeWrittenIsReportedAndLeftAlone();
};

void TestSettingsFaults::damagedFileIsReadAndRepairedByOk_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shownUser");   // what the user name box shows at opening
    QTest::addColumn<QString>("skin");        // record 7 before and after OK

    const QByteArray sound = soundFile();
    QTest::newRow("cut inside the user name") << sound.left(4 * 128 + 5) << QStringLiteral("old") << QString();
    QTest::newRow("cut inside a length field") << sound.left(4 * 128 + 1) << QString() << QString();
    QByteArray minusOne, big;
    for (int r = 0; r < 8; ++r) {
        minusOne += record("text", -1);
        big += record("text", 32767);
    }
    QTest::newRow("lengths of -1") << minusOne << QString() << QString();
    QTest::newRow("lengths of 32767") << big << QString() << QString();
    QByteArray huge = sound + QByteArray(126, '\0');
    QByteArray tail(1024 * 1024, '\0');
    for (int i = 0; i < tail.size(); ++i)
        tail[i] = char(i * 131 % 251);
    while (huge.size() < 64 * 1024 * 1024)
        huge += tail;
    QTest::newRow("64 MiB") << huge << QStringLiteral("olduser") << QStringLiteral("Ice");
}

void TestSettingsFaults::damagedFileIsReadAndRepairedByOk()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shownUser);
    QFETCH(QString, skin);
    ProgramFolder folder;
    RecordingMessages messages;
    folder.writeSettingsBytes(bytes);

    auto* window = TestWindows::show<ConnectionWindow>(ProgramWindows::kConnection);
    QVERIFY(window);
    QCOMPARE(box(window, "XboxUserName")->text(), shownUser);
    for (const auto& [name, text] : {std::pair{"IP1", "192"}, {"IP2", "168"}, {"IP3", "0"}, {"IP4", "10"}})
        type(window, name, QString::fromLatin1(text));
    type(window, "XboxUserName", QStringLiteral("xbox"));
    type(window, "XboxPassword", QStringLiteral("Damaged-File-Pw-3"));
    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("Connect")), Qt::LeftButton);

    QVERIFY2(messages.shown.isEmpty(), qPrintable(messages.texts().join(QLatin1String(" | "))));
    QTRY_VERIFY(WindowRegistry::instance().find(ProgramWindows::kRemote));
    const QByteArray after = folder.settingsBytes();
    SettingsFile file(folder.settingsFile());
    QVERIFY(file.Open());
    QCOMPARE(file.ReadText(SettingsRecords::Octet1), QStringLiteral("192"));
    QCOMPARE(file.ReadText(SettingsRecords::UserName), QStringLiteral("xbox"));
    QCOMPARE(file.ReadText(SettingsRecords::Password), QString());
    QCOMPARE(file.ReadText(SettingsRecords::SkinName), skin);
    file.Close();
    QCOMPARE(PasswordStore::Load(), QStringLiteral("Damaged-File-Pw-3"));
    // The records the window does not own, and everything past the records, are untouched.
    QCOMPARE(after.size(), std::max<qsizetype>(bytes.size(), 8 * 128 + 2));
    const QByteArray skinAndColour = after.mid(6 * 128, 2 * 128);
    QCOMPARE(skinAndColour, bytes.mid(6 * 128, 2 * 128).leftJustified(skinAndColour.size(), '\0'));
    if (bytes.size() > 9 * 128)
        QCOMPARE(QCryptographicHash::hash(after.mid(9 * 128), QCryptographicHash::Sha256),
                 QCryptographicHash::hash(bytes.mid(9 * 128), QCryptographicHash::Sha256));
}

void TestSettingsFaults::fileThatCannotBeWrittenIsReportedAndLeftAlone_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a folder") << QStringLiteral("folder");
    QTest::newRow("cannot be opened") << QStringLiteral("unopenable");
    QTest::newRow("a named pipe") << QStringLiteral("pipe");
}

void TestSettingsFaults::fileThatCannotBeWrittenIsReportedAndLeftAlone()
{
    QFETCH(QString, kind);
    ProgramFolder folder;
    RecordingMessages messages;
    const QString path = folder.settingsFile();
    std::optional<PipeInTheWay> pipe;
    if (kind == QLatin1String("pipe")) {
        pipe.emplace(path, soundFile());
        QVERIFY(pipe->made());
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(path));
        QFile inside(path + QStringLiteral("/keep.txt"));
        QVERIFY(inside.open(QIODevice::WriteOnly));
        inside.write("the user's own file\n");
    } else if (geteuid() != 0) {
        folder.writeSettingsBytes(soundFile());
        QVERIFY(QFile::setPermissions(path, {}));
    } else {
        // Root reads any file whatever its permissions: a link to itself cannot be opened.
        QVERIFY(QFile::link(QStringLiteral("ip.dat"), path));
    }
    const auto before = FaultChecks::snapshot(folder.path());

    auto* window = TestWindows::show<ConnectionWindow>(ProgramWindows::kConnection);
    QVERIFY(window);
    QVERIFY(messages.shown.isEmpty());
    QCOMPARE(box(window, "IP1")->text(), QString());
    for (const char* name : {"IP1", "IP2", "IP3", "IP4"})
        type(window, name, QStringLiteral("1"));
    type(window, "XboxUserName", QStringLiteral("xbox"));
    type(window, "XboxPassword", QStringLiteral("Unwritable-Pw-5"));
    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("Connect")), Qt::LeftButton);

    QCOMPARE(messages.shown.size(), 1);
    QVERIFY2(messages.texts().first().startsWith(QStringLiteral("The settings could not be stored in ") + path + QStringLiteral(": ")),
             qPrintable(messages.texts().first()));
    if (kind == QLatin1String("pipe"))
        QCOMPARE(messages.texts().first(),
                 QStringLiteral("The settings could not be stored in ") + path + QStringLiteral(": it is not a regular file."));
    QVERIFY(!messages.texts().first().contains(QLatin1String("Unwritable-Pw-5")));
    QVERIFY(window->isVisible());
    QVERIFY(!WindowRegistry::instance().find(ProgramWindows::kRemote));
    QCOMPARE(FaultChecks::snapshot(folder.path()), before);
    if (kind == QLatin1String("folder"))
        QVERIFY(QFileInfo(path).isDir());
    else if (kind == QLatin1String("pipe"))
        QVERIFY(pipe->stillThere());
    else if (geteuid() == 0)
        QVERIFY(QFileInfo(path).isSymLink());
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);

    // The remote itself starts with such a file, in its default skin and with address "...".
    auto* remote = TestWindows::load<RemoteWindow>(ProgramWindows::kRemote);
    QVERIFY(remote);
    QCOMPARE(remote->IP_Status->caption(), QStringLiteral("..."));
}

VR_TEST_MAIN(TestSettingsFaults)
#include "test_settings_faults.moc"
