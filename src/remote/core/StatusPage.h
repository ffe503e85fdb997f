#pragma once

#include <QLatin1String>

// The dashboard's pages, as the remote asks for them.
namespace StatusPage {
// The status page's title, compared exactly: the console counts as connected while it shows.
inline constexpr QLatin1String kTitle("Vimbra dashboard - Status");
inline constexpr QLatin1String kPath("/status.html");
inline constexpr QLatin1String kLogPath("/log.html");
inline constexpr QLatin1String kTrayEjectPath("/trayeject.html");
inline constexpr QLatin1String kTrayClosePath("/trayclose.html");
inline constexpr QLatin1String kRebootPath("/reboot.html");
inline constexpr QLatin1String kPowerOffPath("/poweroff.html");

inline QString url(const QString& consoleAddress, QLatin1String path)
{
    return QLatin1String("http://") + consoleAddress + path;
}
} // namespace StatusPage
