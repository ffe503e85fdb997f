#pragma once

#include "platform/core/AppPaths.h"
#include "settings/core/SettingsFile.h"
#include "settings/core/SettingsRecord.h"

#include <QStringList>
#include <QTest>

// Stores a console address in the program's settings file as the configuration window would:
// its four dot-separated parts in records 1 to 4 (missing parts empty).
inline void writeConsoleAddress(const QString& address)
{
    const QStringList octets = address.split(QLatin1Char('.'));
    SettingsFile file(AppPaths::settingsFile());
    QVERIFY(file.Open());
    for (int record = 0; record < 4; ++record)
        QVERIFY(file.WriteText(SettingsRecords::Octet1 + record, octets.value(record)));
    QVERIFY(file.Close());
}
