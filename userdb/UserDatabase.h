#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The user database as the sender opens it for every accounting event:
// through ODBC, with a data source name, a login user and a password. These
// calls may block for as long as the driver likes (some never give up); the
// window makes them from a thread of their own (ConnectionAttempt) and keeps
// its own deadline.
namespace UserDatabase {

// One record of what the driver manager or the driver said.
struct Diagnostic
{
    QString state; // the SQLSTATE, such as "08001"
    QString text; // their own words, as given
    int native = 0; // the driver's own error number, such as MySQL's 1045
};

struct Outcome
{
    enum class Kind {
        Connected,
        NoSuchDataSource, // no data source of that name on this machine
        DriverMissing, // the driver the data source names is not installed
        LoginRefused, // the server answered and refused the user or password
        NoDatabase, // the database does not exist, or this user may not use it
        UnknownHost, // the server's name does not resolve
        Unreachable, // no server answered where the data source points
        TimedOut, // nothing came back within the login timeout
        NoDriverManager, // ODBC itself could not be loaded or started (unavailable says why)
        Failed, // anything else the driver reported
    };
    enum class Scope {
        Unknown, // not among the data sources the driver manager lists
        User, // defined for this account only
        System, // defined for every account on this machine
    };
    Kind kind = Kind::Failed;
    QString product; // when connected: the database's name and version
    QList<Diagnostic> diagnostics;
    QString driver; // the driver the data source names, where it is listed
    Scope scope = Scope::Unknown; // who else sees the data source
    QStringList dataSources; // the names this machine defines, read once for the attempt
    QStringList systemDataSources; // those of them every account sees
    QString unavailable; // NoDriverManager: the system's words for why, where it has some
};

// What a failed login means, from the driver's records
// (LoginFailures.cpp holds the table, each row named for its driver and case).
Outcome::Kind kindOfFailure(const QList<Diagnostic> &diagnostics, bool tookTheWholeTimeout);

// Connects with exactly these values, waiting at most timeoutSeconds for the
// login, reads the database's name and version, and disconnects.
Outcome connect(
    const QString &dataSource, const QString &user, const QString &password, int timeoutSeconds);

// A data source this machine defines, as the driver manager lists it.
struct DataSource
{
    QString name;
    QString driver; // the name of the driver it uses
    Outcome::Scope scope = Outcome::Scope::Unknown;
};

// The data sources this machine defines: this account's own first, then
// those of every account, each as the driver manager gives them.
QList<DataSource> dataSourceList();

// Their names, once each.
QStringList dataSources();

// Whether the data source is defined for 32-bit programs, which on 64-bit
// Windows have data sources of their own (ODBC Data Sources (32-bit)): a
// system one of theirs, or one of this account's (shared by both). Nothing
// where the system has no such difference (Linux).
std::optional<bool> definedFor32BitPrograms(const QString &dataSource);

} // namespace UserDatabase
