// A long run of what users repeat, in one process with the program's own windows: "Connect"
// checks against the simulated console, FTP window open-list-close cycles, skin changes in
// the chooser. After a warm-up round the open file descriptors and sockets must come back to
// the same count and resident memory must stay flat; the figures are printed.
//
// Counts: 1,000 checks, 200 FTP cycles and 100 skin changes with VR_SOAK_FULL=1; a tenth of
// that otherwise (the ordinary suite). Uses 127.0.0.132, ports 80 and 21 and ICMP.

#include "faults/ProcessFigures.h"

#include "app/ProgramWindows.h"
#include "ftp/FtpWindow.h"
#include "platform/core/AppPaths.h"
#include "platform/core/BlockingCall.h"
#include "platform/Label.h"
#include "platform/Timer.h"
#include "platform/WindowRegistry.h"
#include "remote/core/StatusPage.h"
#include "remote/BrowserControl.h"
#include "remote/RemoteWindow.h"
#include "settings/core/SettingsFile.h"
#include "settings/core/SettingsRecord.h"
#include "skins/SkinWindow.h"
#include "support/ConsoleSimulator.h"
#include "support/ProgramFolder.h"
#include "support/RecordingMessages.h"
#include "support/TestMain.h"
#include "support/TestWindows.h"

#include <QListWidget>

#include <functional>

#if defined(__SANITIZE_ADDRESS__)
#define VR_SOAK_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VR_SOAK_UNDER_ASAN 1
#endif
#endif

namespace {

const QString kAddress = QStringLiteral("127.0.0.132");

int count(int full)
{
    return qEnvironmentVariableIntValue("VR_SOAK_FULL") == 1 ? full : full / 10;
}

void writeSettings()
{
    SettingsFile file(AppPaths::settingsFile());
    QVERIFY(file.Open());
    const QStringList octets = kAddress.split(QLatin1Char('.'));
    for (int i = 0; i < 4; ++i)
        QVERIFY(file.WriteText(SettingsRecords::Octet1 + i, octets[i]));
    QVERIFY(file.WriteText(SettingsRecords::UserName, QStringLiteral("xbox")));
    // An earlier version's clear-text password: the FTP window takes it without the store.
    QVERIFY(file.WriteText(SettingsRecords::Password, QStringLiteral("xbox")));
    QVERIFY(file.Close());
}

// Runs `step` `rounds` times: a tenth (at least one) as warm-up, then the rest. Compares the
// figures after the warm-up with those at the end.
void soak(const char* what, int rounds, const std::function<void(int)>& step)
{
    const int warmUp = std::max(1, rounds / 10);
    const ProcessFigures start = ProcessFigures::now();
    for (int i = 0; i < warmUp; ++i) {
        step(i);
        if (QTest::currentTestFailed())
            return;
    }
    const ProcessFigures warm = ProcessFigures::now();
    for (int i = warmUp; i < rounds; ++i) {
        step(i);
        if (QTest::currentTestFailed())
            return;
    }
    const ProcessFigures end = ProcessFigures::now();
    qInfo("%s x %d: start %s; after %d rounds %s; at the end %s; growth after warm-up %+lld KiB",
          what, rounds, qPrintable(start.text()), warmUp, qPrintable(warm.text()), qPrintable(end.text()),
          static_cast<long long>(end.residentKiB - warm.residentKiB));
    if (end.lasting() != warm.lasting()) {
        QStringList added = end.targets, gone = warm.targets;
        for (const QString& t : warm.targets)
            added.removeOne(t);
        for (const QString& t : end.targets)
            gone.removeOne(t);
        qInfo("descriptors opened: %s; closed: %s", qPrintable(added.join(QLatin1String(", "))),
              qPrintable(gone.join(QLatin1String(", "))));
    }
    QCOMPARE(end.lasting(), warm.lasting());
    QCOMPARE(end.sockets, warm.sockets);
    QVERIFY2(end.wakeups <= end.threads, qPrintable(end.text()));
#ifndef VR_SOAK_UNDER_ASAN
    // Flat: a few KiB a round would show as megabytes here. (Under AddressSanitizer freed
    // memory is held back on purpose, so there only the descriptors count.)
    QVERIFY2(end.residentKiB - warm.residentKiB < 8 * 1024, qPrintable(end.text()));
#endif
}

} // namespace

class TestSoak : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramFolder> m_folder;
    std::unique_ptr<ConsoleSimulator> m_console;
    RecordingMessages m_messages;
    RemoteWindow* m_remote = nullptr;

private Q_SLOTS:
    void initTestCase()
    {
        m_folder = std::make_unique<ProgramFolder>(ProgramFolder::Skins::Shipped);
        writeSettings();
        m_console = std::make_unique<ConsoleSimulator>(kAddress, QStringList{QStringLiteral("--ftp")});
        QVERIFY(m_console->start());
        registerProgramWindows();
        m_remote = TestWindows::load<RemoteWindow>(ProgramWindows::kRemote);
        QVERIFY(m_remote);
        m_remote->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_remote));
        QTest::mouseClick(m_remote->BtnDown, Qt::LeftButton);
        QTRY_VERIFY(!m_remote->TmrExpand->isEnabled());
    }

    void cleanupTestCase()
    {
        TestWindows::closeAndForgetAll();
        m_console.reset();
        m_folder.reset();
    }

    void connectChecks()
    {
        // Each check as the click starts it: the probe tick (called at once instead of 250 ms
        // later), the status page, and the monitor's poll that reads its title.
        auto* connect = m_remote->findChild<Label*>(QStringLiteral("LblConnect"));
        soak("Connect check", count(1000), [&](int) {
            QTest::mouseClick(connect, Qt::LeftButton);
            QVERIFY(m_remote->TmrTestIP->isEnabled());
            m_remote->TmrTestIP_Timer();
            QVERIFY(m_remote->EchoOk);
            QTRY_VERIFY(!m_remote->XboxControl->isLoading());
            m_remote->TmrWait4Connection_Timer();
            QCOMPARE(m_remote->LblConnectionStatus->caption(), QStringLiteral("Connected"));
        });
        QVERIFY(m_messages.shown.isEmpty());
    }

    void ftpCycles()
    {
        auto* ftpLabel = m_remote->findChild<Label*>(QStringLiteral("LblStartFTP"));
        QVERIFY(ftpLabel->isEnabled());
        soak("FTP open, list, close", count(200), [&](int) {
            QTest::mouseClick(ftpLabel, Qt::LeftButton);
            auto* ftp = TestWindows::find<FtpWindow>(ProgramWindows::kFtp);
            QVERIFY(ftp);
            QTRY_VERIFY(!ftp->TmrStartFTP->isEnabled());
            QVERIFY(!BlockingCall::active());
            QVERIFY(ftp->Connected);
            const QString folder = ftp->ServerAddress + QStringLiteral("/E/Data");
            ftp->ListRemoteDir(folder);
            QVERIFY(ftp->NameList.contains(QStringLiteral("medium.bin")));
            ftp->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QTRY_VERIFY(!WindowRegistry::instance().find(ProgramWindows::kFtp));
        });
        QVERIFY2(m_messages.shown.isEmpty(), qPrintable(m_messages.texts().join(QLatin1String(" | "))));
    }

    void skinChanges()
    {
        auto* chooser = TestWindows::show<SkinWindow>(ProgramWindows::kSkinChooser);
        QVERIFY(chooser);
        QListWidget* list = chooser->SkinBrowser;
        QTRY_VERIFY(list->count() >= 2);
        soak("skin change", count(100), [&](int round) {
            QListWidgetItem* item = list->item(round % 2);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
            SettingsFile file(AppPaths::settingsFile());
            QVERIFY(file.Open());
            QCOMPARE(file.ReadText(SettingsRecords::SkinName), item->text());
            file.Close();
        });
        chooser->close();
        QVERIFY(m_messages.shown.isEmpty());
    }
};

VR_TEST_MAIN(TestSoak)
#include "test_soak.moc"
