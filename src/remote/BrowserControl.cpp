// Placeholder until the browser control lands.
#include "remote/BrowserControl.h"

BrowserControl::BrowserControl(Kind kind, QWidget* parent)
    : QWidget(parent)
    , m_kind(kind)
    , m_locationName(blankTitle())
{
}

BrowserControl::~BrowserControl() = default;

void BrowserControl::Navigate(const QString& url)
{
    m_url = url;
}

QString BrowserControl::errorTitle()
{
    return QStringLiteral("Page not available");
}

QString BrowserControl::blankTitle()
{
    return QStringLiteral("about:blank");
}

void BrowserControl::finish(QNetworkReply*) {}
void BrowserControl::showText(const QString&) {}
