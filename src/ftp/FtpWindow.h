#pragma once

#include "ftp/core/FtpSession.h"
#include "ftp/core/ServerPaths.h"

#include <QList>
#include <QMainWindow>
#include <QSet>
#include <QStringList>

#include <functional>
#include <memory>

class DriveList;
class FileList;
class FolderList;
struct FtpFindData;
class ImageList;
class PictureBox;
class QAction;
class QGroupBox;
class QMenu;
class QPushButton;
class RemoteTree;
class RemoteControls;
class Timer;

// The FTP window: copies single files between the PC and the console. It connects by itself a
// quarter of a second after it opens, with the address, user name and password of the settings;
// the upper frame shows the console's folders as a tree that grows a level at each
// double-click, the lower frame is a browser of the PC's drives, folders and files, and two
// buttons copy the chosen file one way or the other. Every failing FTP step is reported through
// ErrorOut, which offers to keep trying and tears the connection down on No; a copy that fails
// on the PC's side (a full disk, a folder that cannot be written, a file that cannot be read)
// says so in a plain message instead.
//
// The tree's nodes are keyed by the names as the server sent them (FtpNames' escaped form) and
// show them as a user reads them (FtpNames::shownPath); every FTP step goes by the key, so a
// name in Windows-1252 reaches the server in its own bytes. The root node stands for the folder
// the server logged in to (ServerPaths).
//
// Promises: the password is never shown; a node is only ever filled with the listing of the
// folder it stands for, and a copy goes to the selected folder or nowhere; a download replaces
// a local file only once it is complete and never writes outside the chosen folder; a copy
// shows its progress and can be cancelled, also while nothing arrives, while every other window
// stays blocked; the connection is kept alive while idle and logged in again when the server
// dropped it; closing the window releases the connection.
class FtpWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit FtpWindow(QWidget* parent = nullptr);
    ~FtpWindow() override;

    // Fields, as the window is designed (the password and the internet handle are private,
    // below). The connection handle is the session's logged-in connection.
    QString ServerAddress;
    QString UserName;
    bool Connected = false;
    bool ConnectionHandle = false;
    qint32 TransferType = FtpSession::TransferBinary;
    QStringList NameList;
    QList<quint32> AttributeList;

    // Controls.
    QMenu* FTPMENU;
    QMenu* T_MODE;
    QAction* ASCII;
    QAction* Binary;
    QAction* QUIT;
    QGroupBox* FrmXbox;
    RemoteTree* TreeView1;
    QGroupBox* FrmPc;
    DriveList* Drive1;
    FolderList* Dir1;
    FileList* File1;
    QPushButton* cmdPut;
    QPushButton* cmdGet;
    PictureBox* Arrow01;
    PictureBox* Arrow02;
    Timer* TmrStartFTP;
    // Sends a keep-alive while the window is connected and idle.
    Timer* TmrKeepAlive;
    ImageList* ImageList1;

    // Routines.
    void LoadIP();
    void ErrorOut(quint32 code, const QString& label);
    void ClearFields();
    void SetTransferButtons(bool enable);
    void ClearListing();
    // False when the server's folder could not be changed to (reported through ErrorOut).
    bool ChangeRemoteDir(const QString& path);
    // False when the folder of `path` could not be changed to, so nothing was listed.
    bool ListRemoteDir(const QString& path);
    void AddNodes(const QString& path);

    // The server's FTP port for every window from now on; 0, as at start, is the usual port 21.
    // Lets the benchmark reach a console simulator that cannot take port 21.
    static void setServerPort(quint16 port);

    // How often an idle connection is kept alive: well inside the idle limits servers set
    // (five minutes and more) and libcurl's former one (118 s).
    static constexpr int kKeepAliveMs = 60000;

public Q_SLOTS:
    void Form_Load();
    void Form_Unload();
    void TmrStartFTP_Timer();
    void TmrKeepAlive_Timer();
    void TreeView1_DblClick();
    void Drive1_Change();
    void Dir1_Change();
    void cmdGet_Click();
    void cmdPut_Click();
    void ASCII_Click();
    void Binary_Click();
    void QUIT_Click();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void buildMenu();
    void connectHandlers();
    // Names for assistive technology, the Tab order and the keys (FtpWindowKeyboard.cpp).
    void setUpKeyboard();
    void prepareTree();
    static RemoteControls* remoteWindow();

    // The FTP operations on the window's handles. Each notes its last error in m_lastError;
    // while there is no connection handle each fails with "not connected" (6), as a call on a
    // zero handle does.
    bool setCurrentDirectory(const QString& directory);
    bool findFirstFile(FtpFindData* entry);
    bool findNextFile(FtpFindData* entry);
    void closeFind();
    bool getFile(const QString& remoteName, const QString& localPath);
    bool putFile(const QString& localPath, const QString& remoteName);
    // One copy with its progress display, every other window blocked meanwhile.
    bool copyShowingProgress(const QString& caption, const std::function<bool(const FtpSession::ProgressFn&)>& copy);
    bool connectionUp();
    bool noteResult(bool ok);
    void closeHandles();

    // A double-click on a symbolic link: opens it as a folder when the server lets the window
    // change into it; nothing otherwise, as for any file.
    void openLink(const QString& key);
    // A copy that failed on the PC's side: a plain message saying what happened there. False
    // when the failure was not on the PC's side.
    bool reportLocalFailure(bool download, const QString& name, const QString& localPath);

    // The password of the settings, never shown; the internet handle is the session object
    // itself (it exists from the connection run on).
    QString Password;
    std::unique_ptr<FtpSession> InternetHandle;

    quint32 m_lastError = 0;
    ServerPaths m_paths;
    QSet<QString> m_links; // leaf nodes that are symbolic links

    bool m_unloaded = false;
};
