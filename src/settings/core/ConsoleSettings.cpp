/*
 * Reads the console's address and login out of the settings file's text records. The overload
 * taking a path opens the file itself and hands it to the other, so both read alike.
 */
#include "settings/core/ConsoleSettings.h"

#include "platform/core/PasswordStore.h"
#include "settings/core/SettingsFile.h"
#include "settings/core/SettingsRecord.h"

namespace ConsoleSettings {

QString Address::text() const
{
    return SettingsRecord::consoleAddress(Octet1, Octet2, Octet3, Octet4);
}

QString Login::password() const
{
    return passwordInStore() ? PasswordStore::Load() : EarlierPassword;
}

Address readAddress(const SettingsFile& file)
{
    Address address;
    address.Octet1 = file.ReadText(SettingsRecords::Octet1);
    address.Octet2 = file.ReadText(SettingsRecords::Octet2);
    address.Octet3 = file.ReadText(SettingsRecords::Octet3);
    address.Octet4 = file.ReadText(SettingsRecords::Octet4);
    return address;
}

Address readAddress(const QString& path)
{
    SettingsFile file(path);
    // Creates an empty file when none exists. If opening fails, every record reads as empty and
    // the address text becomes "...".
    file.Open();
    const Address address = readAddress(file);
    file.Close();
    return address;
}

Login readLogin(const SettingsFile& file)
{
    // Filled by position, so the order must match Login's members.
    return {file.ReadText(SettingsRecords::UserName), file.ReadText(SettingsRecords::Password)};
}

} // namespace ConsoleSettings
