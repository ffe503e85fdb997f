#include "remote/ConnectionWatch.h"

#include "platform/Accessibility.h"
#include "platform/Timer.h"
#include "probe/core/BackgroundEcho.h"
#include "remote/BrowserControl.h"
#include "remote/core/StatusPage.h"

#include <QWidget>

ConnectionWatch::ConnectionWatch(QWidget* window)
    : QObject(window)
    , m_timer(new Timer(QStringLiteral("ConnectionWatch"), kIntervalMs, false, this))
    , m_echo(new BackgroundEcho(this))
    , m_page(new BrowserControl(BrowserControl::Kind::Hidden, window))
{
    m_page->setObjectName(QStringLiteral("ConnectionWatchPage"));
    m_page->setSilenceLimit(kPageSilenceMs);
    // Never seen, so nothing to assistive technology either, as the window's own hidden browser.
    m_page->hide();
    Accessibility::setRole(m_page, Accessibility::Role::Decoration);
    connect(m_timer, &Timer::timeout, this, &ConnectionWatch::check);
    connect(m_echo, &BackgroundEcho::answered, this, &ConnectionWatch::echoAnswered);
    connect(m_page, &BrowserControl::navigationFinished, this, &ConnectionWatch::pageLoaded);
}

ConnectionWatch::~ConnectionWatch() = default;

void ConnectionWatch::watch(const QString& address, const QString& echoRequest)
{
    if (m_watching && address == m_address && echoRequest == m_request)
        return;
    stop();
    m_watching = true;
    m_address = address;
    m_request = echoRequest;
    m_timer->setEnabled(true);
}

void ConnectionWatch::stop()
{
    m_timer->setEnabled(false);
    m_watching = false;
    // A check under way ends unheard: its echo and its page come back to no one. The next check
    // waits for the echo to be back, and abandons the page if it is still loading.
    m_checking = m_echoPending = m_pagePending = false;
}

void ConnectionWatch::check()
{
    if (m_checking || m_echo->isBusy())
        return;
    m_checking = m_echoPending = m_pagePending = true;
    m_echo->send(m_address, m_request);
    m_page->Navigate(StatusPage::url(m_address, StatusPage::kPath));
}

void ConnectionWatch::echoAnswered(const QString& reply)
{
    if (!m_echoPending)
        return;
    m_echoPending = false;
    checkEnded(reply == m_request);
}

void ConnectionWatch::pageLoaded(bool ok)
{
    if (!m_pagePending)
        return;
    m_pagePending = false;
    checkEnded(ok && m_page->LocationName() == StatusPage::kTitle);
}

void ConnectionWatch::checkEnded(bool ok)
{
    if (!m_checking)
        return;
    if (!ok) {
        // The first failure decides; what the other half brings later is not waited for.
        stop();
        Q_EMIT lost();
        return;
    }
    if (!m_echoPending && !m_pagePending)
        m_checking = false;
}
