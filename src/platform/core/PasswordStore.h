#pragma once

#include <QString>

// The dashboard password in the user's credential store (the Secret Service on Linux, the
// system's own store elsewhere), under one fixed entry. The password is never written in clear
// text anywhere else: when no store can be reached, Save says so and stores nothing.
class PasswordStore {
public:
    // The stored password, or empty when there is none or no store answers.
    static QString Load();
    // Stores the password; shows a message and returns false when that fails.
    static bool Save(const QString& password);

    static QString serviceName();
    static QString entryName();
};
