#include "platform/DropTarget.h"

#include <QDropEvent>
#include <QMimeData>

namespace DropTarget {

bool takes(const QMimeData* data, const QStringList& formats)
{
    if (!data || data->hasUrls())
        return false;
    for (const QString& format : formats) {
        if (data->hasFormat(format))
            return true;
    }
    return false;
}

bool answer(QDropEvent* event, const QStringList& formats)
{
    if (!takes(event->mimeData(), formats)) {
        event->ignore();
        return false;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    return true;
}

} // namespace DropTarget
