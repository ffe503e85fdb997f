// With no credential store to talk to, saving says so and nothing is written anywhere.
#include "platform/core/PasswordStore.h"
#include "support/RecordingMessages.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

class TestPasswordStoreUnreachable : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void saveReportsAndStoresNothing()
    {
        RecordingMessages msgs;
        QVERIFY(!PasswordStore::Save(QStringLiteral("never-in-clear-text")));
        QCOMPARE(msgs.shown.size(), 1);
        QVERIFY(msgs.shown.first().text.contains(QStringLiteral("credential store")));
        QVERIFY(!msgs.shown.first().text.contains(QStringLiteral("never-in-clear-text")));

        // No insecure fallback: nothing under the (private) home holds the password.
        QDirIterator it(qEnvironmentVariable("HOME"), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (file.size() < (1 << 20) && file.open(QIODevice::ReadOnly))
                QVERIFY2(!file.readAll().contains("never-in-clear-text"), qPrintable(file.fileName()));
        }
    }

    void loadGivesEmptyText()
    {
        QCOMPARE(PasswordStore::Load(), QString());
    }
};

int main(int argc, char** argv)
{
    // A session bus that does not exist, and a home of our own to search afterwards.
    QTemporaryDir home;
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vimbra-test-bus");
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/.local/share")).toLocal8Bit());
    QCoreApplication app(argc, argv);
    TestPasswordStoreUnreachable tc;
    return QTest::qExec(&tc, argc, argv);
}
#include "test_password_store_unreachable.moc"
