/*
 * Builds a fixed-size window around two browser controls and tells the remote when it closes. The
 * constructor places the controls and ends with Form_Load, which takes the console's address from
 * LoadIP and sends the visible browser to the log page. closeEvent runs Form_Unload, which finds
 * the remote through WindowRegistry.
 */
#include "log/LogWindow.h"

#include "platform/Accessibility.h"
#include "platform/Controls.h"
#include "platform/FirstShow.h"
#include "platform/core/AppPaths.h"
#include "platform/Label.h"
#include "platform/Twips.h"
#include "platform/WindowRegistry.h"
#include "remote/core/StatusPage.h"
#include "remote/BrowserControl.h"
#include "settings/core/ConsoleSettings.h"

#include <QCloseEvent>
#include <QKeySequence>
#include <QShortcut>
#include <QTextBrowser>

LogWindow::LogWindow(QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(ProgramWindows::kLog.name);
    setWindowTitle(QStringLiteral("RV5 Vimbra Remote v2.0: Vimbra Log"));
    setFixedSize(twipsToPixels(kClientWidthTwips), twipsToPixels(kClientHeightTwips));

    WebBrowser = placedControl<BrowserControl>(QStringLiteral("WebBrowser"),
                                               twipsRect(0, 0, kClientWidthTwips, kClientHeightTwips),
                                               BrowserControl::Kind::Visible, this);
    // Below the client area, so it is never seen.
    XboxControl = placedControl<BrowserControl>(QStringLiteral("XboxControl"), twipsRect(2880, 3720, 855, 375),
                                                BrowserControl::Kind::Hidden, this);

    // To assistive technology the page is named for what it shows, and the browser nobody
    // sees is left out. Escape closes the window, as it closes a dialog.
    for (QTextBrowser* page : WebBrowser->findChildren<QTextBrowser*>())
        page->setAccessibleName(QStringLiteral("Dashboard log"));
    Accessibility::setRole(XboxControl, Accessibility::Role::Decoration);
    new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &QWidget::close);
    FirstShow::centre(this);

    // Comes last because Form_Load navigates WebBrowser, a pointer with no value until
    // placedControl has returned.
    Form_Load();
}

LogWindow::~LogWindow() = default;

void LogWindow::LoadIP()
{
    const ConsoleSettings::Address address = ConsoleSettings::readAddress(AppPaths::settingsFile());
    Octet1 = address.Octet1;
    Octet2 = address.Octet2;
    Octet3 = address.Octet3;
    Octet4 = address.Octet4;
    ConsoleAddress = address.text();
}

void LogWindow::Form_Load()
{
    // Fills ConsoleAddress, which is still empty at this point and goes into the URL below.
    LoadIP();
    WebBrowser->Navigate(StatusPage::url(ConsoleAddress, StatusPage::kLogPath));
}

void LogWindow::Form_Unload()
{
    // The remote may not be registered, and then there is nothing to reset.
    RemoteControls* remote = WindowRegistry::instance().find(ProgramWindows::kRemote);
    if (!remote)
        return;
    remote->FtpOn->setCaption(QStringLiteral("No"));
    // A panel at any other height, one part-way included, is left alone.
    if (remote->heightTwips() == RemoteControls::kCollapsedTwips)
        remote->startPanelToggle();
}

void LogWindow::closeEvent(QCloseEvent* event)
{
    // The close is accepted whatever Form_Unload finds. Deleting the window without closing it
    // does not come through here.
    Form_Unload();
    event->accept();
}
