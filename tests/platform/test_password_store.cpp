// The password round trip through the real Secret Service of the test session.
#include "platform/core/PasswordStore.h"
#include "support/RecordingMessages.h"
#include "support/CoreTestMain.h"

class TestPasswordStore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void roundTrip_data()
    {
        QTest::addColumn<QString>("password");
        QTest::newRow("plain") << QStringLiteral("xbox");
        // The outer spaces must survive, so trimming on either side of the store would fail this
        // row.
        QTest::newRow("spaces and symbols") << QStringLiteral(" p@ss word; \"quoted\" ");
        // 508 characters: 500 plain ones, then six Cyrillic and two Japanese.
        QTest::newRow("beyond Windows-1252 and long") << (QString(500, QLatin1Char('x')) + QStringLiteral("пароль日本"));
    }

    void roundTrip()
    {
        QFETCH(QString, password);
        // In place before Save(), so that a message shown by either call is recorded and fails the
        // test.
        RecordingMessages msgs;
        QVERIFY(PasswordStore::Save(password));
        QCOMPARE(PasswordStore::Load(), password);
        QVERIFY(msgs.shown.isEmpty());
    }

    void saveReplacesTheEntry()
    {
        QVERIFY(PasswordStore::Save(QStringLiteral("first")));
        QVERIFY(PasswordStore::Save(QStringLiteral("second")));
        // A second entry beside the first could let Load() return the older password.
        QCOMPARE(PasswordStore::Load(), QStringLiteral("second"));
    }
};

VR_CORE_TEST_MAIN(TestPasswordStore)
#include "test_password_store.moc"
