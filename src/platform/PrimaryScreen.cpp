#include "platform/PrimaryScreen.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace {

const QString kKeeperName = QStringLiteral("PrimaryScreenKeeper");

// Lives as the window's child, so it ends with the window.
class Keeper final : public QObject {
public:
    Keeper(QWidget* window, PrimaryScreen::Placement place)
        : QObject(window)
        , m_window(window)
        , m_place(std::move(place))
    {
        setObjectName(kKeeperName);
        // A change arrives as several signals (a screen removed, the primary changed, the
        // others moved); the window is placed once, when they have all been told.
        m_settle.setSingleShot(true);
        m_settle.setInterval(0);
        connect(&m_settle, &QTimer::timeout, this, &Keeper::placeNow);
        auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
        connect(app, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
            watch(screen);
            m_settle.start();
        });
        connect(app, &QGuiApplication::screenRemoved, this, [this] { m_settle.start(); });
        connect(app, &QGuiApplication::primaryScreenChanged, this, [this] { m_settle.start(); });
        for (QScreen* screen : QGuiApplication::screens())
            watch(screen);
    }

    void setPlacement(PrimaryScreen::Placement place) { m_place = std::move(place); }

    void placeNow()
    {
        QScreen* primary = QGuiApplication::primaryScreen();
        if (!primary || !m_window)
            return;
        const QPoint place = m_place(primary->geometry(), m_window->size());
        if (m_window->pos() != place)
            m_window->move(place);
    }

private:
    void watch(QScreen* screen)
    {
        connect(screen, &QScreen::geometryChanged, this, [this] { m_settle.start(); });
    }

    QPointer<QWidget> m_window;
    PrimaryScreen::Placement m_place;
    QTimer m_settle;
};

} // namespace

namespace PrimaryScreen {

void keepPlaced(QWidget* window, Placement place)
{
    if (!window)
        return;
    // Found by its name: the keeper has no meta-object of its own to be cast by.
    auto* keeper = static_cast<Keeper*>(window->findChild<QObject*>(kKeeperName, Qt::FindDirectChildrenOnly));
    if (keeper)
        keeper->setPlacement(std::move(place));
    else
        keeper = new Keeper(window, std::move(place));
    keeper->placeNow();
}

} // namespace PrimaryScreen
