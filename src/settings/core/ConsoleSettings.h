#pragma once

#include <QString>

class SettingsFile;

// The console as the settings file names it, read the one way every window reads it: records
// 1 to 4 are the four parts of its address, record 5 the user name, record 6 the password an
// earlier version kept there (the password lives in the credential store since).
namespace ConsoleSettings {

struct Address {
    QString Octet1, Octet2, Octet3, Octet4;

    // The four parts joined with "." exactly as stored: no trimming, no check that they are
    // numbers ("..." when all four are empty).
    QString text() const;
};

struct Login {
    QString UserName;
    QString EarlierPassword; // record 6; empty unless an earlier version wrote it

    // Whether the password is the credential store's: record 6 holds none.
    bool passwordInStore() const { return EarlierPassword.isEmpty(); }
    // The password to log in with: record 6 when an earlier version left one there, otherwise
    // the credential store's (a blocking call; empty when the store has none or answers not).
    QString password() const;
};

// Records 1 to 4, in order, of an open settings file.
Address readAddress(const SettingsFile& file);
// Records 1 to 4 of the settings file at `path`: opened, read and closed again.
Address readAddress(const QString& path);
// Records 5 and 6 of an open settings file.
Login readLogin(const SettingsFile& file);

} // namespace ConsoleSettings
