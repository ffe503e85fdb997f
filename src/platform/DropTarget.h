#pragma once

#include <QStringList>

class QDropEvent;
class QMimeData;

// The answer of a list to data dragged over it or dropped on it: taken as a copy when it holds
// one of the formats the list's window chose, refused otherwise, and always refused when it is
// files (the list's own or another program's: there is nothing to copy them into).
namespace DropTarget {

bool takes(const QMimeData* data, const QStringList& formats);
// Accepts the event as a copy when the data is taken, ignores it otherwise; true when taken.
bool answer(QDropEvent* event, const QStringList& formats);

} // namespace DropTarget
