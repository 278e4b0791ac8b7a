// What a failed login means, from the diagnostic records drivers give: those
// recorded here from the real drivers (unixODBC 2.3 with psqlODBC 13 and
// MariaDB Connector/ODBC 3.1), and those of families that cannot run here,
// written from their documentation (SQL Server's ODBC drivers, Windows'
// driver manager). Each row is named for the driver and the case.

#include "UserDatabase.h"
#include "support/TestHome.h"

#include <QTest>

using Kind = UserDatabase::Outcome::Kind;
using Records = QList<UserDatabase::Diagnostic>;

// A single data-driven test. Each row gives the diagnostic records of one failed connect and
// whether it used the whole timeout, and names the kind that kindOfFailure must return.
class TestLoginFailures : public TestCase
{
    Q_OBJECT

private slots:
    void kinds_data();
    void kinds();
};

void TestLoginFailures::kinds_data()
{
    // A failure can bring several records, so each row holds a list. Each record is built from a
    // five-character SQLSTATE, a message and a native error code, in that order.
    QTest::addColumn<Records>("records");
    // The flag separates a real timeout from a driver that fails at once with the same vague 08001
    // record.
    QTest::addColumn<bool>("tookTheWholeTimeout");
    QTest::addColumn<Kind>("kind");
    // The psqlODBC rows share this prefix, so only the server's own text varies between them.
    const QString pgSocket = "[unixODBC]connection to server on socket "
                             "\"/tmp/welcora-userdb/socket/.s.PGSQL.54329\" failed: ";
    const QString ma = "[unixODBC][ma-3.1.15]";

    // IM002 and IM003 are driver-manager states.
    QTest::newRow("unixODBC: no such data source") << Records {{"IM002",
        "[unixODBC][Driver Manager]Data source name not found and no "
        "default driver specified",
        0}} << false << Kind::NoSuchDataSource;
    // This row carries only the general 01000 state, yet it must still come out as DriverMissing,
    // the same as the IM003 row.
    QTest::newRow("unixODBC: the driver's library is missing") << Records {{"01000",
        "[unixODBC][Driver Manager]Can't open lib '/opt/gone/libgone.so' "
        ": file not found",
        0}} << false << Kind::DriverMissing;
    QTest::newRow("Windows: the driver's library is missing") << Records {{"IM003",
        "Specified driver could not be loaded due to system error 126: "
        "The specified module could not be found.",
        0}} << false << Kind::DriverMissing;

    // All psqlODBC rows share state 08001 and native code 101. A wrong password, a missing role, a
    // missing database and a stopped server differ only in their message text.
    QTest::newRow("psqlODBC: wrong password") << Records {{"08001",
        pgSocket + "FATAL:  password authentication failed for user \"acct\"\n", 101}}
                                              << false << Kind::LoginRefused;
    QTest::newRow("psqlODBC: no password given")
        << Records {{"08001", pgSocket + "fe_sendauth: no password supplied\n", 101}} << false
        << Kind::LoginRefused;
    QTest::newRow("psqlODBC: no such user (trust)")
        << Records {{"08001", pgSocket + "FATAL:  role \"nobody\" does not exist\n", 101}} << false
        << Kind::LoginRefused;
    // A missing database and a refused CONNECT privilege both count as NoDatabase, not as a
    // refused login.
    QTest::newRow("psqlODBC: no such database")
        << Records {{"08001", pgSocket + "FATAL:  database \"nope\" does not exist\n", 101}}
        << false << Kind::NoDatabase;
    QTest::newRow("psqlODBC: the user may not use the database") << Records {{"08001",
        pgSocket
            + "FATAL:  permission denied for database \"other\"\nDETAIL:  User does not "
              "have CONNECT privilege.\n",
        101}} << false << Kind::NoDatabase;
    QTest::newRow("psqlODBC: the server stopped") << Records {{"08001",
        pgSocket
            + "No such file or directory\n\tIs the server running locally and accepting "
              "connections on that socket?\n",
        101}} << false << Kind::Unreachable;
    QTest::newRow("psqlODBC: a server name that does not resolve") << Records {{"08001",
        "[unixODBC]could not translate host name \"no-such-host.invalid\" "
        "to address: Name or service not known\n",
        101}} << false << Kind::UnknownHost;
    // Of the psqlODBC rows, only this one sets the flag to true.
    QTest::newRow("psqlODBC: a server that never answers")
        << Records {{"08001", "[unixODBC]timeout expired\n", 101}} << true << Kind::TimedOut;

    // Unlike the psqlODBC rows, the MariaDB rows carry distinct native codes under the states
    // 28000, 42000 or HY000.
    QTest::newRow("MariaDB: wrong password") << Records {{"28000",
        ma + "Access denied for user 'acct'@'localhost' (using password: YES)", 1045}}
                                             << false << Kind::LoginRefused;
    QTest::newRow("MariaDB: no such user")
        << Records {{"28000", ma + "Access denied for user 'nobody'@'localhost'", 1698}} << false
        << Kind::LoginRefused;
    // This row's text also begins "Access denied", like the rows expected as LoginRefused. Here
    // state 42000 with code 1044 must give NoDatabase.
    QTest::newRow("MariaDB: the user may not use the database") << Records {{"42000",
        ma + "Access denied for user 'acct'@'localhost' to database 'other'", 1044}}
                                                                << false << Kind::NoDatabase;
    QTest::newRow("MariaDB: no such database")
        << Records {{"42000", ma + "Unknown database 'nope'", 1049}} << false << Kind::NoDatabase;
    QTest::newRow("MariaDB: the server stopped (socket)") << Records {{"HY000",
        ma + "Can't connect to local server through socket '/tmp/nothing/s' (2)", 2002}}
                                                          << false << Kind::Unreachable;
    QTest::newRow("MariaDB: nothing listens on the port")
        << Records {{"HY000", ma + "Can't connect to server on '127.0.0.1' (111)", 2003}} << false
        << Kind::Unreachable;
    QTest::newRow("MariaDB: a server name that does not resolve")
        << Records {{"HY000", ma + "Unknown server host 'no-such-host.invalid' (-2)", 2005}}
        << false << Kind::UnknownHost;
    // A connection lost during the handshake is expected as Unreachable, not as LoginRefused.
    QTest::newRow("MariaDB: the server hung up during the login") << Records {{"HY000",
        ma
            + "Lost connection to server at 'handshake: reading initial communication "
              "packet', system error: 0",
        2013}} << false << Kind::Unreachable;

    // The SQL Server rows share this prefix.
    const QString sqlServer = "[Microsoft][ODBC Driver 17 for SQL Server]";
    QTest::newRow("SQL Server: login failed")
        << Records {{"28000", sqlServer + "[SQL Server]Login failed for user 'acct'.", 18456}}
        << false << Kind::LoginRefused;
    // The rows hold two records, 42000 then 28000. The expected kind is NoDatabase, so the
    // login-failed record that follows must not decide the outcome.
    QTest::newRow("SQL Server: cannot open the database")
        << Records {{"42000",
                        sqlServer
                            + "[SQL Server]Cannot open database \"users\" requested by the "
                              "login. The login failed.",
                        4060},
               {"28000", sqlServer + "[SQL Server]Login failed for user 'acct'.", 18456}}
        << false << Kind::NoDatabase;
    // The first record is HYT00 and the flag is true, which gives TimedOut. A TCP-level 08001
    // record follows it.
    QTest::newRow("SQL Server: login timeout expired")
        << Records {{"HYT00", sqlServer + "Login timeout expired", 0},
               {"08001", sqlServer + "TCP Provider: Timeout error [258].", 258}}
        << true << Kind::TimedOut;
    // State 08001 with native code 53 and the flag false gives Unreachable.
    QTest::newRow("SQL Server: the server not found") << Records {{"08001",
        sqlServer + "Named Pipes Provider: Could not open a connection to SQL Server [53].", 53}}
                                                      << false << Kind::Unreachable;

    // This row and the next hold identical records and differ only in the flag: true gives
    // TimedOut and false gives Unreachable.
    QTest::newRow("a driver that says no more than 08 after the whole timeout") << Records {
        {"08001", "Client unable to establish connection", 0}} << true << Kind::TimedOut;
    QTest::newRow("a driver that says no more than 08 at once")
        << Records {{"08001", "Client unable to establish connection", 0}} << false
        << Kind::Unreachable;
    // HY000 with native code 7 and general text falls through to Failed.
    QTest::newRow("anything else")
        << Records {{"HY000", "General error", 7}} << false << Kind::Failed;
    // An empty list must also give Failed, so kindOfFailure cannot rely on there being a first
    // record.
    QTest::newRow("no record at all") << Records {} << false << Kind::Failed;
}

void TestLoginFailures::kinds()
{
    QFETCH(Records, records);
    QFETCH(bool, tookTheWholeTimeout);
    QFETCH(Kind, kind);
    // kindOfFailure is called statically with nothing else set up, so the result depends only on
    // the records and the flag.
    QCOMPARE(UserDatabase::kindOfFailure(records, tookTheWholeTimeout), kind);
}

QTEST_MAIN(TestLoginFailures)
#include "tst_loginfailures.moc"
