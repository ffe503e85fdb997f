#pragma once

#include <QString>

// The values of the settings file in memory. Each window holds the fields it reads.
struct SettingsRecord {
    QString Octet1, Octet2, Octet3, Octet4; // records 1 to 4
    QString UserName;                        // record 5
    QString Password;                        // record 6 (earlier versions) or the credential store
    QString SkinName;                        // record 7
    QString TextColourName;                  // record 8
    qint16 WindowsVersion = 0;               // record 9

    // The console's address: the four octets joined with "." exactly as stored, no check.
    static QString consoleAddress(const QString& o1, const QString& o2, const QString& o3, const QString& o4)
    {
        return o1 + QLatin1Char('.') + o2 + QLatin1Char('.') + o3 + QLatin1Char('.') + o4;
    }
};

// Record numbers of the settings file.
namespace SettingsRecords {
inline constexpr int Octet1 = 1, Octet2 = 2, Octet3 = 3, Octet4 = 4, UserName = 5, Password = 6,
                     SkinName = 7, TextColourName = 8, WindowsVersion = 9;
}
