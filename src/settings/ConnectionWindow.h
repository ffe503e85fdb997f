#pragma once

#include <QWidget>

class ConsoleFinder;
class Label;
class TextBox;
class QFrame;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;

// The configuration window that opens first: the console's address as four octet boxes, the
// dashboard user name and password, and the Windows-version choice that places the remote.
// OK stores everything (the password only in the credential store), closes this window and
// opens the remote. Closing it any other way stores nothing and ends the program.
// Find looks for consoles on this computer's networks and lists them; choosing one fills the
// four octet boxes (ConnectionWindowFind.cpp). No search runs unless the user asks for one.
class ConnectionWindow : public QWidget {
    Q_OBJECT
public:
    explicit ConnectionWindow(QWidget* parent = nullptr);

    // Controls, named as the window is designed.
    Label* LblURL;
    QFrame* ConnectFrame;
    Label* LblIP;
    TextBox* IP1;
    TextBox* IP2;
    TextBox* IP3;
    TextBox* IP4;
    Label* dot[3];
    Label* LblUserName;
    Label* LblXboxPassword;
    TextBox* XboxUserName;
    TextBox* XboxPassword;
    Label* LblOS;
    QRadioButton* OSWin2k;
    QRadioButton* OSWinXP;
    QPushButton* Connect;
    // Finding the console on the network: the button beside the octet boxes, and the panel
    // under the frame that the window grows to show once it is pressed.
    QPushButton* cmdFind;
    QFrame* FrmFind;
    Label* LblFindStatus;
    QListWidget* LstFound;
    QPushButton* cmdCancelFind;

    void LoadIP();
    // Stores the boxes; false (after saying why) when the settings could not be stored.
    bool SaveIP();

    // Where the remote goes on a screen `screenWidthTwips` wide, for a remote `widthTwips`
    // wide, as (left, top) in twips.
    static QPoint mainWindowPlacement(qint16 windowsVersion, int screenWidthTwips, int widthTwips);
    // The same on the desktop: the remote's top left corner, in pixels, on the screen whose
    // rectangle is `screen`, for a remote `remoteWidth` pixels wide.
    static QPoint remotePlace(qint16 windowsVersion, const QRect& screen, int remoteWidth);

Q_SIGNALS:
    // The user closed the window without OK: nothing was stored and the program ends.
    void cancelled();

private Q_SLOTS:
    void Form_Load();
    void IP1_Click();
    void IP2_Click();
    void IP3_Click();
    void IP4_Click();
    void Connect_Click();
    void cmdFind_Click();
    void cmdCancelFind_Click();
    void LstFound_Click(QListWidgetItem* item);

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

    bool event(QEvent* event) override;

private:
    bool valuesFitTheFile();
    // Fills the password box from the credential store once the window has painted.
    void loadStoredPassword();

    void createFindControls();
    void showFindPanel(bool shown);
    void showFindStatus();
    void listConsole(const QString& address);
    bool searching() const;

    ConsoleFinder* m_finder = nullptr;
    bool m_accepted = false;
    bool m_passwordInStore = false;
    // Record 9: 0 "Windows 9x/Me/2k", 1 "Windows XP".
    qint16 WindowsVersion = 0;
};
