#include "platform/FirstShow.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>

namespace {

// Watches its window for the first show, centres it then and goes away. The window's own
// show handling runs after it, with the window already in place.
class CentreOnFirstShow final : public QObject {
public:
    explicit CentreOnFirstShow(QWidget* window)
        : QObject(window)
        , m_window(window)
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_window && event->type() == QEvent::Show) {
            if (const QScreen* screen = m_window->screen()) {
                QRect frame = m_window->frameGeometry();
                frame.moveCenter(screen->availableGeometry().center());
                m_window->move(frame.topLeft());
            }
            m_window->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }

private:
    QWidget* m_window;
};

} // namespace

namespace FirstShow {

void centre(QWidget* window)
{
    new CentreOnFirstShow(window);
}

} // namespace FirstShow
