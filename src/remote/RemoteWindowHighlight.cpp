// Button faces that light up under the pointer.
#include "remote/RemoteWindow.h"

// Faces are matched by pointer identity, so null or a picture box outside the table turns all
// eight off. The keyboard's event filter calls this too, so pointer and focus share one highlight
// and the latest call wins.
void RemoteWindow::ShowButtonFaces(PictureBox* highlighted)
{
    // The on and off pictures are read from their holders at each call, so a holder given a new
    // picture takes effect at the next one.
    const struct {
        PictureBox* face;
        PictureBox* on;
        PictureBox* off;
    } buttons[] = {
        {PicOpenTray, PicButtonOn, PicButtonOff},       {PicCloseTray, PicButtonOn, PicButtonOff},
        {PicReboot, PicButtonOn, PicButtonOff},         {PicShutdown, PicButtonOn, PicButtonOff},
        {PicConnect, PicConnectOn, PicConnectOff},      {PicViewLog, PicMiniButtonOn, PicMiniButtonOff},
        {PicStartFTP, PicMiniButtonOn, PicMiniButtonOff}, {PicSkin, PicMiniButtonOn, PicMiniButtonOff},
    };
    for (const auto& button : buttons) {
        // With PicReboot highlighted, its row picks PicButtonOn while PicConnect's picks
        // PicConnectOff.
        const PictureBox* wanted = button.face == highlighted ? button.on : button.off;
        // A face that already shares the wanted picture is left alone, so a pointer moving
        // inside one label repaints nothing after its first move.
        if (button.face->picture().handle() != wanted->picture().handle())
            button.face->takePicture(*wanted);
    }
}

// Moving from a button onto the bare window puts its light out.
void RemoteWindow::Form_MouseMove() { ShowButtonFaces(nullptr); }
void RemoteWindow::LblConnectionStatus_MouseMove() { ShowButtonFaces(nullptr); }
void RemoteWindow::LblOpenTray_MouseMove() { ShowButtonFaces(PicOpenTray); }
void RemoteWindow::LblCloseTray_MouseMove() { ShowButtonFaces(PicCloseTray); }
void RemoteWindow::LblReboot_MouseMove() { ShowButtonFaces(PicReboot); }
// The power caption's face is PicShutdown.
void RemoteWindow::LblPower_MouseMove() { ShowButtonFaces(PicShutdown); }
void RemoteWindow::LblConnect_MouseMove() { ShowButtonFaces(PicConnect); }
void RemoteWindow::LblViewLog_MouseMove() { ShowButtonFaces(PicViewLog); }
void RemoteWindow::LblStartFTP_MouseMove() { ShowButtonFaces(PicStartFTP); }
void RemoteWindow::LblSkin_MouseMove() { ShowButtonFaces(PicSkin); }
