#include "ftp/FtpWindow.h"
#include "ftp/FtpWindowOperation.h"

#include "ftp/core/FtpErrors.h"
#include "ftp/core/FtpSession.h"
#include "ftp/core/FtpNames.h"
#include "ftp/core/FtpSessionConnection.h"
#include "ftp/ImageList.h"
#include "ftp/RemoteTree.h"
#include "platform/Controls.h"
#include "platform/core/AppPaths.h"
#include "platform/DriveList.h"
#include "platform/FileList.h"
#include "platform/FirstShow.h"
#include "platform/FolderList.h"
#include "platform/Fonts.h"
#include "platform/Label.h"
#include "platform/MessageBoxes.h"
#include "platform/Picture.h"
#include "platform/PictureBox.h"
#include "platform/Timer.h"
#include "platform/Twips.h"
#include "platform/core/Volumes.h"
#include "platform/WindowRegistry.h"
#include "settings/core/ConsoleSettings.h"
#include "settings/core/SettingsFile.h"

#include <QCloseEvent>
#include <QDir>
#include <QGroupBox>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>

namespace {

// The layout is in twips, 1440 to the inch. At 96 dpi a pixel is 15 twips, so 7500 by 4905 gives a
// client area of 500 by 327 pixels.
constexpr int kClientWidthTwips = 7500;
constexpr int kClientHeightTwips = 4905;

// Shared by all FTP windows and read at the moment of connecting, so a change made after a window
// opens still counts until its start timer has run.
quint16 g_serverPort = 0;

// The tree's pictures as tools/artwork draws them; a plain stand-in keeps the tree usable
// in a build without the artwork.
QPixmap treeImage(const QString& file, QColor standIn)
{
    QPixmap picture(QStringLiteral(":/ftp/") + file);
    if (!picture.isNull())
        return picture;
    picture = QPixmap(13, 13);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setPen(Qt::black);
    painter.setBrush(standIn);
    // With the one-pixel outline this covers x 1 to 11 and y 2 to 10, leaving a transparent margin
    // inside the 13 by 13 picture.
    painter.drawRect(1, 2, 10, 8);
    return picture;
}

} // namespace

FtpWindow::FtpWindow(QWidget* parent)
    : QMainWindow(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint
                              | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(ProgramWindows::kFtp.name);
    setWindowTitle(QStringLiteral("RV5 Vimbra Remote v2.0: FTP"));
    // The window is laid out for this font: the copy buttons' captions just fit it.
    setFont(designFont(QStringLiteral("MS Sans Serif"), 8.25));
    // The order from here on matters: the handlers and the keyboard set-up need the menu and
    // controls to exist, and Form_Load already uses the timers, the tree and the buttons.
    buildMenu();
    buildControls();
    connectHandlers();
    setUpKeyboard();
    FirstShow::centre(this);
    Form_Load();
}

// The controls are children of the window and are deleted only after this body has run, so
// closeHandles can still reach TmrKeepAlive.
FtpWindow::~FtpWindow()
{
    // Destroyed without being closed (the program ending): the connection still goes.
    closeHandles();
}

void FtpWindow::setServerPort(quint16 port)
{
    g_serverPort = port;
}

quint16 FtpWindow::serverPort()
{
    return g_serverPort;
}

void FtpWindow::buildMenu()
{
    FTPMENU = menuBar()->addMenu(QStringLiteral("FTP"));
    FTPMENU->setObjectName(QStringLiteral("FTPMENU"));
    T_MODE = FTPMENU->addMenu(QStringLiteral("Transfer Mode"));
    T_MODE->setObjectName(QStringLiteral("T_MODE"));
    ASCII = T_MODE->addAction(QStringLiteral("ASCII"));
    ASCII->setObjectName(QStringLiteral("ASCII"));
    ASCII->setCheckable(true);
    Binary = T_MODE->addAction(QStringLiteral("Binary"));
    Binary->setObjectName(QStringLiteral("Binary"));
    Binary->setCheckable(true);
    const auto item = [this](const QString& name, const QString& text) {
        QAction* action = FTPMENU->addAction(text);
        action->setObjectName(name);
        return action;
    };
    PUT_FOLDER = item(QStringLiteral("PUT_FOLDER"), QStringLiteral("Copy Folder To Xbox"));
    FTPMENU->addSeparator();
    NEW_FOLDER = item(QStringLiteral("NEW_FOLDER"), QStringLiteral("New Folder"));
    RENAME = item(QStringLiteral("RENAME"), QStringLiteral("Rename"));
    DELETE = item(QStringLiteral("DELETE"), QStringLiteral("Delete"));
    REFRESH = item(QStringLiteral("REFRESH"), QStringLiteral("Refresh"));
    FTPMENU->addSeparator();
    QUIT = item(QStringLiteral("QUIT"), QStringLiteral("Quit"));
}

void FtpWindow::buildControls()
{
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    client->setFixedSize(twipsToPixels(kClientWidthTwips), twipsToPixels(kClientHeightTwips));
    setCentralWidget(client);

    FrmXbox = placedControl<QGroupBox>(QStringLiteral("FrmXbox"), twipsRect(755, 120, 6015, 2055),
                                       QStringLiteral("Xbox"), client);
    TreeView1 = placedControl<RemoteTree>(QStringLiteral("TreeView1"), twipsRect(120, 240, 5775, 1695), FrmXbox);

    FrmPc = placedControl<QGroupBox>(QStringLiteral("FrmPc"), twipsRect(755, 2520, 6015, 2145),
                                     QStringLiteral("PC"), client);
    Drive1 = placedControl<DriveList>(QStringLiteral("Drive1"), twipsRect(120, 240, 2055, 315), FrmPc);
    Dir1 = placedControl<FolderList>(QStringLiteral("Dir1"), twipsRect(120, 600, 2085, 1440), FrmPc);
    File1 = placedControl<FileList>(QStringLiteral("File1"), twipsRect(2280, 240, 3615, 1785), FrmPc);

    cmdPut = placedControl<QPushButton>(QStringLiteral("cmdPut"), twipsRect(155, 2280, 1215, 255),
                                        QStringLiteral("Copy To Xbox"), client);
    cmdGet = placedControl<QPushButton>(QStringLiteral("cmdGet"), twipsRect(6145, 2280, 1215, 255),
                                        QStringLiteral("Copy To PC"), client);

    // Arrow01 spans 1395 to 3240 down and 50 to 695 across, so it crosses cmdPut, which lies at
    // 2280 to 2535 down and 155 to 1370 across. Without lower() the later-made arrow would be
    // painted over the caption.
    Arrow01 = placedControl<PictureBox>(QStringLiteral("Arrow01"), twipsRect(50, 1395, 645, 1845), client);
    Arrow01->setTransparentBackground(true);
    Arrow01->setPicture(Picture::load(QStringLiteral(":/ftp/arrow_up_left.png")));
    Arrow02 = placedControl<PictureBox>(QStringLiteral("Arrow02"), twipsRect(6820, 1560, 645, 1845), client);
    Arrow02->setTransparentBackground(true);
    Arrow02->setPicture(Picture::load(QStringLiteral(":/ftp/arrow_down_right.png")));
    // The arrows run behind the buttons they point at.
    Arrow01->lower();
    Arrow02->lower();

    // Created running, unlike TmrKeepAlive, which waits until a login has succeeded.
    TmrStartFTP = new Timer(QStringLiteral("TmrStartFTP"), 250, true, this);
    TmrKeepAlive = new Timer(QStringLiteral("TmrKeepAlive"), kKeepAliveMs, false, this);

    ImageList1 = new ImageList(QSize(13, 13), this);
    ImageList1->setObjectName(QStringLiteral("ImageList1"));

    // The client widget has a fixed size, so the size hint is that size plus the menu bar, and the
    // window is locked to it.
    adjustSize();
    setFixedSize(sizeHint());
}

void FtpWindow::connectHandlers()
{
    connect(ASCII, &QAction::triggered, this, &FtpWindow::ASCII_Click);
    connect(Binary, &QAction::triggered, this, &FtpWindow::Binary_Click);
    connect(QUIT, &QAction::triggered, this, &FtpWindow::QUIT_Click);
    connect(PUT_FOLDER, &QAction::triggered, this, &FtpWindow::PUT_FOLDER_Click);
    connect(NEW_FOLDER, &QAction::triggered, this, &FtpWindow::NEW_FOLDER_Click);
    connect(RENAME, &QAction::triggered, this, &FtpWindow::RENAME_Click);
    connect(DELETE, &QAction::triggered, this, &FtpWindow::DELETE_Click);
    connect(REFRESH, &QAction::triggered, this, &FtpWindow::REFRESH_Click);
    connect(TreeView1, &RemoteTree::localFilesDropped, this, &FtpWindow::TreeView1_Drop);
    connect(File1, &FileList::dropped, this, &FtpWindow::File1_Drop);
    connect(Dir1, &FolderList::dropped, this, &FtpWindow::File1_Drop);
    connect(TmrStartFTP, &Timer::timeout, this, &FtpWindow::TmrStartFTP_Timer);
    connect(TmrKeepAlive, &Timer::timeout, this, &FtpWindow::TmrKeepAlive_Timer);
    connect(TreeView1, &RemoteTree::dblClick, this, &FtpWindow::TreeView1_DblClick);
    connect(Drive1, &DriveList::changed, this, &FtpWindow::Drive1_Change);
    connect(Dir1, &FolderList::changed, this, &FtpWindow::Dir1_Change);
    connect(cmdGet, &QPushButton::clicked, this, &FtpWindow::cmdGet_Click);
    connect(cmdPut, &QPushButton::clicked, this, &FtpWindow::cmdPut_Click);
}

RemoteControls* FtpWindow::remoteWindow()
{
    return WindowRegistry::instance().find(ProgramWindows::kRemote);
}

void FtpWindow::Form_Load()
{
    LoadIP();
    if (RemoteControls* remote = remoteWindow())
        remote->startPanelToggle();
    Connected = false;
    closeHandles();
    Binary_Click();
    prepareTree();
    SetTransferButtons(false);

    // The local browser starts at the program's current drive and folder; choosing the drive
    // here must not send the folder list to the drive's root.
    const QSignalBlocker quiet(Drive1);
    Drive1->setDrive(Volumes::volumeOf(Dir1->path()));
    File1->setPath(Dir1->path());
    // Both lists show what another program makes or removes there; the tree's nodes can be
    // dropped on them.
    Dir1->setFollowsFolder(true);
    File1->setDropFormats({RemoteTree::kNodesFormat});
    Dir1->setDropFormats({RemoteTree::kNodesFormat});
}

void FtpWindow::prepareTree()
{
    ImageList1->add(QStringLiteral("open"), treeImage(QStringLiteral("tree_open.png"), QColor(255, 220, 120)));
    ImageList1->add(QStringLiteral("closed"), treeImage(QStringLiteral("tree_closed.png"), QColor(230, 190, 80)));
    ImageList1->add(QStringLiteral("leaf"), treeImage(QStringLiteral("tree_leaf.png"), Qt::white));
    ImageList1->add(QStringLiteral("root"), treeImage(QStringLiteral("tree_root.png"), QColor(80, 160, 60)));
    TreeView1->setImageList(ImageList1);
}

void FtpWindow::LoadIP()
{
    SettingsFile file(AppPaths::settingsFile());
    file.Open();
    const ConsoleSettings::Address address = ConsoleSettings::readAddress(file);
    const ConsoleSettings::Login login = ConsoleSettings::readLogin(file);
    file.Close();
    UserName = login.UserName;
    ServerAddress = address.text();
    // The login folder is not known before connecting; TmrStartFTP_Timer builds the paths again
    // once the server has reported it.
    m_paths = ServerPaths(ServerAddress, QString());
    Password = login.password();
}

void FtpWindow::ErrorOut(quint32 code, const QString& label)
{
    // A step the user cancelled, or one cut off because the window is closing: nothing to ask.
    if (code == FtpError::OperationCancelled || m_closeWhenIdle)
        return;
    const int responseCode = InternetHandle ? m_state.responseCode : 0;
    const QString responseText = InternetHandle ? m_state.responseText : QString();
    if (code == FtpError::ExtendedError)
        messages().inform(FtpError::extendedErrorMessage(label, responseCode, responseText));
    // A refused login says why in the server's own words ("530 Login incorrect.").
    QString detail;
    if (code == FtpError::LoginFailure && responseCode != 0)
        detail = QString::number(responseCode) + QLatin1Char(' ') + responseText;
    if (messages().askYesNoWithDetail(FtpError::keepTryingQuestion(label, code), detail))
        return;
    closeHandles();
    if (Connected)
        TreeView1->removeNode(ServerAddress);
    Connected = false;
    ClearFields();
    SetTransferButtons(false);
}

void FtpWindow::ClearFields()
{
    ServerAddress.clear();
    UserName.clear();
    Password.clear();
    ClearListing();
}

void FtpWindow::SetTransferButtons(bool enable)
{
    m_transferButtonsOn = Connected && enable;
    // While an operation runs the buttons stay off; they take this state when it ends.
    const bool on = m_transferButtonsOn && !m_inputHold;
    cmdGet->setEnabled(on);
    cmdPut->setEnabled(on);
}

void FtpWindow::TmrStartFTP_Timer()
{
    // One run per opening of the window: the timer stops before anything can tick again.
    TmrStartFTP->setEnabled(false);
    const Operation operation(this);
    if (!operation)
        return;
    auto link = std::make_unique<FtpSessionConnection>();
    m_link = link.get();
    InternetHandle = std::make_unique<ConnectionThread<TransferConnection>>(std::move(link));
    ConnectionHandle = false;
    SetTransferButtons(true);
    for (int attempt = 0; attempt < 2 && !Connected && InternetHandle; ++attempt) {
        if (ServerAddress.isEmpty()) {
            messages().inform(QStringLiteral("No IP!"));
            break;
        }
        const QString host = ServerAddress, user = UserName, password = Password;
        const quint16 port = g_serverPort;
        ConnectionHandle = onSession([host, port, user, password](FtpSession& session) {
            return session.InternetConnect(host, port, user, password);
        }, QStringLiteral("Connecting to the Xbox at %1").arg(ServerAddress), false);
        if (!ConnectionHandle) {
            Connected = false;
            if (m_lastError == FtpError::OperationCancelled)
                break; // the user stopped waiting: no question, no second attempt
            ErrorOut(m_lastError, QStringLiteral("XboxIPConnect"));
            continue;
        }
        Connected = true;
        // The root node stands for the folder the server logged in to.
        m_paths = ServerPaths(ServerAddress, m_state.currentDirectory);
        TmrKeepAlive->setEnabled(true);
        SetTransferButtons(true);
        AddNodes(ServerAddress);
        ListRemoteDir(QString());
        if (!NameList.isEmpty())
            AddNodes(ServerAddress);
    }
}

void FtpWindow::TmrKeepAlive_Timer()
{
    // Only while idle; handed to the connection's thread without waiting for it. An operation
    // started meanwhile waits its turn behind the NOOP there.
    if (m_busy || !Connected || !ConnectionHandle || !InternetHandle)
        return;
    FtpSessionConnection* link = m_link;
    InternetHandle->post([link] { link->session().keepAlive(); }, {});
}

void FtpWindow::ASCII_Click()
{
    // Choosing a checkable item that is already checked would uncheck it, so the mark is set again
    // here and exactly one mode stays marked.
    ASCII->setChecked(true);
    Binary->setChecked(false);
    TransferType = FtpSession::TransferAscii;
}

void FtpWindow::Binary_Click()
{
    Binary->setChecked(true);
    ASCII->setChecked(false);
    TransferType = FtpSession::TransferBinary;
}

void FtpWindow::QUIT_Click()
{
    close();
}

void FtpWindow::Drive1_Change()
{
    // False means the folder list could not go to the drive, for instance one without a disk.
    if (Dir1->setPath(Drive1->drive()))
        return;
    messages().inform(QStringLiteral("Drive Not Ready!"));
    // The system's root volume stands in for drive C:; choosing it runs this handler again.
    Drive1->setDrive(Volumes::systemRoot());
    Dir1->setPath(Drive1->drive());
}

void FtpWindow::Dir1_Change()
{
    File1->setPath(Dir1->path());
}

void FtpWindow::closeEvent(QCloseEvent* event)
{
    if (m_busy) {
        // Closed in the middle of an operation: the user sees the window go at once, the
        // operation is stopped, and the window really closes as soon as it has ended.
        m_closeWhenIdle = true;
        hide();
        cancelOperation();
        event->ignore();
        return;
    }
    Form_Unload();
    event->accept();
}

void FtpWindow::Form_Unload()
{
    // A second close must not run the panel toggle again, as that would undo the first one.
    if (m_unloaded)
        return;
    m_unloaded = true;
    if (Connected)
        TreeView1->removeNode(ServerAddress);
    Connected = false;
    ClearFields();
    SetTransferButtons(false);
    closeHandles();
    if (RemoteControls* remote = remoteWindow()) {
        remote->FtpOn->setCaption(QStringLiteral("No"));
        remote->startPanelToggle();
    }
}

bool FtpWindow::noteResult(bool ok)
{
    if (ok)
        m_lastError = FtpError::None;
    else if (!InternetHandle)
        m_lastError = FtpError::InvalidHandle;
    return ok;
}

bool FtpWindow::connectionUp()
{
    if (ConnectionHandle && InternetHandle)
        return true;
    m_lastError = FtpError::InvalidHandle;
    return false;
}

bool FtpWindow::setCurrentDirectory(const QString& directory)
{
    return onSession([directory](FtpSession& session) { return session.FtpSetCurrentDirectory(directory); },
                     QStringLiteral("Opening %1 on the Xbox").arg(FtpNames::shownPath(directory)));
}

bool FtpWindow::findFirstFile(FtpFindData* entry)
{
    // The whole listing comes over on the connection's thread; the entries are handed out here.
    m_found.clear();
    m_nextFound = 0;
    auto found = std::make_shared<std::vector<FtpFindData>>();
    auto end = std::make_shared<quint32>(FtpError::NoMoreFiles);
    const bool listed = onSession([found, end](FtpSession& session) {
        FtpFindData first;
        if (!session.FtpFindFirstFile(QStringLiteral("*.*"), &first))
            return false;
        do {
            found->push_back(first);
        } while (session.InternetFindNextFile(&first));
        *end = session.lastError();
        session.closeFind();
        return true;
    }, QStringLiteral("Reading the Xbox folder"));
    if (!listed)
        return false;
    m_found = std::move(*found);
    m_foundEnd = *end;
    return findNextFile(entry);
}

bool FtpWindow::findNextFile(FtpFindData* entry)
{
    if (!connectionUp())
        return false;
    if (m_nextFound >= m_found.size()) {
        m_lastError = m_foundEnd;
        return false;
    }
    *entry = m_found[m_nextFound++];
    m_lastError = FtpError::None;
    return true;
}

void FtpWindow::closeFind()
{
    m_found.clear();
    m_nextFound = 0;
}

void FtpWindow::closeHandles()
{
    TmrKeepAlive->setEnabled(false);
    // Going, the connection closes on its own thread (QUIT there): nothing here waits for it.
    ConnectionHandle = false;
    m_link = nullptr;
    InternetHandle.reset();
}
