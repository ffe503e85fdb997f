#pragma once

#include <QString>

class BrowserControl;
class Label;
class PictureBox;
class QWidget;

// The program's windows by name, and the controls one window reaches on another. A window
// reaches another only through the window registry (platform/WindowRegistry.h) with one of the
// names below, which says what the compiler lets it reach there; never by looking for a control
// by its object name. The window classes themselves are known only to the program's wiring
// (app/ProgramWindows.cpp), so no window library needs another's classes for this.

// One of the program's windows: its name in the registry (also its object name) and what other
// windows reach on it (`Access`; QWidget for a window others only load, show, hide or close).
template <class Access>
struct ProgramWindow {
    QString name;
};

// What other windows reach on the remote (vimbra_remote); RemoteWindow creates these controls.
class RemoteControls {
public:
    static constexpr int kCollapsedTwips = 270;

    // The title and the status line, the two labels that take the text colour (the skin
    // chooser, Text Colour).
    Label* v = nullptr;
    Label* LblConnectionStatus = nullptr;
    // Hidden; "Yes" while a companion window is open: the launchers set it, and closing the
    // FTP or the log window sets it back to "No".
    Label* FtpOn = nullptr;

    // The skin's six picture holders and the eight button faces that take their pictures
    // (skins/SkinApplier.h).
    PictureBox* PicButtonOn = nullptr;
    PictureBox* PicButtonOff = nullptr;
    PictureBox* PicConnectOn = nullptr;
    PictureBox* PicConnectOff = nullptr;
    PictureBox* PicMiniButtonOn = nullptr;
    PictureBox* PicMiniButtonOff = nullptr;
    PictureBox* PicOpenTray = nullptr;
    PictureBox* PicCloseTray = nullptr;
    PictureBox* PicReboot = nullptr;
    PictureBox* PicShutdown = nullptr;
    PictureBox* PicConnect = nullptr;
    PictureBox* PicViewLog = nullptr;
    PictureBox* PicStartFTP = nullptr;
    PictureBox* PicSkin = nullptr;

    // The remote itself: its window, which is the picture box that shows the skin's main picture.
    virtual PictureBox* widget() = 0;
    // The window's height in twips: kCollapsedTwips while only the title strip shows.
    virtual int heightTwips() const = 0;
    // Starts a panel toggle (TmrExpand): a collapsed remote unrolls, an expanded one rolls up.
    virtual void startPanelToggle() = 0;

protected:
    virtual ~RemoteControls() = default;
};

// What the remote reaches on the log window (xbox_status): its hidden browser control, which
// the tray commands navigate on a log window loaded without being shown.
class LogControls {
public:
    BrowserControl* XboxControl = nullptr;

protected:
    virtual ~LogControls() = default;
};

namespace ProgramWindows {
inline const ProgramWindow<QWidget> kConnection{QStringLiteral("connection")};
inline const ProgramWindow<RemoteControls> kRemote{QStringLiteral("vimbra_remote")};
inline const ProgramWindow<LogControls> kLog{QStringLiteral("xbox_status")};
inline const ProgramWindow<QWidget> kFtp{QStringLiteral("xbox_ftp")};
inline const ProgramWindow<QWidget> kSkinChooser{QStringLiteral("Skin")};
} // namespace ProgramWindows
