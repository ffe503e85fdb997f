#pragma once

#include <QList>
#include <QMainWindow>
#include <QStringList>

#include <memory>

class DriveList;
class FileList;
class FolderList;
class FtpSession;
struct FtpFindData;
class ImageList;
class PictureBox;
class QAction;
class QGroupBox;
class QMenu;
class QPushButton;
class RemoteTree;
class RemoteWindow;
class Timer;

// The FTP window: copies single files between the PC and the console. It connects by itself a
// quarter of a second after it opens, with the address, user name and password of the settings;
// the upper frame shows the console's folders as a tree that grows a level at each
// double-click, the lower frame is a browser of the PC's drives, folders and files, and two
// buttons copy the chosen file one way or the other. Every failing FTP step is reported through
// ErrorOut, which offers to keep trying and tears the connection down on No.
//
// Promises: the password is never shown; a download replaces a local file only once it is
// complete and never writes outside the chosen folder; a copy shows its progress and can be
// cancelled while every other window stays blocked; closing the window releases the connection.
class FtpWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit FtpWindow(QWidget* parent = nullptr);
    ~FtpWindow() override;

    // Transfer types of the copies.
    static constexpr qint32 kTransferAscii = 1;
    static constexpr qint32 kTransferBinary = 2;

    // Fields, as the window is designed. The internet handle is the session object itself (it
    // exists from the connection run on); the connection handle is its logged-in connection.
    QString ServerAddress;
    QString UserName;
    QString Password;
    bool Connected = false;
    std::unique_ptr<FtpSession> InternetHandle;
    bool ConnectionHandle = false;
    qint32 TransferType = kTransferBinary;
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
    ImageList* ImageList1;

    // Routines.
    void LoadIP();
    void ErrorOut(quint32 code, const QString& label);
    void ClearFields();
    void SetTransferButtons(bool enable);
    void ClearListing();
    void ChangeRemoteDir(const QString& path);
    void ListRemoteDir(const QString& path);
    void AddNodes(const QString& path);

    // The server's FTP port for every window from now on; 0, as at start, is the usual port 21.
    // Lets the benchmark reach a console simulator that cannot take port 21.
    static void setServerPort(quint16 port);

public Q_SLOTS:
    void Form_Load();
    void Form_Unload();
    void TmrStartFTP_Timer();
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
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    void buildMenu();
    void connectHandlers();
    // Names for assistive technology, the Tab order and the keys (FtpWindowKeyboard.cpp).
    void setUpKeyboard();
    void prepareTree();
    static RemoteWindow* remoteWindow();

    // The FTP operations on the window's handles. Each notes its last error in m_lastError;
    // while there is no connection handle each fails with "not connected" (6), as a call on a
    // zero handle does.
    bool setCurrentDirectory(const QString& directory);
    bool findFirstFile(FtpFindData* entry);
    bool findNextFile(FtpFindData* entry);
    void closeFind();
    bool getFile(const QString& remoteName, const QString& localPath);
    bool putFile(const QString& localPath, const QString& remoteName);
    bool connectionUp();
    bool noteResult(bool ok);
    void closeHandles();

    // Why a remote name cannot become a file in the chosen local folder; empty when it can.
    static QString unsafeLocalName(const QString& name);

    quint32 m_lastError = 0;

    bool m_unloaded = false;
    bool m_centred = false;
};
