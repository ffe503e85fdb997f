#pragma once

#include "platform/WindowAccess.h"

#include <QString>
#include <QWidget>

class BrowserControl;

// The dashboard's log page, "/log.html", shown in a browser that fills the window. It also
// carries a second, never seen browser, XboxControl, through which the remote sends its tray
// commands: for those the window is loaded without being shown. Loading it (shown or not)
// reads the console's address from the settings file and starts loading the log page;
// closing it tells the remote that no companion window is open any more and unrolls a
// collapsed remote again. XboxControl is declared in LogControls (platform/WindowAccess.h),
// which is what the remote reaches here.
class LogWindow : public QWidget, public LogControls {
    Q_OBJECT
public:
    explicit LogWindow(QWidget* parent = nullptr);
    ~LogWindow() override;

    static constexpr int kClientWidthTwips = 6615;
    static constexpr int kClientHeightTwips = 3615;

    // Controls.
    BrowserControl* WebBrowser;

    void LoadIP();

public Q_SLOTS:
    void Form_Load();
    void Form_Unload();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Fields: the settings LoadIP reads and the address built from them.
    QString Octet1, Octet2, Octet3, Octet4;
    QString ConsoleAddress;
};
