#pragma once

#include "platform/PictureBox.h"
#include "platform/WindowAccess.h"

#include <QList>
#include <QString>

class BrowserControl;
class ConnectionWatch;
class Label;
class Timer;

// The remote itself: a borderless strip at the top right of the screen, painted entirely by
// the skin, on which labels act as buttons. Collapsed it shows only its title strip; its
// expand button unrolls the panel of command buttons and the status line. It checks that the
// console answers, sends the console commands, opens the companion windows, and keeps itself
// above other windows while nothing else needs the front.
//
// The window's own background picture is the skin's main picture (this class is the picture
// box that shows it). Companion windows reach what RemoteControls (platform/WindowAccess.h)
// holds: the title and status labels, FtpOn, the skin's picture boxes, the height and the
// panel toggle; those controls are declared there and created here.
//
// The keyboard and assistive technology reach the same buttons as the pointer does: the
// buttons are push buttons named by their captions, and Tab, Enter and Space work them
// (RemoteWindowAccessibility.cpp, RemoteWindowKeyboard.cpp).
class RemoteWindow : public PictureBox, public RemoteControls {
    Q_OBJECT
public:
    explicit RemoteWindow(QWidget* parent = nullptr);
    ~RemoteWindow() override;

    static constexpr int kWidthTwips = 2805;

    // Fields, as the window is designed (the rest, which only its own routines read, are
    // private below). The connection check and the panel state are driven and watched by the
    // tests of the monitor and the panel.
    QString EchoRequest;
    QString EchoReply;
    bool EchoOk = false;
    bool KeepOnTop = false;
    qint16 ExpandState = 0;

    // Controls (those other windows reach are RemoteControls').
    Label* LblVShadow;
    PictureBox* BtnDown;
    PictureBox* BtnClose;
    Label* LblConnect;
    Label* LblConnectShadow;
    Label* LblOpenTray;
    Label* LblCloseTray;
    Label* LblReboot;
    Label* LblPower;
    Label* LblViewLog;
    Label* LblStartFTP;
    Label* LblSkin;
    BrowserControl* XboxControl;
    Label* IP_Status;
    PictureBox* BtnDown1;
    PictureBox* BtnDown2;
    Timer* TmrWait4Connection;
    Timer* TmrTestIP;
    Timer* TmrOnTop;
    Timer* TmrExpand;

    // The window's height in twips, kept exactly so the panel's 100-twip steps add up
    // whatever the pixel rounding.
    int heightTwips() const override { return m_heightTwips; }
    void setHeightTwips(int twips);

    // Starts a panel toggle: the direction follows ExpandState at each tick.
    void startPanelToggle() override;

    PictureBox* widget() override { return this; }

    // Routines.
    void LoadIP();
    void LoadSkin();
    void ApplyTextColour(const QString& colourName);
    // Shows the on face of `highlighted` (one of the eight faces, or none) and the off face
    // of every other button, assigning only faces whose picture differs.
    void ShowButtonFaces(PictureBox* highlighted);

public Q_SLOTS:
    // Startup, in order; run once by the constructor.
    void Form_Load();

    void BtnClose_Click();
    void BtnDown_Click();
    void TmrExpand_Timer();
    void TmrOnTop_Timer();

    void LblConnect_Click();
    void TmrTestIP_Timer();
    void TmrWait4Connection_Timer();
    // A background check of the connected console failed: treated as a failed check.
    void ConnectionLost();

    void LblOpenTray_Click();
    void LblCloseTray_Click();
    void LblReboot_Click();
    void LblPower_Click();

    void Form_MouseMove();
    void LblConnectionStatus_MouseMove();
    void LblOpenTray_MouseMove();
    void LblCloseTray_MouseMove();
    void LblReboot_MouseMove();
    void LblPower_MouseMove();
    void LblConnect_MouseMove();
    void LblViewLog_MouseMove();
    void LblStartFTP_MouseMove();
    void LblSkin_MouseMove();

    void LblSkin_Click();
    void LblStartFTP_Click();
    void LblViewLog_Click();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void connectHandlers();
    void describeControls();
    void followPanelState();
    void setUpKeyboard();
    // The buttons in the order Tab visits them, whether they can be used now or not.
    QList<QWidget*> buttonsInVisitingOrder() const;
    // Enabled, and its face lies inside the window's present height.
    bool reachable(const QWidget* button) const;
    // Sets a label's enabled state only when it differs, as the status poll does.
    static void enableIfDisabled(Label* label);
    static void disableIfEnabled(Label* label);
    // Raises the window to the top of the topmost windows (the platform's SetWindowPos).
    void raiseToTopmost();

    // Fields, as the window is designed: the settings LoadIP reads, the address built from
    // them and the page of the last console command.
    QString Octet1, Octet2, Octet3, Octet4;
    QString SkinName;
    QString TextColourName;
    QString ConsoleAddress;
    QString CommandUrl;

    int m_heightTwips = 0;
    // Checks in the background, while "Connected" shows, that the console is still there.
    ConnectionWatch* m_watch = nullptr;
};
