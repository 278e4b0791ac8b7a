#pragma once

#include <QString>

namespace UserDatabase {
struct Outcome;
}

// Test Connection in words: whether it tries at all, what it says while it
// waits, and what it found. passwordBox: the password box's name, as the
// operator knows it.
namespace ConnectionReport {

// How long the user database's login may take, as the operator is told.
constexpr int LoginTimeoutSeconds = 10;
// How long Test Connection waits whatever the driver does: that timeout and
// a margin for a driver that keeps it.
constexpr int DeadlineMilliseconds = (LoginTimeoutSeconds + 2) * 1000;

// Why no connection is tried with these values ("" when one is), and
// whether it is the password that is wanted (the operator is taken to its
// box). askingForPassword: Discover found no password in Zentaro.ini and
// asked for it.
struct NotTried
{
    QString text;
    bool passwordWanted = false;
};
NotTried whyNotTried(const QString &dataSource, const QString &password, bool askingForPassword,
    const QString &dataSourceBox, const QString &passwordBox);

// What the operator reads while the attempt is under way.
QString waiting(const QString &dataSource, const QString &user);

// What the attempt found, for an Information box when connected (connected
// is then true) and a Warning box when not.
struct Report
{
    bool connected = false;
    QString text;
};
Report of(const UserDatabase::Outcome &outcome, const QString &dataSource, const QString &user,
    bool passwordEmpty, const QString &passwordBox);

} // namespace ConnectionReport
