#pragma once

#include <QWidget>

class Label;
class TextBox;
class QFrame;
class QPushButton;
class QRadioButton;

// The configuration window that opens first: the console's address as four octet boxes, the
// dashboard user name and password, and the Windows-version choice that places the remote.
// OK stores everything (the password only in the credential store), closes this window and
// opens the remote. Closing it any other way stores nothing and ends the program.
class ConnectionWindow : public QWidget {
    Q_OBJECT
public:
    explicit ConnectionWindow(QWidget* parent = nullptr);

    // Record 9: 0 "Windows 9x/Me/2k", 1 "Windows XP".
    qint16 WindowsVersion = 0;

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

    void LoadIP();
    // Stores the boxes; false (after saying why) when the settings could not be stored.
    bool SaveIP();

    // Where the remote goes on a screen `screenWidthTwips` wide, for a remote `widthTwips`
    // wide, as (left, top) in twips.
    static QPoint mainWindowPlacement(qint16 windowsVersion, int screenWidthTwips, int widthTwips);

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

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

    bool event(QEvent* event) override;

private:
    bool valuesFitTheFile();
    // Fills the password box from the credential store once the window has painted.
    void loadStoredPassword();

    bool m_accepted = false;
    bool m_passwordInStore = false;
};
