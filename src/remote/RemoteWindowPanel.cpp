// The panel that unrolls and rolls up in 100-twip steps, and the raising above other windows.
#include "remote/RemoteWindow.h"

#include "platform/Label.h"
#include "platform/Timer.h"
#include "platform/Topmost.h"
#include "remote/core/StatusPage.h"
#include "remote/BrowserControl.h"

namespace {
constexpr int kStepTwips = 100;
constexpr int kExpandedLimitTwips = 3645;
constexpr int kCollapsedLimitTwips = 300;
} // namespace

void RemoteWindow::startPanelToggle()
{
    TmrExpand->setEnabled(true);
}

void RemoteWindow::BtnDown_Click()
{
    if (ExpandState == 0 || ExpandState == 1)
        startPanelToggle();
}

void RemoteWindow::TmrExpand_Timer()
{
    // Both steps run in one tick; the second sees ExpandState as the first may have left it,
    // which is why a finished expansion ends one step below its peak.
    if (ExpandState == 0) {
        setHeightTwips(heightTwips() + kStepTwips);
        if (heightTwips() > kExpandedLimitTwips) {
            TmrExpand->setEnabled(false);
            ExpandState = 1;
            BtnDown->takePicture(*BtnDown2);
        }
    }
    if (ExpandState == 1) {
        setHeightTwips(heightTwips() - kStepTwips);
        if (heightTwips() < kCollapsedLimitTwips) {
            TmrExpand->setEnabled(false);
            setHeightTwips(kCollapsedTwips);
            ExpandState = 0;
            BtnDown->takePicture(*BtnDown1);
        }
    }
}

void RemoteWindow::TmrOnTop_Timer()
{
    if (XboxControl->LocationName() == StatusPage::kTitle && FtpOn->caption() == QLatin1String("No"))
        KeepOnTop = true;
    if (KeepOnTop)
        raiseToTopmost();

    // A tick can only find something to do after a page has arrived in XboxControl or the
    // stacking order may have changed (the hints of raiseToTopmost); until then the timer
    // ticks at the slow pace of the catch-all raise, and a hint brings the fast pace back
    // for the next tick. This is what keeps the idle remote from waking 100 times a second.
    if (!TmrOnTop->isQuiet()) {
        connect(XboxControl, &BrowserControl::navigationFinished, TmrOnTop, &Timer::wake, Qt::UniqueConnection);
        Topmost::setHintListener(this, [timer = TmrOnTop] { timer->wake(); });
        TmrOnTop->setQuiet(Topmost::kCatchAllMs);
    }
}
