/*
 * Builds the settings window in code, fills it from the settings file and the credential store,
 * and on OK writes the values back and opens the remote. The constructor lays out the controls and
 * ends with Form_Load, which calls LoadIP. Reading a stored password is put off through
 * m_passwordInStore until the window has painted. Connect_Click is the way out that stores: it
 * checks the boxes, calls SaveIP, sets m_accepted and closes, in that order. closeEvent reads
 * m_accepted to tell OK from a cancelled window.
 */
#include "settings/ConnectionWindow.h"

#include "platform/Accessibility.h"
#include "platform/core/AppPaths.h"
#include "platform/Controls.h"
#include "platform/Fonts.h"
#include "platform/Label.h"
#include "platform/MessageBoxes.h"
#include "platform/core/PasswordStore.h"
#include "platform/PictureBox.h"
#include "platform/PrimaryScreen.h"
#include "platform/TextBox.h"
#include "platform/Twips.h"
#include "platform/WindowRegistry.h"
#include "settings/core/ConsoleSettings.h"
#include "settings/core/SettingsFile.h"
#include "settings/core/SettingsRecord.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QKeyEvent>
#include <QTimer>

namespace {

// Both values have three equal colour bytes, so they mean the same whether red or blue comes
// first.
constexpr std::uint32_t kWhite = 0x00FFFFFF;
constexpr std::uint32_t kBoxBackground = 0x00E0E0E0;

Label* whiteLabel(const QString& name, const QString& caption, QWidget* parent, QRect twips)
{
    auto* label = placedControl<Label>(name, twips, caption, parent);
    label->setForeColour(kWhite);
    return label;
}

TextBox* textBox(const QString& name, QWidget* parent, QRect twips)
{
    auto* box = placedControl<TextBox>(name, twips, parent);
    box->setBackColour(kBoxBackground);
    box->setFont(designFont(QStringLiteral("Arial"), 9.75));
    return box;
}

// Both options get the same parent, and Qt makes sibling radio buttons exclusive: checking one
// unchecks the other, so no button group is needed.
QRadioButton* optionButton(const QString& name, const QString& caption, QWidget* parent, QRect twips)
{
    auto* option = placedControl<QRadioButton>(name, twips, caption, parent);
    QPalette pal = option->palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    pal.setColor(QPalette::Window, Qt::black);
    option->setPalette(pal);
    return option;
}

} // namespace

ConnectionWindow::ConnectionWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(ProgramWindows::kConnection.name);
    setWindowTitle(QStringLiteral("Vimbra Remote v2.0: Configuration"));
    // A twip is 1/1440 inch, so the design size of 3600 by 2805 is 2.5 by about 1.95 inches.
    setFixedSize(twipsToPixels(3600), twipsToPixels(2805));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    pal.setColor(QPalette::WindowText, Qt::white);
    setPalette(pal);
    setFont(designFont(QStringLiteral("MS Sans Serif"), 8.25));

    LblURL = whiteLabel(QStringLiteral("LblURL"), QStringLiteral("Vimbra Remote 2.0"), this, twipsRect(120, 30, 3135, 255));
    LblURL->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    ConnectFrame = placedControl<QFrame>(QStringLiteral("ConnectFrame"), twipsRect(120, 225, 3375, 2415), this);
    ConnectFrame->setFrameShape(QFrame::Box);
    ConnectFrame->setFrameShadow(QFrame::Plain);
    QPalette framePalette = ConnectFrame->palette();
    framePalette.setColor(QPalette::WindowText, QColor(128, 128, 128)); // the frame's line
    ConnectFrame->setPalette(framePalette);

    LblIP = whiteLabel(QStringLiteral("LblIP"), QStringLiteral("Xbox IP Address"), ConnectFrame, twipsRect(120, 240, 1215, 255));
    IP1 = textBox(QStringLiteral("IP1"), ConnectFrame, twipsRect(240, 480, 495, 315));
    IP2 = textBox(QStringLiteral("IP2"), ConnectFrame, twipsRect(960, 480, 495, 315));
    IP3 = textBox(QStringLiteral("IP3"), ConnectFrame, twipsRect(1680, 480, 495, 315));
    IP4 = textBox(QStringLiteral("IP4"), ConnectFrame, twipsRect(2400, 480, 495, 315));
    for (TextBox* octet : {IP1, IP2, IP3, IP4}) {
        // The limit is on typing: an octet the file holds whole is shown and stored as it is.
        octet->setTypingLimit(3);
        octet->setAlignment(Qt::AlignCenter);
    }
    const int dotLefts[3] = {600, 1320, 2040};
    for (int i = 0; i < 3; ++i) {
        dot[i] = whiteLabel(QStringLiteral("dot"), QStringLiteral("."), ConnectFrame, twipsRect(dotLefts[i], 495, 495, 255));
        dot[i]->setAlignment(Qt::AlignCenter);
        dot[i]->setFont(designFont(QStringLiteral("Arial"), 12, true));
        dot[i]->setProperty("index", i);
        // The dots overlap the boxes beside them and lie on top, being created later. IP1 spans
        // 240 to 735 and IP2 starts at 960, while the first dot spans 600 to 1095. Without this
        // attribute, a click in the last 135 twips of IP1 or the first 135 of IP2 would land on
        // the dot and never reach the box.
        dot[i]->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    LblUserName = whiteLabel(QStringLiteral("LblUserName"), QStringLiteral("Vimbra Username"), ConnectFrame, twipsRect(120, 840, 1455, 255));
    LblXboxPassword = whiteLabel(QStringLiteral("LblXboxPassword"), QStringLiteral("Vimbra Password"), ConnectFrame, twipsRect(1680, 840, 1455, 255));
    XboxUserName = textBox(QStringLiteral("XboxUserName"), ConnectFrame, twipsRect(240, 1080, 1455, 315));
    XboxPassword = textBox(QStringLiteral("XboxPassword"), ConnectFrame, twipsRect(1800, 1080, 1455, 315));
    XboxPassword->setPasswordCharacters(true);
    XboxPassword->setMaxLength(32767);
    XboxUserName->setMaxLength(32767);

    LblOS = whiteLabel(QStringLiteral("LblOS"), QStringLiteral("Operating System"), ConnectFrame, twipsRect(120, 1440, 1455, 255));
    OSWin2k = optionButton(QStringLiteral("OSWin2k"), QStringLiteral("Windows 9x/Me/2k"), ConnectFrame, twipsRect(240, 1710, 1815, 255));
    OSWinXP = optionButton(QStringLiteral("OSWinXP"), QStringLiteral("Windows XP"), ConnectFrame, twipsRect(240, 1960, 1455, 270));
    OSWin2k->setChecked(true);

    Connect = placedControl<QPushButton>(QStringLiteral("Connect"), twipsRect(2040, 2040, 1215, 255),
                                         QStringLiteral("OK"), ConnectFrame);
    // With the focus on this button, Enter presses it. Qt extends a default button to the rest of
    // a window only in a QDialog, which this is not, so keyPressEvent handles Enter elsewhere.
    Connect->setDefault(true);
    Connect->setAutoDefault(true);

    for (Label* label : {LblURL, LblIP, LblUserName, LblXboxPassword, LblOS})
        label->setFocusPolicy(Qt::NoFocus);
    // What assistive technology calls the boxes: the captions above them.
    const QString octetNames[4] = {QStringLiteral("Xbox IP Address, part 1"), QStringLiteral("Xbox IP Address, part 2"),
                                   QStringLiteral("Xbox IP Address, part 3"), QStringLiteral("Xbox IP Address, part 4")};
    TextBox* octets[4] = {IP1, IP2, IP3, IP4};
    for (int i = 0; i < 4; ++i)
        octets[i]->setAccessibleName(octetNames[i]);
    LblUserName->setBuddy(XboxUserName);
    LblXboxPassword->setBuddy(XboxPassword);
    // Each call places its second control right after its first, so the pairs have to stay in this
    // order to form one chain from IP1 to Connect.
    setTabOrder(IP1, IP2);
    setTabOrder(IP2, IP3);
    setTabOrder(IP3, IP4);
    setTabOrder(IP4, XboxUserName);
    setTabOrder(XboxUserName, XboxPassword);
    setTabOrder(XboxPassword, OSWin2k);
    setTabOrder(OSWin2k, OSWinXP);
    setTabOrder(OSWinXP, Connect);

    connect(IP1, &TextBox::clicked, this, &ConnectionWindow::IP1_Click);
    connect(IP2, &TextBox::clicked, this, &ConnectionWindow::IP2_Click);
    connect(IP3, &TextBox::clicked, this, &ConnectionWindow::IP3_Click);
    connect(IP4, &TextBox::clicked, this, &ConnectionWindow::IP4_Click);
    connect(Connect, &QPushButton::clicked, this, &ConnectionWindow::Connect_Click);
    // The control pointers have no initial value and LblFindStatus is not set above, so this has
    // to come before the role is given to it.
    createFindControls();
    // The search's progress and outcome are announced as they change.
    Accessibility::setRole(LblFindStatus, Accessibility::Role::Status);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    // Comes after all the controls exist, as loading writes into them.
    Form_Load();
    IP1->setFocus();
}

// Any stored version other than 1 shows as OSWin2k. A file holding 7, for example, selects that
// option, and the member keeps the 7 until Connect_Click sets it to 0.
void ConnectionWindow::Form_Load()
{
    LoadIP();
    if (WindowsVersion == 1)
        OSWinXP->setChecked(true);
    else
        OSWin2k->setChecked(true);
}

void ConnectionWindow::LoadIP()
{
    SettingsFile file(AppPaths::settingsFile());
    file.Open();
    const ConsoleSettings::Address address = ConsoleSettings::readAddress(file);
    const ConsoleSettings::Login login = ConsoleSettings::readLogin(file);
    WindowsVersion = file.ReadInteger(SettingsRecords::WindowsVersion);
    file.Close();
    IP1->showText(address.Octet1);
    IP2->showText(address.Octet2);
    IP3->showText(address.Octet3);
    IP4->showText(address.Octet4);
    XboxUserName->setText(login.UserName);
    XboxPassword->setText(login.EarlierPassword);
    // The credential store answers over D-Bus and loads its client library on first use,
    // which costs a noticeable moment at start: the window paints first and fills the box
    // straight after (nothing can be typed meanwhile, as the read is a blocking call).
    m_passwordInStore = login.passwordInStore();
    // During construction the window is not visible yet, and event() queues the read at the first
    // paint. This branch serves a call made while the window is already showing.
    if (m_passwordInStore && isVisible())
        QTimer::singleShot(0, this, &ConnectionWindow::loadStoredPassword);
}

void ConnectionWindow::loadStoredPassword()
{
    if (!m_passwordInStore)
        return;
    // Cleared before the read, so it happens once for each LoadIP. Several paints may each have
    // queued a call, and Connect_Click makes one of its own; the later ones return at the check
    // above.
    m_passwordInStore = false;
    const QString stored = PasswordStore::Load();
    // Text already in the box, such as a password taken from the settings file, wins over the
    // stored one.
    if (XboxPassword->text().isEmpty())
        XboxPassword->setText(stored);
}

bool ConnectionWindow::event(QEvent* event)
{
    // The base class paints first; the zero timer then runs from the event loop, after this paint
    // event has been dealt with.
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::Paint && m_passwordInStore)
        QTimer::singleShot(0, this, &ConnectionWindow::loadStoredPassword);
    return handled;
}

// Stops at the first box that does not fit. The four octets share one caption in the message, so
// the focus shows which of them is meant. The password is not checked, as its text never goes into
// the file.
bool ConnectionWindow::valuesFitTheFile()
{
    const std::pair<TextBox*, QString> stored[] = {
        {IP1, QStringLiteral("Xbox IP Address")},  {IP2, QStringLiteral("Xbox IP Address")},
        {IP3, QStringLiteral("Xbox IP Address")},  {IP4, QStringLiteral("Xbox IP Address")},
        {XboxUserName, QStringLiteral("Vimbra Username")},
    };
    for (const auto& [box, caption] : stored) {
        if (!SettingsFile::fitsRecord(box->text())) {
            messages().inform(QStringLiteral("The \"%1\" box holds text that cannot be stored: at most %2 "
                                             "characters of Western European (Windows-1252) text fit.")
                                  .arg(caption)
                                  .arg(SettingsFile::kMaxTextBytes));
            box->setFocus();
            return false;
        }
    }
    return true;
}

bool ConnectionWindow::SaveIP()
{
    // The password goes to the credential store first: record 6 may hold the only copy of a
    // password from an earlier version, and it is wiped only once the store has it.
    if (!PasswordStore::Save(XboxPassword->text()))
        return false;
    SettingsFile file(AppPaths::settingsFile());
    bool ok = file.Open();
    if (ok) {
        file.WriteText(SettingsRecords::Octet1, IP1->text());
        file.WriteText(SettingsRecords::Octet2, IP2->text());
        file.WriteText(SettingsRecords::Octet3, IP3->text());
        file.WriteText(SettingsRecords::Octet4, IP4->text());
        file.WriteText(SettingsRecords::UserName, XboxUserName->text());
        file.WriteText(SettingsRecords::Password, QString());
        // Written from the member, not from the option buttons, so the caller has to bring
        // WindowsVersion up to date first.
        file.WriteInteger(SettingsRecords::WindowsVersion, WindowsVersion);
        // The writes are not checked one by one: the result of Close() decides, and a failed
        // Open() leads to the same message below.
        ok = file.Close();
    }
    if (!ok) {
        messages().inform(QStringLiteral("The settings could not be stored in %1: %2.")
                              .arg(file.path(), file.errorString()));
    }
    return ok;
}

// A click empties the octet for a new number. One left empty makes Connect_Click return without
// storing anything.
void ConnectionWindow::IP1_Click() { IP1->clear(); }
void ConnectionWindow::IP2_Click() { IP2->clear(); }
void ConnectionWindow::IP3_Click() { IP3->clear(); }
void ConnectionWindow::IP4_Click() { IP4->clear(); }

// Measures from the screen's right edge. On a screen 28800 twips wide, a remote 3000 wide gets
// left 28800 - 3000 - 1080 = 24720 and top 60 for version 1, else left 24980 and top 0.
QPoint ConnectionWindow::mainWindowPlacement(qint16 windowsVersion, int screenWidthTwips, int widthTwips)
{
    if (windowsVersion == 1)
        return {screenWidthTwips - widthTwips - 1080, 60};
    return {screenWidthTwips - widthTwips - 820, 0};
}

QPoint ConnectionWindow::remotePlace(qint16 windowsVersion, const QRect& screen, int remoteWidth)
{
    const QPoint twips = mainWindowPlacement(windowsVersion, pixelsToTwips(screen.width()), pixelsToTwips(remoteWidth));
    // The placement counts from the screen's own corner, so that corner is added: a screen
    // starting at x = 1920 moves the result 1920 pixels right.
    return screen.topLeft() + QPoint(twipsToPixels(twips.x()), twipsToPixels(twips.y()));
}

void ConnectionWindow::Connect_Click()
{
    // OK may come before the queued read has run; the password box would then still be empty and
    // the check below would stop here.
    loadStoredPassword();
    for (TextBox* box : {IP1, IP2, IP3, IP4, XboxUserName, XboxPassword}) {
        if (box->text().isEmpty())
            return;
    }
    if (OSWinXP->isChecked())
        WindowsVersion = 1;
    else if (OSWin2k->isChecked())
        WindowsVersion = 0;
    // The check has to come first: SaveIP saves the password before it opens the file, so text
    // that does not fit is caught while nothing has been stored.
    if (!valuesFitTheFile() || !SaveIP())
        return;

    // Has to be set before close(), whose closeEvent would otherwise emit cancelled().
    m_accepted = true;
    close();

    RemoteControls* controls = WindowRegistry::instance().load(ProgramWindows::kRemote);
    if (!controls)
        return;
    QWidget* remote = controls->widget();
    // The top right of the primary screen, now and whenever the screens change, so that a
    // screen unplugged under the remote never leaves it where nothing shows it.
    PrimaryScreen::keepPlaced(remote, [version = WindowsVersion](const QRect& screen, const QSize& window) {
        // The version is captured by value, so later placements do not depend on this window.
        return remotePlace(version, screen, window.width());
    });
    remote->show();
}

void ConnectionWindow::keyPressEvent(QKeyEvent* event)
{
    // Enter anywhere in the window is OK; Escape is the close box, or stops a search under
    // way. Text boxes pass both on.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Connect_Click();
        return;
    case Qt::Key_Escape:
        if (searching())
            cmdCancelFind_Click();
        else
            close();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

// Stops a running search, then lets every close go ahead. Only a close without a completed OK
// emits cancelled().
void ConnectionWindow::closeEvent(QCloseEvent* event)
{
    if (searching())
        cmdCancelFind_Click();
    event->accept();
    if (!m_accepted)
        Q_EMIT cancelled();
}
