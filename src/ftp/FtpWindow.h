#pragma once

#include "ftp/core/ConnectionThread.h"
#include "ftp/core/FtpSession.h"
#include "ftp/core/ServerPaths.h"
#include "ftp/core/TransferConnection.h"
#include "ftp/core/TransferJob.h"
#include "ftp/core/TransferPlan.h"

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class DriveList;
class FileList;
class FolderList;
struct FtpFindData;
class FtpSessionConnection;
class QMimeData;
struct RemoteSelection;
class JobProgress;
class TransferPlanner;
class ImageList;
class PictureBox;
class QAction;
class QGroupBox;
class QMenu;
class QPushButton;
class RemoteTree;
class RemoteControls;
class Timer;

// The FTP window: copies files and whole folders between the PC and the console, and manages
// the console's files in place. It connects by itself a quarter of a second after it opens,
// with the address, user name and password of the settings; the upper frame shows the
// console's folders as a tree that grows a level at each double-click, the lower frame is a
// browser of the PC's drives, folders and files, and two buttons copy what is selected one way
// or the other: one file as a single copy, several files or folders as one job (FtpWindowJobs.cpp)
// on up to three connections, with one progress display and one list of what failed. The FTP
// menu and the tree's context menu make, rename, delete and refresh (FtpWindowManage.cpp).
// Every failing FTP step is reported through ErrorOut, which offers to keep trying and tears
// the connection down on No; a copy that fails on the PC's side (a full disk, a folder that
// cannot be written, a file that cannot be read) says so in a plain message instead.
//
// The connection runs on a thread of its own (FtpWindowSession.cpp): no click, timer or repaint
// of any window waits on the network. The window itself takes one operation at a time, as when
// its calls held the thread: while one runs its own controls take no input, and a press that
// reaches a handler anyway (assistive technology, a shortcut) starts nothing; the steps of an
// operation go to the server in the order they always did.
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
// takes no other operation of this window meanwhile; the connection is kept alive while idle
// and logged in again when the server dropped it; closing the window, also in the middle of an
// operation, stops what runs and releases the connection without waiting on the network.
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
    QAction* PUT_FOLDER;
    QAction* NEW_FOLDER;
    QAction* RENAME;
    QAction* DELETE;
    QAction* REFRESH;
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
    static quint16 serverPort();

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
    void PUT_FOLDER_Click();
    void NEW_FOLDER_Click();
    void RENAME_Click();
    void DELETE_Click();
    void REFRESH_Click();
    void QUIT_Click();

    // What the user dragged here: the PC's files onto a folder of the tree, nodes of the tree
    // onto the PC's lists.
    void TreeView1_Drop(const QString& folderKey, const QStringList& localPaths);

public:
    void File1_Drop(const QMimeData* data);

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

    // One operation of the window at a time (FtpWindowSession.cpp): false, and nothing to do,
    // while another runs or the window is going. While one runs the window's commands are
    // off (buttons and menu items), so that a press arriving late cannot start another.
    class Operation;
    friend class Operation;
    void holdInput(bool hold);
    // Ends the operation under way as soon as it can (the window is closing).
    void cancelOperation();

    // Runs `call` on the connection's thread and waits for it, the event loop going on; a
    // display with Cancel (`waitingFor` names what is waited for) shows once it takes a moment.
    // Notes the session's error and reply for ErrorOut.
    // `loggedIn`: the call needs the connection handle (all but the login itself).
    bool onSession(const std::function<bool(FtpSession&)>& call, const QString& waitingFor, bool loggedIn = true);

    // The FTP operations on the window's handles. Each notes its last error in m_lastError;
    // while there is no connection handle each fails with "not connected" (6), as a call on a
    // zero handle does.
    bool setCurrentDirectory(const QString& directory);
    bool findFirstFile(FtpFindData* entry);
    bool findNextFile(FtpFindData* entry);
    void closeFind();
    bool getFile(const QString& remoteName, const QString& localPath);
    bool putFile(const QString& localPath, const QString& remoteName);
    // One copy with its progress display.
    bool copyShowingProgress(const QString& caption, const std::function<bool(FtpSession&, const FtpSession::ProgressFn&)>& copy);
    bool connectionUp();
    bool noteResult(bool ok);
    void closeHandles();

    // A double-click on a symbolic link: opens it as a folder when the server lets the window
    // change into it; nothing otherwise, as for any file.
    void openLink(const QString& key);
    // A copy that failed on the PC's side: a plain message saying what happened there. False
    // when the failure was not on the PC's side.
    bool reportLocalFailure(bool download, const QString& name, const QString& localPath);

    // Jobs (FtpWindowJobs.cpp): the tree's nodes to the PC's folder, the PC's files and folders
    // into a folder node, a delete of nodes. The plan is made on the connection's thread (the
    // folders read there), then the job runs with its progress display; a copy to the PC starts
    // copying what was found while the rest is read. What failed is listed at the end, and the
    // panes that changed are read anew.
    void downloadJob(const QStringList& keys, const QString& localFolder);
    void uploadJob(const QStringList& localPaths, const QString& folderKey);
    void deleteJob(const QStringList& keys);
    // `confirm` sees the plan before anything is done, and may stop the job.
    bool runJob(const QString& caption, const std::function<TransferPlan(TransferPlanner&)>& plan, bool remove,
                const std::function<bool(const TransferPlan&)>& confirm = {});
    bool runDownloadWhileReading(const QString& caption, const std::function<TransferPlan(TransferPlanner&)>& plan);
    TransferJob::Setup jobSetup(bool remove);
    // Runs the job to its end with the display, then lists what it left out.
    void runToTheEnd(TransferJob& job, JobProgress& display);
    std::vector<RemoteSelection> selectionOf(const QStringList& keys, QList<JobError>* leftOut) const;
    // Reads the folder node anew and merges its listing into the tree, keeping what is open.
    void refreshNode(const QString& key);
    QString folderNodeFor(const QString& key) const; // a folder node, or a file's folder
    static QString nameRefusal(const QString& name);
    // The password of the settings, never shown; the internet handle is the connection on its
    // own thread, with the session in it (it exists from the connection run on).
    QString Password;
    std::unique_ptr<ConnectionThread<TransferConnection>> InternetHandle;
    FtpSessionConnection* m_link = nullptr; // InternetHandle's connection

    // What the session said after the last call: for ErrorOut and the messages.
    struct SessionState {
        int responseCode = 0;
        QString responseText;
        QString localProblem;
        QString currentDirectory;
    };
    SessionState m_state;
    // The last listing, handed out by findNextFile.
    std::vector<FtpFindData> m_found;
    size_t m_nextFound = 0;
    quint32 m_foundEnd = 0;
    QList<qint64> m_sizeList;       // beside NameList: each entry's size
    QHash<QString, qint64> m_sizes; // node key: the size its listing gave

    quint32 m_lastError = 0;
    ServerPaths m_paths;
    QSet<QString> m_links; // leaf nodes that are symbolic links

    bool m_busy = false;          // an operation runs
    bool m_closeWhenIdle = false; // closed while one ran: closes once it has ended
    bool m_quietListing = false;  // a refresh: no "No Files Found!" for each empty folder
    QObject* m_inputHold = nullptr;
    bool m_transferButtonsOn = false; // what SetTransferButtons decided last
    QPointer<QWidget> m_focusBeforeHold;
    QAction* m_getSelected = nullptr; // Copy To PC in the tree's context menu
    QPointer<TransferJob> m_job;
    std::function<void()> m_cancelWait; // ends what the window waits for
    bool m_unloaded = false;
};
