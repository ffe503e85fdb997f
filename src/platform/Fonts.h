#pragma once

#include <QFont>
#include <QString>

// The fonts the windows are designed with ("Arial", "MS Sans Serif") at their point sizes,
// mapped to the closest family this desktop has (Liberation Sans where installed).
QFont designFont(const QString& family, double pointSize, bool bold = false);
