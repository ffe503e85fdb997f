// The remote as assistive technology and the keyboard reach it: which elements a screen reader
// is shown and what they are called, that a press through assistive technology does what a
// click does (and nothing while a button is disabled or a blocking call holds the thread), the
// order Tab visits the buttons, Enter, Space, Alt+Down and Alt+Up, the highlight following the
// focus, and the focus mark drawn over a face. (What is announced as it changes needs the
// desktop's accessibility bus: test_remote_announcements.)
#include "platform/core/AppPaths.h"
#include "platform/core/BlockingCall.h"
#include "platform/Label.h"
#include "platform/PictureBox.h"
#include "platform/Timer.h"
#include "remote/BrowserControl.h"
#include "remote/RemoteWindow.h"
#include "settings/core/SettingsFile.h"
#include "settings/core/SettingsRecord.h"
#include "skins/SkinFixture.h"
#include "support/ProgramFolder.h"
#include "support/SettingsFixture.h"
#include "support/TestMain.h"
#include "support/TestWindows.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QTest>
#include <QWindow>

#include <memory>

namespace {

constexpr int kExpanded = 3570;

QAccessibleInterface* describe(QObject* object)
{
    return QAccessible::queryAccessibleInterface(object);
}

// Every control the window's design names, none of which a screen reader may be told.
const QStringList kControlNames = {
    "LblVShadow", "v", "BtnDown", "BtnClose", "PicConnect", "LblConnect", "LblConnectShadow",
    "LblConnectionStatus", "PicOpenTray", "LblOpenTray", "PicCloseTray", "LblCloseTray", "PicReboot",
    "LblReboot", "PicShutdown", "LblPower", "PicViewLog", "LblViewLog", "PicStartFTP", "LblStartFTP",
    "PicSkin", "LblSkin", "XboxControl", "IP_Status", "FtpOn", "BtnDown1", "BtnDown2", "PicButtonOn",
    "PicButtonOff", "PicConnectOn", "PicConnectOff", "PicMiniButtonOn", "PicMiniButtonOff",
};

} // namespace

class RemoteAccess : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup();

    void buttonsArePushButtonsNamedByTheirCaptions_data();
    void buttonsArePushButtonsNamedByTheirCaptions();
    void aScreenReaderIsShownButtonsStatusAndAddressOnly();
    void disabledButtonsSayDisabledAndOfferNoPress();
    void pressDoesWhatAClickDoes_data();
    void pressDoesWhatAClickDoes();
    void pressIsDroppedWhileABlockingCallHoldsTheThread();
    void expandButtonIsNamedForWhatItDoesNext();

    void tabVisitsTheUsableButtonsInOrder_data();
    void tabVisitsTheUsableButtonsInOrder();
    void enterAndSpacePress_data();
    void enterAndSpacePress();
    void altDownUnrollsAndAltUpRollsUp();
    void highlightFollowsTheFocus();
    void focusOnARolledUpButtonMovesToTheExpandButton();
    void focusMarkIsDrawnOverTheFaceWhileTheKeyboardIsInUse();
    void screenshotsOfTheFocusMark_data();
    void screenshotsOfTheFocusMark();

private:
    void start(ProgramFolder::Skins skins = ProgramFolder::Skins::None);
    void expand();
    void enableCommands(bool enable);
    QWidget* control(const QString& name) const { return m_remote->findChild<QWidget*>(name); }
    QString focusName() const;
    void press(QKeyCombination keys);

    std::unique_ptr<ProgramFolder> m_program;
    std::unique_ptr<RemoteWindow> m_remote;
};

void RemoteAccess::cleanup()
{
    m_remote.reset();
    m_program.reset();
}

void RemoteAccess::start(ProgramFolder::Skins skins)
{
    m_program = std::make_unique<ProgramFolder>(skins);
    if (skins == ProgramFolder::Skins::None)
        SkinFixture::writeSkin(m_program->filePath(QStringLiteral("skins/RV5")), 0);
    writeConsoleAddress(QStringLiteral("127.0.0.1"));
    m_remote = std::make_unique<RemoteWindow>();
    // The status poll is driven by hand here, and the raising above other windows is none of
    // this test's business.
    m_remote->TmrWait4Connection->setEnabled(false);
    m_remote->TmrOnTop->setEnabled(false);
    m_remote->move(0, 0);
    m_remote->show();
    m_remote->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_remote.get()));
}

void RemoteAccess::expand()
{
    m_remote->BtnDown_Click();
    QTRY_COMPARE(m_remote->ExpandState, qint16(1));
    QTRY_VERIFY(!m_remote->TmrExpand->isEnabled());
}

void RemoteAccess::enableCommands(bool enable)
{
    for (Label* command : {m_remote->LblOpenTray, m_remote->LblCloseTray, m_remote->LblReboot, m_remote->LblPower,
                           m_remote->LblViewLog, m_remote->LblStartFTP})
        command->setEnabled(enable);
}

QString RemoteAccess::focusName() const
{
    QWidget* focused = QApplication::focusWidget();
    return focused ? focused->objectName() : QStringLiteral("(none)");
}

void RemoteAccess::press(QKeyCombination keys)
{
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : m_remote.get();
    QTest::keyClick(target, keys.key(), keys.keyboardModifiers());
}

// --- what a screen reader is told -----------------------------------------------------------

void RemoteAccess::buttonsArePushButtonsNamedByTheirCaptions_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    QTest::newRow("expand") << "BtnDown" << "Unroll";
    QTest::newRow("close") << "BtnClose" << "Close";
    QTest::newRow("open tray") << "LblOpenTray" << "Open DVD Tray";
    QTest::newRow("close tray") << "LblCloseTray" << "Close DVD Tray";
    QTest::newRow("reboot") << "LblReboot" << "Reboot Xbox";
    QTest::newRow("power") << "LblPower" << "Shutdown Xbox";
    QTest::newRow("connect") << "LblConnect" << "Connect";
    QTest::newRow("log") << "LblViewLog" << "Log";
    QTest::newRow("ftp") << "LblStartFTP" << "FTP";
    QTest::newRow("skin") << "LblSkin" << "Skin";
}

void RemoteAccess::buttonsArePushButtonsNamedByTheirCaptions()
{
    QFETCH(QString, control);
    QFETCH(QString, name);
    start();
    QAccessibleInterface* button = describe(this->control(control));
    QVERIFY(button);
    QCOMPARE(button->role(), QAccessible::PushButton);
    QCOMPARE(button->text(QAccessible::Name), name);
    QVERIFY(button->state().focusable);
    QAccessibleActionInterface* actions = button->actionInterface();
    QVERIFY(actions);
    QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    // A screen reader finds the button as a child of the window, not of the face beneath it.
    QAccessibleInterface* window = describe(m_remote.get());
    QCOMPARE(button->parent(), window);
    QCOMPARE(window->child(window->indexOfChild(button)), button);
}

void RemoteAccess::aScreenReaderIsShownButtonsStatusAndAddressOnly()
{
    start();
    QAccessibleInterface* window = describe(m_remote.get());
    QCOMPARE(window->role(), QAccessible::Window);
    QCOMPARE(window->text(QAccessible::Name), QStringLiteral("Vimbra Remote"));
    QList<std::pair<QAccessible::Role, QString>> shown;
    for (int i = 0; i < window->childCount(); ++i) {
        QAccessibleInterface* child = window->child(i);
        shown.append({child->role(), child->text(QAccessible::Name)});
        QCOMPARE(child->parent(), window);
        QCOMPARE(child->childCount(), 0);
    }
    // In the order of the layout, top to bottom; faces, holders, shadows, the title strip, the
    // companion-window flag and the hidden browser are not there.
    const QList<std::pair<QAccessible::Role, QString>> expected = {
        {QAccessible::PushButton, "Unroll"},
        {QAccessible::PushButton, "Close"},
        {QAccessible::PushButton, "Connect"},
        {QAccessible::StatusBar, "--------"},
        {QAccessible::PushButton, "Open DVD Tray"},
        {QAccessible::PushButton, "Close DVD Tray"},
        {QAccessible::PushButton, "Reboot Xbox"},
        {QAccessible::PushButton, "Shutdown Xbox"},
        {QAccessible::PushButton, "Log"},
        {QAccessible::PushButton, "FTP"},
        {QAccessible::PushButton, "Skin"},
        {QAccessible::StaticText, "127.0.0.1"},
    };
    QCOMPARE(shown, expected);
    // Nor does any control name reach the screen reader from anywhere in the window.
    for (QWidget* widget : m_remote->findChildren<QWidget*>()) {
        const QString name = describe(widget)->text(QAccessible::Name);
        QVERIFY2(!kControlNames.contains(name), qPrintable(widget->objectName() + " is called " + name));
    }
}

void RemoteAccess::disabledButtonsSayDisabledAndOfferNoPress()
{
    // The program's windows, so that a tray command that went through would load a log window.
    TestWindows::ProgramWindowsForTest windows;
    start();
    expand();
    m_remote->TmrWait4Connection_Timer(); // no echo yet: "Not Connected"
    QAccessibleInterface* tray = describe(m_remote->LblOpenTray);
    QVERIFY(tray->state().disabled);
    QVERIFY(!tray->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    tray->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QTest::qWait(50);
    // No page was asked for, on the remote's browser or through a log window.
    QCOMPARE(m_remote->XboxControl->requestedUrl(), QString());
    QVERIFY(!WindowRegistry::instance().find(ProgramWindows::kLog));
    QVERIFY(!describe(m_remote->LblConnect)->state().disabled);
    QVERIFY(!describe(m_remote->LblSkin)->state().disabled);
}

void RemoteAccess::pressDoesWhatAClickDoes_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("effect");
    QTest::newRow("connect starts a check") << "LblConnect" << "check";
    QTest::newRow("expand starts a toggle") << "BtnDown" << "toggle";
    QTest::newRow("reboot requests its page") << "LblReboot" << "http://127.0.0.1/reboot.html";
    QTest::newRow("power requests its page") << "LblPower" << "http://127.0.0.1/poweroff.html";
    QTest::newRow("close closes the window") << "BtnClose" << "closed";
}

void RemoteAccess::pressDoesWhatAClickDoes()
{
    QFETCH(QString, control);
    QFETCH(QString, effect);
    start();
    expand();
    enableCommands(true);
    // The refused page requests to loopback end at once; nothing listens there.
    const auto happened = [&] {
        if (effect == QLatin1String("check"))
            return m_remote->TmrTestIP->isEnabled() && m_remote->EchoRequest == QLatin1String("Xbox, Are You There?");
        if (effect == QLatin1String("toggle"))
            return m_remote->TmrExpand->isEnabled();
        if (effect == QLatin1String("closed"))
            return !m_remote->isVisible();
        return m_remote->XboxControl->requestedUrl() == effect;
    };
    describe(this->control(control))->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // The press comes on the next turn of the event loop, after the caller has its answer.
    QVERIFY(!happened());
    QTRY_VERIFY(happened());
}

void RemoteAccess::pressIsDroppedWhileABlockingCallHoldsTheThread()
{
    start();
    {
        BlockingCall held;
        describe(m_remote->LblConnect)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCoreApplication::processEvents();
        QVERIFY(!m_remote->TmrTestIP->isEnabled());
    }
    QTest::qWait(50);
    QVERIFY(!m_remote->TmrTestIP->isEnabled());
}

void RemoteAccess::expandButtonIsNamedForWhatItDoesNext()
{
    start();
    QAccessibleInterface* button = describe(m_remote->BtnDown);
    QCOMPARE(button->text(QAccessible::Name), QStringLiteral("Unroll"));
    expand();
    QCOMPARE(button->text(QAccessible::Name), QStringLiteral("Roll up"));
    m_remote->BtnDown_Click();
    QTRY_COMPARE(m_remote->ExpandState, qint16(0));
    QCOMPARE(button->text(QAccessible::Name), QStringLiteral("Unroll"));
}

// --- the keyboard ---------------------------------------------------------------------------

void RemoteAccess::tabVisitsTheUsableButtonsInOrder_data()
{
    QTest::addColumn<bool>("expanded");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<QStringList>("order");
    QTest::newRow("rolled up") << false << false << QStringList{"BtnDown", "BtnClose", "BtnDown"};
    QTest::newRow("unrolled, not connected")
        << true << false << QStringList{"BtnDown", "LblConnect", "LblSkin", "BtnClose", "BtnDown"};
    QTest::newRow("unrolled, connected")
        << true << true
        << QStringList{"BtnDown", "LblOpenTray", "LblCloseTray", "LblReboot", "LblPower", "LblConnect",
                       "LblViewLog", "LblStartFTP", "LblSkin", "BtnClose", "BtnDown"};
}

void RemoteAccess::tabVisitsTheUsableButtonsInOrder()
{
    QFETCH(bool, expanded);
    QFETCH(bool, connected);
    QFETCH(QStringList, order);
    start();
    if (expanded)
        expand();
    enableCommands(connected);
    // Brought to the front with nothing focused before, the first button has the focus.
    QCOMPARE(focusName(), order.first());
    QStringList forwards{focusName()};
    for (qsizetype i = 1; i < order.size(); ++i) {
        press(Qt::Key_Tab);
        forwards << focusName();
    }
    QCOMPARE(forwards, order);
    QStringList backwards{focusName()};
    for (qsizetype i = 1; i < order.size(); ++i) {
        press(Qt::SHIFT | Qt::Key_Backtab);
        backwards << focusName();
    }
    std::reverse(order.begin(), order.end());
    QCOMPARE(backwards, order);
}

void RemoteAccess::enterAndSpacePress_data()
{
    QTest::addColumn<QKeyCombination>("keys");
    QTest::addColumn<bool>("presses");
    QTest::newRow("Return") << QKeyCombination(Qt::Key_Return) << true;
    QTest::newRow("Enter") << QKeyCombination(Qt::KeypadModifier, Qt::Key_Enter) << true;
    QTest::newRow("Space") << QKeyCombination(Qt::Key_Space) << true;
    QTest::newRow("Ctrl+Return") << QKeyCombination(Qt::ControlModifier, Qt::Key_Return) << false;
    QTest::newRow("a letter") << QKeyCombination(Qt::Key_C) << false;
}

void RemoteAccess::enterAndSpacePress()
{
    QFETCH(QKeyCombination, keys);
    QFETCH(bool, presses);
    start();
    expand();
    m_remote->LblConnect->setFocus(Qt::TabFocusReason);
    press(keys);
    QCOMPARE(m_remote->TmrTestIP->isEnabled(), presses);
}

void RemoteAccess::altDownUnrollsAndAltUpRollsUp()
{
    start();
    press(Qt::ALT | Qt::Key_Up); // already rolled up
    QVERIFY(!m_remote->TmrExpand->isEnabled());
    press(Qt::ALT | Qt::Key_Down);
    QVERIFY(m_remote->TmrExpand->isEnabled());
    QTRY_COMPARE(m_remote->ExpandState, qint16(1));
    QCOMPARE(m_remote->heightTwips(), kExpanded);
    press(Qt::ALT | Qt::Key_Down); // already unrolled
    QVERIFY(!m_remote->TmrExpand->isEnabled());
    press(Qt::ALT | Qt::Key_Up);
    QTRY_COMPARE(m_remote->ExpandState, qint16(0));
    QCOMPARE(m_remote->heightTwips(), RemoteWindow::kCollapsedTwips);
}

void RemoteAccess::highlightFollowsTheFocus()
{
    start();
    expand();
    enableCommands(false);
    const auto shows = [this](const char* face, const char* holder) {
        return m_remote->findChild<PictureBox*>(QLatin1String(face))->picture().handle()
               == m_remote->findChild<PictureBox*>(QLatin1String(holder))->picture().handle();
    };
    press(Qt::Key_Tab);
    QCOMPARE(focusName(), QStringLiteral("LblConnect"));
    QVERIFY(shows("PicConnect", "PicConnectOn"));
    press(Qt::Key_Tab);
    QVERIFY(shows("PicSkin", "PicMiniButtonOn"));
    QVERIFY(shows("PicConnect", "PicConnectOff"));
    // The cross, like the pointer over it, leaves the faces as they are.
    press(Qt::Key_Tab);
    QCOMPARE(focusName(), QStringLiteral("BtnClose"));
    QVERIFY(shows("PicSkin", "PicMiniButtonOn"));
}

void RemoteAccess::focusOnARolledUpButtonMovesToTheExpandButton()
{
    start();
    expand();
    m_remote->LblSkin->setFocus(Qt::TabFocusReason);
    press(Qt::ALT | Qt::Key_Up);
    QTRY_COMPARE(m_remote->ExpandState, qint16(0));
    QCOMPARE(focusName(), QStringLiteral("BtnDown"));
}

void RemoteAccess::focusMarkIsDrawnOverTheFaceWhileTheKeyboardIsInUse()
{
    start();
    expand();
    enableCommands(false);
    PictureBox* face = m_remote->PicConnect;
    const QColor caption = m_remote->LblConnect->palette().color(QPalette::WindowText);
    const QColor facePicture = SkinFixture::colourOf(QStringLiteral("connecton.jpg"));
    // The ring lies two pixels inside the face's edge; the middle of its left side is beside
    // the caption's text, never on it.
    const QPoint onRing(2, face->height() / 2);
    const QPoint inside(4, face->height() / 2);
    const auto pixel = [&](QPoint at) { return face->grab().toImage().pixelColor(at); };
    const auto near = [](QColor a, QColor b) {
        return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue()) < 24;
    };

    press(Qt::Key_Tab);
    QCOMPARE(focusName(), QStringLiteral("LblConnect"));
    QVERIFY2(near(pixel(onRing), caption), qPrintable(pixel(onRing).name()));
    QVERIFY2(near(pixel(inside), facePicture), qPrintable(pixel(inside).name()));

    // A press of the pointer in the window hides it; the next key shows it again.
    QTest::mousePress(m_remote->LblConnectionStatus, Qt::LeftButton);
    QTest::mouseRelease(m_remote->LblConnectionStatus, Qt::LeftButton);
    QCOMPARE(focusName(), QStringLiteral("LblConnect"));
    QVERIFY2(near(pixel(onRing), facePicture), qPrintable(pixel(onRing).name()));
    press(Qt::Key_Tab);
    press(Qt::SHIFT | Qt::Key_Backtab);
    QVERIFY2(near(pixel(onRing), caption), qPrintable(pixel(onRing).name()));

    // The expand button and the cross draw theirs in white over their own picture.
    press(Qt::SHIFT | Qt::Key_Backtab);
    QCOMPARE(focusName(), QStringLiteral("BtnDown"));
    QCOMPARE(m_remote->BtnDown->grab().toImage().pixelColor(2, 2), QColor(Qt::white));
    QVERIFY(m_remote->BtnClose->grab().toImage().pixelColor(2, 2) != QColor(Qt::white));
}

void RemoteAccess::screenshotsOfTheFocusMark_data()
{
    QTest::addColumn<QString>("skin");
    QTest::newRow("RV5") << "RV5";
    QTest::newRow("Ice") << "Ice";
}

void RemoteAccess::screenshotsOfTheFocusMark()
{
    QFETCH(QString, skin);
    start(ProgramFolder::Skins::Shipped);
    SettingsFile file(AppPaths::settingsFile());
    QVERIFY(file.Open());
    QVERIFY(file.WriteText(SettingsRecords::SkinName, skin));
    QVERIFY(file.Close());
    m_remote->LoadSkin();
    expand();
    enableCommands(true);
    m_remote->TmrWait4Connection->setEnabled(false);
    m_remote->LblConnectionStatus->setCaption(QStringLiteral("Connected"));
    m_remote->LblConnectShadow->setCaption(QStringLiteral("Connected"));
    for (int i = 0; i < 2; ++i)
        press(Qt::Key_Tab);
    QCOMPARE(focusName(), QStringLiteral("LblCloseTray"));
    const QString name = QStringLiteral("remote-focus-%1.png").arg(skin.toLower());
    QVERIFY(m_remote->grab().save(ProgramFolder::screenshotPath(name)));
}

VR_TEST_MAIN(RemoteAccess)
#include "test_remote_access.moc"
