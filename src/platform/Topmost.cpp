#include "platform/Topmost.h"

#include <QWidget>

void raiseToTopmost(QWidget* window)
{
    if (!window || !window->isVisible())
        return;
    if (!(window->windowFlags() & Qt::WindowStaysOnTopHint)) {
        window->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        window->show();
    }
    window->raise();
}
