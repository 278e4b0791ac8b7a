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

// The sender's side of the test: what it sees of the data sources, where
// that may differ from what this program sees.
struct SenderSide
{
    // Zentaro, as found, where it runs the sender as another account than
    // this program's ("the service "ZentaroSvc" under NetworkService"); "".
    QString zentaro;
    // The sender's program, where it is a 32-bit Windows program, which
    // sees the data sources defined for 32-bit programs only; "" otherwise.
    QString thirtyTwoBitSender;
    // Whether the data source is defined for those (where that was looked at).
    bool definedFor32Bit = false;
};
Report of(const UserDatabase::Outcome &outcome, const QString &dataSource, const QString &user,
    bool passwordEmpty, const QString &passwordBox, const SenderSide &sender = {});

} // namespace ConnectionReport
