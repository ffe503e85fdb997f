/*
 * Builds the remote's window in code and runs its start and its end. The constructor lays out the
 * controls in twips, joins their signals to the handlers and then calls Form_Load, which reads the
 * settings through LoadIP and applies the address, the skin and the text colour. On the buttons,
 * picture boxes are the faces, and the labels on them carry both the words and the clicks. Closing
 * this window first closes the connection, FTP, log and skin chooser windows.
 */
#include "remote/RemoteWindow.h"

#include "platform/Controls.h"
#include "platform/core/AppPaths.h"
#include "platform/Fonts.h"
#include "platform/Label.h"
#include "platform/Timer.h"
#include "platform/Topmost.h"
#include "platform/Twips.h"
#include "platform/WindowRegistry.h"
#include "remote/BrowserControl.h"
#include "remote/ConnectionWatch.h"
#include "settings/core/SettingsFile.h"
#include "settings/core/ConsoleSettings.h"
#include "settings/core/SettingsRecord.h"

#include <QCloseEvent>

namespace {

// These colours have equal red, green and blue bytes, so they read the same in either byte order.
// A colour with unequal bytes would have to follow the order that setForeColour and setBackColour
// expect.
constexpr std::uint32_t kBlack = 0x00000000;
constexpr std::uint32_t kWhite = 0x00FFFFFF;
constexpr std::uint32_t kLightGrey = 0x00C0C0C0;
constexpr std::uint32_t kWindowGrey = 0x00808080;

QFont captionFont(double points, bool bold = true)
{
    return designFont(QStringLiteral("MS Sans Serif"), points, bold);
}

// The window's stored pictures: the expand button's two arrows and the close cross.
Picture storedPicture(const char* name)
{
    // The ":/" prefix names Qt's resource system, so "btn_down.png" is looked up as
    // ":/remote/btn_down.png" and not as a file on disk.
    return Picture::load(QStringLiteral(":/remote/%1").arg(QLatin1String(name)));
}

} // namespace

RemoteWindow::RemoteWindow(QWidget* parent)
    : PictureBox(parent)
{
    // Without a frame there is no title bar: the labels LblVShadow and v draw the title, and
    // BtnClose stands in for the close button.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setObjectName(ProgramWindows::kRemote.name);
    setWindowTitle(QStringLiteral("Vimbra Remote"));
    setAccessibleName(QStringLiteral("Vimbra Remote"));
    setBackColour(kWindowGrey);
    // The order matters. connectHandlers needs the controls and m_watch to exist, since it passes
    // their pointers to connect, and Form_Load writes to IP_Status.
    buildControls();
    m_watch = new ConnectionWatch(this);
    connectHandlers();
    describeControls();
    setUpKeyboard();
    Form_Load();
}

RemoteWindow::~RemoteWindow() = default;

void RemoteWindow::buildControls()
{
    setFixedWidth(twipsToPixels(kWidthTwips));
    // A starting height only: Form_Load replaces it with kCollapsedTwips before the constructor
    // returns.
    setHeightTwips(3570);

    auto label = [](const QString& name, const QString& caption, QWidget* parent, QRect twips,
                    std::uint32_t colour, const QFont& font, Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop) {
        auto* l = placedControl<Label>(name, twips, caption, parent);
        l->setForeColour(colour);
        l->setFont(font);
        l->setAlignment(align);
        return l;
    };
    // A null parent stands for the window, as a lambda's default argument cannot use the captured
    // this.
    auto box = [this](const QString& name, QRect twips, QWidget* parent = nullptr) {
        auto* b = placedControl<PictureBox>(name, twips, parent ? parent : this);
        b->setBackColour(kSystemWindowBackground);
        return b;
    };

    const QFont titleFont = designFont(QStringLiteral("Arial"), 9, true);
    // The title is drawn twice, black at (45, 45) and white at (30, 30), which leaves a shadow one
    // pixel to the right and below. The shadow is made first because Qt stacks later siblings on
    // top. A change of the title has to be made in both.
    LblVShadow = label(QStringLiteral("LblVShadow"), QStringLiteral("RV5 Vimbra Remote v2.0"), this,
                       twipsRect(45, 45, 2295, 255), kBlack, titleFont);
    v = label(QStringLiteral("v"), QStringLiteral("RV5 Vimbra Remote v2.0"), this, twipsRect(30, 30, 2295, 255),
              kWhite, titleFont);

    BtnDown = box(QStringLiteral("BtnDown"), twipsRect(2175, 15, 300, 240));
    BtnClose = box(QStringLiteral("BtnClose"), twipsRect(2490, 15, 300, 240));
    BtnDown1 = box(QStringLiteral("BtnDown1"), twipsRect(840, 4080, 300, 240));
    BtnDown2 = box(QStringLiteral("BtnDown2"), twipsRect(1200, 4080, 300, 240));
    for (PictureBox* button : {BtnDown, BtnClose, BtnDown1, BtnDown2})
        button->setTransparentBackground(true);
    // BtnDown1 and BtnDown2 are hidden stores for the two arrows, and BtnDown is the button the
    // user sees. BtnDown1 needs its picture before BtnDown takes it, and the window starts with
    // the down arrow.
    BtnDown1->setPicture(storedPicture("btn_down.png"));
    BtnDown2->setPicture(storedPicture("btn_up.png"));
    BtnClose->setPicture(storedPicture("btn_close.png"));
    BtnDown->takePicture(*BtnDown1);
    BtnDown1->hide();
    BtnDown2->hide();

    PicConnect = box(QStringLiteral("PicConnect"), twipsRect(1845, 960, 840, 255));
    LblConnect = label(QStringLiteral("LblConnect"), QStringLiteral("Connect"), PicConnect, twipsRect(15, 15, 810, 255),
                       kBlack, captionFont(8.25), Qt::AlignHCenter | Qt::AlignTop);

    // Same shadow as the title's: this label lies 15 twips right of and below LblConnectionStatus
    // and is made before it. The two captions must change together, or the old words show behind
    // the new ones.
    LblConnectShadow = label(QStringLiteral("LblConnectShadow"), QStringLiteral("--------"), this,
                             twipsRect(135, 1005, 1695, 255), kBlack, captionFont(8.25));
    LblConnectionStatus = label(QStringLiteral("LblConnectionStatus"), QStringLiteral("--------"), this,
                                twipsRect(120, 990, 1695, 255), kWhite, captionFont(8.25));

    // A button: its face, and on it its caption, one pixel (15 twips) in from the face's left,
    // right and top.
    auto button = [&](const QString& face, const QString& name, const QString& caption, QRect faceTwips,
                      double points, Label*& target) {
        PictureBox* b = box(face, twipsRect(faceTwips.x(), faceTwips.y(), faceTwips.width(), faceTwips.height()));
        // The label goes out through target, a reference to the member pointer, while the face is
        // the return value. On a face of 2565 by 375 the caption is 2535 wide, which leaves 15
        // twips on either side. It keeps the full height of 375 but starts at 15, so its last
        // pixel row falls outside the face and is clipped.
        target = label(name, caption, b, twipsRect(15, 15, faceTwips.width() - 30, faceTwips.height()),
                       kSystemButtonText, captionFont(points), Qt::AlignHCenter | Qt::AlignTop);
        return b;
    };
    // The rows are 480 twips apart (1320, 1800, 2280, 2760), which leaves 105 between faces 375
    // high.
    const auto wide = [](int top) { return QRect(120, top, 2565, 375); };
    PicOpenTray = button(QStringLiteral("PicOpenTray"), QStringLiteral("LblOpenTray"), QStringLiteral("Open DVD Tray"),
                         wide(1320), 12, LblOpenTray);
    PicCloseTray = button(QStringLiteral("PicCloseTray"), QStringLiteral("LblCloseTray"), QStringLiteral("Close DVD Tray"),
                          wide(1800), 12, LblCloseTray);
    PicReboot = button(QStringLiteral("PicReboot"), QStringLiteral("LblReboot"), QStringLiteral("Reboot Xbox"),
                       wide(2280), 12, LblReboot);
    PicShutdown = button(QStringLiteral("PicShutdown"), QStringLiteral("LblPower"), QStringLiteral("Shutdown Xbox"),
                         wide(2760), 12, LblPower);

    // The lefts 120, 1005 and 1890 leave gaps of 90 twips. The last face ends at 1890 + 795 =
    // 2685, the right edge of the wide buttons (120 + 2565) and of PicConnect (1845 + 840).
    const auto small = [](int left) { return QRect(left, 3240, 795, 255); };
    PicViewLog = button(QStringLiteral("PicViewLog"), QStringLiteral("LblViewLog"), QStringLiteral("Log"), small(120),
                        8.25, LblViewLog);
    PicStartFTP = button(QStringLiteral("PicStartFTP"), QStringLiteral("LblStartFTP"), QStringLiteral("FTP"), small(1005),
                         8.25, LblStartFTP);
    PicSkin = button(QStringLiteral("PicSkin"), QStringLiteral("LblSkin"), QStringLiteral("Skin"), small(1890), 8.25,
                     LblSkin);

    // The hidden kind builds no page view. ConnectionWatch has a control of its own, so a
    // background check does not abandon a request made through this one.
    XboxControl = new BrowserControl(BrowserControl::Kind::Hidden, this);
    XboxControl->setObjectName(QStringLiteral("XboxControl"));
    XboxControl->setGeometry(twipsRect(120, 3600, 375, 255));

    IP_Status = label(QStringLiteral("IP_Status"), QStringLiteral("XXX.XXX.XXX.XXX"), this, twipsRect(120, 3720, 2565, 255),
                      kLightGrey, captionFont(8.25, false), Qt::AlignHCenter | Qt::AlignTop);
    FtpOn = label(QStringLiteral("FtpOn"), QStringLiteral("No"), this, twipsRect(1680, 3960, 615, 255), kSystemWindowText,
                  captionFont(8.25, false));
    FtpOn->hide();

    PicButtonOn = box(QStringLiteral("PicButtonOn"), twipsRect(120, 4920, 2565, 375));
    PicButtonOff = box(QStringLiteral("PicButtonOff"), twipsRect(120, 5400, 2565, 375));
    PicConnectOn = box(QStringLiteral("PicConnectOn"), twipsRect(120, 5880, 840, 255));
    PicConnectOff = box(QStringLiteral("PicConnectOff"), twipsRect(120, 6240, 840, 255));
    PicMiniButtonOn = box(QStringLiteral("PicMiniButtonOn"), twipsRect(1080, 5880, 795, 255));
    PicMiniButtonOff = box(QStringLiteral("PicMiniButtonOff"), twipsRect(1080, 6240, 795, 255));

    // The third argument says whether a timer starts enabled: TmrWait4Connection and TmrOnTop do,
    // while TmrTestIP and TmrExpand wait to be switched on.
    TmrWait4Connection = new Timer(QStringLiteral("TmrWait4Connection"), 100, true, this);
    TmrTestIP = new Timer(QStringLiteral("TmrTestIP"), 250, false, this);
    TmrOnTop = new Timer(QStringLiteral("TmrOnTop"), 1, true, this);
    TmrExpand = new Timer(QStringLiteral("TmrExpand"), 10, false, this);
}

void RemoteWindow::connectHandlers()
{
    connect(BtnClose, &PictureBox::clicked, this, &RemoteWindow::BtnClose_Click);
    connect(BtnDown, &PictureBox::clicked, this, &RemoteWindow::BtnDown_Click);
    connect(TmrExpand, &Timer::timeout, this, &RemoteWindow::TmrExpand_Timer);
    connect(TmrOnTop, &Timer::timeout, this, &RemoteWindow::TmrOnTop_Timer);

    connect(LblConnect, &Label::clicked, this, &RemoteWindow::LblConnect_Click);
    connect(TmrTestIP, &Timer::timeout, this, &RemoteWindow::TmrTestIP_Timer);
    connect(TmrWait4Connection, &Timer::timeout, this, &RemoteWindow::TmrWait4Connection_Timer);
    // The watch has already stopped itself when it emits lost, so watching goes on only after a
    // new call to watch.
    connect(m_watch, &ConnectionWatch::lost, this, &RemoteWindow::ConnectionLost);

    // The clicks come from the caption labels, which cover their faces except for a rim one pixel
    // wide. A new button needs its label connected here, not its box.
    connect(LblOpenTray, &Label::clicked, this, &RemoteWindow::LblOpenTray_Click);
    connect(LblCloseTray, &Label::clicked, this, &RemoteWindow::LblCloseTray_Click);
    connect(LblReboot, &Label::clicked, this, &RemoteWindow::LblReboot_Click);
    connect(LblPower, &Label::clicked, this, &RemoteWindow::LblPower_Click);

    connect(this, &PictureBox::mouseMoved, this, &RemoteWindow::Form_MouseMove);
    connect(LblConnectionStatus, &Label::mouseMoved, this, &RemoteWindow::LblConnectionStatus_MouseMove);
    connect(LblOpenTray, &Label::mouseMoved, this, &RemoteWindow::LblOpenTray_MouseMove);
    connect(LblCloseTray, &Label::mouseMoved, this, &RemoteWindow::LblCloseTray_MouseMove);
    connect(LblReboot, &Label::mouseMoved, this, &RemoteWindow::LblReboot_MouseMove);
    connect(LblPower, &Label::mouseMoved, this, &RemoteWindow::LblPower_MouseMove);
    connect(LblConnect, &Label::mouseMoved, this, &RemoteWindow::LblConnect_MouseMove);
    connect(LblViewLog, &Label::mouseMoved, this, &RemoteWindow::LblViewLog_MouseMove);
    connect(LblStartFTP, &Label::mouseMoved, this, &RemoteWindow::LblStartFTP_MouseMove);
    connect(LblSkin, &Label::mouseMoved, this, &RemoteWindow::LblSkin_MouseMove);

    connect(LblSkin, &Label::clicked, this, &RemoteWindow::LblSkin_Click);
    connect(LblStartFTP, &Label::clicked, this, &RemoteWindow::LblStartFTP_Click);
    connect(LblViewLog, &Label::clicked, this, &RemoteWindow::LblViewLog_Click);
}

void RemoteWindow::setHeightTwips(int twips)
{
    // The height is kept in twips beside the pixel height, so that it need not be worked back from
    // rounded pixels. 3570 twips are 238 pixels at 15 twips each. Changing the height elsewhere
    // would leave m_heightTwips out of step.
    m_heightTwips = twips;
    setFixedHeight(twipsToPixels(twips));
}

// Copies the stored address, skin name and text colour name into members, so the file is open only
// for the length of this call. An empty skin name becomes "RV5"; an empty text colour name is
// passed on as it is.
void RemoteWindow::LoadIP()
{
    SettingsFile file(AppPaths::settingsFile());
    file.Open();
    const ConsoleSettings::Address address = ConsoleSettings::readAddress(file);
    Octet1 = address.Octet1;
    Octet2 = address.Octet2;
    Octet3 = address.Octet3;
    Octet4 = address.Octet4;
    SkinName = file.ReadText(SettingsRecords::SkinName);
    TextColourName = file.ReadText(SettingsRecords::TextColourName);
    file.Close();
    if (SkinName.isEmpty())
        SkinName = QStringLiteral("RV5");
}

void RemoteWindow::Form_Load()
{
    // Has to come first, as the address text and the text colour below are made from the members
    // it fills.
    LoadIP();
    ConsoleAddress = ConsoleSettings::Address{Octet1, Octet2, Octet3, Octet4}.text();
    LoadSkin();
    IP_Status->setCaption(ConsoleAddress);
    // Set at each start and not read from the settings.
    KeepOnTop = true;
    setHeightTwips(kCollapsedTwips);
    ApplyTextColour(TextColourName);
}

void RemoteWindow::BtnClose_Click()
{
    // Goes through closeEvent, so the button and a close asked for by the desktop take the same
    // path.
    close();
}

void RemoteWindow::closeEvent(QCloseEvent* event)
{
    // Every other window closes first, in this order, each running its own closing step
    // (the skin chooser stores the text colour on the way).
    WindowRegistry& windows = WindowRegistry::instance();
    windows.close(ProgramWindows::kConnection);
    windows.close(ProgramWindows::kFtp);
    windows.close(ProgramWindows::kLog);
    windows.close(ProgramWindows::kSkinChooser);
    // Accepted whatever became of the other windows, so none of them can hold this one open from
    // here.
    event->accept();
}

// Sets the state only when it differs, so repeated calls leave a label that is already enabled
// alone.
void RemoteWindow::enableIfDisabled(Label* label)
{
    if (!label->isEnabled())
        label->setEnabled(true);
}

// isEnabled is also false while a parent is disabled. In that case nothing is set here, and the
// label comes back enabled together with its parent.
void RemoteWindow::disableIfEnabled(Label* label)
{
    if (label->isEnabled())
        label->setEnabled(false);
}

// The leading :: in the body picks the free function from platform/Topmost.h. Without it the name
// would find this member, which takes no argument, and the call would not compile.
void RemoteWindow::raiseToTopmost()
{
    ::raiseToTopmost(this);
}
