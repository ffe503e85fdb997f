#include "ftp/FtpWindow.h"

#include "ftp/core/FtpErrors.h"
#include "ftp/core/FtpSession.h"
#include "ftp/ImageList.h"
#include "ftp/RemoteTree.h"
#include "platform/core/AppPaths.h"
#include "platform/DriveList.h"
#include "platform/FileList.h"
#include "platform/FolderList.h"
#include "platform/Fonts.h"
#include "platform/Label.h"
#include "platform/MessageBoxes.h"
#include "platform/core/PasswordStore.h"
#include "platform/Picture.h"
#include "platform/PictureBox.h"
#include "platform/Timer.h"
#include "platform/Twips.h"
#include "platform/core/Volumes.h"
#include "platform/WindowRegistry.h"
#include "remote/RemoteWindow.h"
#include "settings/core/SettingsFile.h"
#include "settings/core/SettingsRecord.h"

#include <QCloseEvent>
#include <QDir>
#include <QGroupBox>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

namespace {

constexpr int kClientWidthTwips = 7500;
constexpr int kClientHeightTwips = 4905;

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
    painter.drawRect(1, 2, 10, 8);
    return picture;
}

} // namespace

FtpWindow::FtpWindow(QWidget* parent)
    : QMainWindow(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint
                              | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("xbox_ftp"));
    setWindowTitle(QStringLiteral("RV5 Vimbra Remote v2.0: FTP"));
    // The window is laid out for this font: the copy buttons' captions just fit it.
    setFont(designFont(QStringLiteral("MS Sans Serif"), 8.25));
    buildMenu();
    buildControls();
    connectHandlers();
    setUpKeyboard();
    Form_Load();
}

FtpWindow::~FtpWindow()
{
    // Destroyed without being closed (the program ending): the connection still goes.
    closeHandles();
}

void FtpWindow::setServerPort(quint16 port)
{
    g_serverPort = port;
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
    QUIT = FTPMENU->addAction(QStringLiteral("Quit"));
    QUIT->setObjectName(QStringLiteral("QUIT"));
}

void FtpWindow::buildControls()
{
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    client->setFixedSize(twipsToPixels(kClientWidthTwips), twipsToPixels(kClientHeightTwips));
    setCentralWidget(client);

    FrmXbox = new QGroupBox(QStringLiteral("Xbox"), client);
    FrmXbox->setObjectName(QStringLiteral("FrmXbox"));
    FrmXbox->setGeometry(twipsRect(755, 120, 6015, 2055));
    TreeView1 = new RemoteTree(FrmXbox);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setGeometry(twipsRect(120, 240, 5775, 1695));

    FrmPc = new QGroupBox(QStringLiteral("PC"), client);
    FrmPc->setObjectName(QStringLiteral("FrmPc"));
    FrmPc->setGeometry(twipsRect(755, 2520, 6015, 2145));
    Drive1 = new DriveList(FrmPc);
    Drive1->setObjectName(QStringLiteral("Drive1"));
    Drive1->setGeometry(twipsRect(120, 240, 2055, 315));
    Dir1 = new FolderList(FrmPc);
    Dir1->setObjectName(QStringLiteral("Dir1"));
    Dir1->setGeometry(twipsRect(120, 600, 2085, 1440));
    File1 = new FileList(FrmPc);
    File1->setObjectName(QStringLiteral("File1"));
    File1->setGeometry(twipsRect(2280, 240, 3615, 1785));

    cmdPut = new QPushButton(QStringLiteral("Copy To Xbox"), client);
    cmdPut->setObjectName(QStringLiteral("cmdPut"));
    cmdPut->setGeometry(twipsRect(155, 2280, 1215, 255));
    cmdGet = new QPushButton(QStringLiteral("Copy To PC"), client);
    cmdGet->setObjectName(QStringLiteral("cmdGet"));
    cmdGet->setGeometry(twipsRect(6145, 2280, 1215, 255));

    Arrow01 = new PictureBox(client);
    Arrow01->setObjectName(QStringLiteral("Arrow01"));
    Arrow01->setGeometry(twipsRect(50, 1395, 645, 1845));
    Arrow01->setTransparentBackground(true);
    Arrow01->setPicture(Picture::load(QStringLiteral(":/ftp/arrow_up_left.png")));
    Arrow02 = new PictureBox(client);
    Arrow02->setObjectName(QStringLiteral("Arrow02"));
    Arrow02->setGeometry(twipsRect(6820, 1560, 645, 1845));
    Arrow02->setTransparentBackground(true);
    Arrow02->setPicture(Picture::load(QStringLiteral(":/ftp/arrow_down_right.png")));
    // The arrows run behind the buttons they point at.
    Arrow01->lower();
    Arrow02->lower();

    TmrStartFTP = new Timer(QStringLiteral("TmrStartFTP"), 250, true, this);
    TmrKeepAlive = new Timer(QStringLiteral("TmrKeepAlive"), kKeepAliveMs, false, this);

    ImageList1 = new ImageList(QSize(13, 13), this);
    ImageList1->setObjectName(QStringLiteral("ImageList1"));

    adjustSize();
    setFixedSize(sizeHint());
}

void FtpWindow::connectHandlers()
{
    connect(ASCII, &QAction::triggered, this, &FtpWindow::ASCII_Click);
    connect(Binary, &QAction::triggered, this, &FtpWindow::Binary_Click);
    connect(QUIT, &QAction::triggered, this, &FtpWindow::QUIT_Click);
    connect(TmrStartFTP, &Timer::timeout, this, &FtpWindow::TmrStartFTP_Timer);
    connect(TmrKeepAlive, &Timer::timeout, this, &FtpWindow::TmrKeepAlive_Timer);
    connect(TreeView1, &RemoteTree::dblClick, this, &FtpWindow::TreeView1_DblClick);
    connect(Drive1, &DriveList::changed, this, &FtpWindow::Drive1_Change);
    connect(Dir1, &FolderList::changed, this, &FtpWindow::Dir1_Change);
    connect(cmdGet, &QPushButton::clicked, this, &FtpWindow::cmdGet_Click);
    connect(cmdPut, &QPushButton::clicked, this, &FtpWindow::cmdPut_Click);
}

RemoteWindow* FtpWindow::remoteWindow()
{
    return WindowRegistry::instance().find<RemoteWindow>(QStringLiteral("vimbra_remote"));
}

void FtpWindow::Form_Load()
{
    LoadIP();
    if (RemoteWindow* remote = remoteWindow())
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
    const QString o1 = file.ReadText(SettingsRecords::Octet1);
    const QString o2 = file.ReadText(SettingsRecords::Octet2);
    const QString o3 = file.ReadText(SettingsRecords::Octet3);
    const QString o4 = file.ReadText(SettingsRecords::Octet4);
    UserName = file.ReadText(SettingsRecords::UserName);
    const QString earlierPassword = file.ReadText(SettingsRecords::Password);
    file.Close();
    ServerAddress = SettingsRecord::consoleAddress(o1, o2, o3, o4);
    m_paths = ServerPaths(ServerAddress, QString());
    // An earlier version kept the password in record 6; since then it lives in the
    // credential store.
    Password = earlierPassword.isEmpty() ? PasswordStore::Load() : earlierPassword;
}

void FtpWindow::ErrorOut(quint32 code, const QString& label)
{
    if (code == FtpError::ExtendedError) {
        const int responseCode = InternetHandle ? InternetHandle->lastResponseCode() : 0;
        const QString responseText = InternetHandle ? InternetHandle->lastResponseText() : QString();
        messages().inform(FtpError::extendedErrorMessage(label, responseCode, responseText));
    }
    // A refused login says why in the server's own words ("530 Login incorrect.").
    QString detail;
    if (code == FtpError::LoginFailure && InternetHandle && InternetHandle->lastResponseCode() != 0)
        detail = QString::number(InternetHandle->lastResponseCode()) + QLatin1Char(' ') + InternetHandle->lastResponseText();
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
    const bool on = Connected && enable;
    cmdGet->setEnabled(on);
    cmdPut->setEnabled(on);
}

void FtpWindow::TmrStartFTP_Timer()
{
    // One run per opening of the window: the timer stops before anything can tick again.
    TmrStartFTP->setEnabled(false);
    InternetHandle = std::make_unique<FtpSession>();
    ConnectionHandle = false;
    SetTransferButtons(true);
    for (int attempt = 0; attempt < 2 && !Connected && InternetHandle; ++attempt) {
        if (ServerAddress.isEmpty()) {
            messages().inform(QStringLiteral("No IP!"));
            break;
        }
        ConnectionHandle = noteResult(InternetHandle->InternetConnect(ServerAddress, g_serverPort, UserName, Password));
        if (!ConnectionHandle) {
            Connected = false;
            ErrorOut(m_lastError, QStringLiteral("XboxIPConnect"));
            continue;
        }
        Connected = true;
        // The root node stands for the folder the server logged in to.
        m_paths = ServerPaths(ServerAddress, InternetHandle->currentDirectory());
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
    // Timers do not tick while an FTP step holds the window, so this runs only while idle.
    if (Connected && ConnectionHandle && InternetHandle)
        InternetHandle->keepAlive();
}

void FtpWindow::ASCII_Click()
{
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
    Form_Unload();
    event->accept();
}

void FtpWindow::Form_Unload()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    if (Connected)
        TreeView1->removeNode(ServerAddress);
    Connected = false;
    ClearFields();
    SetTransferButtons(false);
    closeHandles();
    if (RemoteWindow* remote = remoteWindow()) {
        remote->FtpOn->setCaption(QStringLiteral("No"));
        remote->startPanelToggle();
    }
}

void FtpWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (m_centred)
        return;
    m_centred = true;
    if (const QScreen* screen = this->screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

bool FtpWindow::noteResult(bool ok)
{
    m_lastError = ok ? FtpError::None : InternetHandle ? InternetHandle->lastError() : FtpError::InvalidHandle;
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
    return connectionUp() && noteResult(InternetHandle->FtpSetCurrentDirectory(directory));
}

bool FtpWindow::findFirstFile(FtpFindData* entry)
{
    return connectionUp() && noteResult(InternetHandle->FtpFindFirstFile(QStringLiteral("*.*"), entry));
}

bool FtpWindow::findNextFile(FtpFindData* entry)
{
    return connectionUp() && noteResult(InternetHandle->InternetFindNextFile(entry));
}

void FtpWindow::closeFind()
{
    if (InternetHandle)
        InternetHandle->closeFind();
}

void FtpWindow::closeHandles()
{
    TmrKeepAlive->setEnabled(false);
    if (InternetHandle && ConnectionHandle)
        InternetHandle->close();
    ConnectionHandle = false;
    InternetHandle.reset();
}
