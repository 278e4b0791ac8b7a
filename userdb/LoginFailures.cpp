// What a failed login means, whatever the driver: one table, read in order.
// Each row is named for the driver (or driver manager) that answers so and
// for the case; the records behind them were recorded from the drivers here
// (unixODBC 2.3, psqlODBC 13, MariaDB Connector/ODBC 3.1) or taken from the
// documentation of those that cannot run here (SQL Server's).

#include "UserDatabase.h"

#include <QByteArray>

namespace UserDatabase {

namespace {

using Kind = Outcome::Kind;

// Each rule's comment names the driver (or driver manager) that answers so,
// and the case.
struct Rule
{
    const char *state; // a SQLSTATE or its first characters; nullptr: any
    int native; // the driver's own number; 0: any
    const char *words; // words of the driver's, case-insensitive, '*' for any text; nullptr: any
    Kind kind;
};

// First the SQLSTATEs that say it all, then the numbers of the families that
// answer with the general HY000 (or 42000), then the words of drivers that
// answer everything with 08001.
constexpr Rule Rules[] = {
    // SQL Server: cannot open the database. It follows this with a login
    // failure (28000, 18456): the database is what the operator must mend.
    {"42000", 4060, nullptr, Kind::NoDatabase},
    // any driver manager: no data source of that name
    {"IM002", 0, nullptr, Kind::NoSuchDataSource},
    // Windows' driver manager: the data source's driver cannot be loaded
    {"IM003", 0, nullptr, Kind::DriverMissing},
    // any driver: login timeout expired
    {"HYT00", 0, nullptr, Kind::TimedOut},
    // any driver: connection timeout expired
    {"HYT01", 0, nullptr, Kind::TimedOut},
    // any driver: invalid authorization (user or password)
    {"28", 0, nullptr, Kind::LoginRefused},

    // MySQL/MariaDB: access denied (user or password)
    {nullptr, 1045, nullptr, Kind::LoginRefused},
    // MySQL/MariaDB: access to the database denied
    {nullptr, 1044, nullptr, Kind::NoDatabase},
    // MySQL/MariaDB: unknown database
    {nullptr, 1049, nullptr, Kind::NoDatabase},
    // MySQL/MariaDB: cannot connect through the local socket
    {nullptr, 2002, nullptr, Kind::Unreachable},
    // MySQL/MariaDB: cannot connect to the server
    {nullptr, 2003, nullptr, Kind::Unreachable},
    // MySQL/MariaDB: unknown server host
    {nullptr, 2005, nullptr, Kind::UnknownHost},
    // MySQL/MariaDB: lost connection to the server
    {nullptr, 2013, nullptr, Kind::Unreachable},
    // SQL Server: login failed
    {nullptr, 18456, nullptr, Kind::LoginRefused},

    // unixODBC: the data source's driver cannot be loaded
    {nullptr, 0, "can't open lib", Kind::DriverMissing},
    // psqlODBC: timeout expired
    {"08", 0, "timeout expired", Kind::TimedOut},
    // psqlODBC: the server's name does not resolve
    {"08", 0, "could not translate host name", Kind::UnknownHost},
    // psqlODBC: wrong password or unknown user
    {"08", 0, "password authentication failed", Kind::LoginRefused},
    // psqlODBC: no password given
    {"08", 0, "no password supplied", Kind::LoginRefused},
    // psqlODBC: no such user
    {"08", 0, "role \"*\" does not exist", Kind::LoginRefused},
    // psqlODBC: the user may not log in
    {"08", 0, "is not permitted to log in", Kind::LoginRefused},
    // psqlODBC: no such database
    {"08", 0, "database \"*\" does not exist", Kind::NoDatabase},
    // psqlODBC: the user may not use the database
    {"08", 0, "permission denied for database", Kind::NoDatabase},
};

// Last, the class 08 itself: a login that could not be completed, by any
// driver.
constexpr Rule CouldNotConnect {"08", 0, nullptr, Kind::Unreachable};

// Whether text holds the words, each run between '*'s in turn. Plain
// searches: this runs on an attempt's own thread, where a regular
// expression's per-thread state outlived the thread under Windows.
bool holds(const QString &text, const char *words)
{
    qsizetype from = 0;
    for (const QByteArray &part : QByteArray(words).split('*')) {
        const qsizetype at = text.indexOf(QLatin1String(part), from, Qt::CaseInsensitive);
        if (at < 0)
            return false;
        from = at + part.size();
    }
    return true;
}

bool matches(const Rule &rule, const Diagnostic &record)
{
    if (rule.state && !record.state.startsWith(QLatin1String(rule.state)))
        return false;
    if (rule.native != 0 && record.native != rule.native)
        return false;
    return !rule.words || holds(record.text, rule.words);
}

} // namespace

Outcome::Kind kindOfFailure(const QList<Diagnostic> &diagnostics, bool tookTheWholeTimeout)
{
    for (const Rule &rule : Rules) {
        for (const Diagnostic &record : diagnostics) {
            if (matches(rule, record))
                return rule.kind;
        }
    }
    for (const Diagnostic &record : diagnostics) {
        if (matches(CouldNotConnect, record))
            // A driver that says no more than that after the whole login
            // timeout waited for an answer that never came.
            return tookTheWholeTimeout ? Kind::TimedOut : CouldNotConnect.kind;
    }
    return Kind::Failed;
}

} // namespace UserDatabase
