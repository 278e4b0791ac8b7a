/*
 * Words the outcome of a test connection to the user database for the operator. whyNotTried()
 * tells when a test would only fail on a missing data source name or password, and waiting() words
 * the wait. of() builds the report from an outcome: tested() states what this program found, and
 * sendersView() is put before it for what the sender's account or 32-bit build sees differently.
 * inPlainWords() turns each failure kind into a cause and a next step.
 */
#include "ConnectionReport.h"

#include "UserDatabase.h"
#include "ZentaroEntries.h"

namespace ConnectionReport {
namespace {

// The cause starts in lower case because tested() puts it after "Could not connect to ...: ".
// Connected gives "", as does any kind not listed.
QString inPlainWords(const UserDatabase::Outcome &outcome, bool passwordEmpty,
    const QString &passwordBox, int timeoutSeconds)
{
    using Kind = UserDatabase::Outcome::Kind;
    switch (outcome.kind) {
    case Kind::Connected:
        break;
    case Kind::NoSuchDataSource: {
        // Lists the data sources found, so a misspelt name can be seen. An empty list gets its own
        // sentence.
        const QStringList &known = outcome.dataSources;
        return QStringLiteral("there is no data source of that name on this machine.\n")
            + (known.isEmpty() ? QStringLiteral("No data source is set up on this machine.")
                               : QStringLiteral("The data sources here are: %1.")
                                     .arg(known.join(QStringLiteral(", "))));
    }
    case Kind::DriverMissing:
        // An empty driver name is left out of the sentence rather than quoted as "".
        return (outcome.driver.isEmpty()
                       ? QStringLiteral("the driver the data source names is not installed on "
                                        "this machine.\n")
                       : QStringLiteral("the driver the data source names, \"%1\", is not "
                                        "installed on this machine.\n")
                             .arg(outcome.driver))
            + QStringLiteral("Install that driver, or point the data source at one that is.");
    case Kind::LoginRefused:
        // passwordEmpty changes the advice: an empty box is named instead of asking for the user
        // and password to be checked.
        return QStringLiteral("the database refused the login.\n")
            + (passwordEmpty ? QStringLiteral("The \"%1\" box is empty, and the data source asks "
                                              "for a password: type it, then test again.")
                                   .arg(passwordBox)
                             : QStringLiteral("Check the user and the password."));
    case Kind::NoDatabase:
        return QStringLiteral("the database named by the data source does not exist, or this "
                              "user may not use it.\nCheck the database's name in the data "
                              "source, and the user's rights to it.");
    case Kind::UnknownHost:
        return QStringLiteral("the name of the database server is not known (it does not "
                              "resolve to an address).\nCheck the server's name in the data "
                              "source.");
    case Kind::Unreachable:
        return QStringLiteral("the database server could not be reached.\nCheck that it is "
                              "running, and where the data source points.");
    case Kind::TimedOut:
        // timeoutSeconds comes from the caller; tested() passes LoginTimeoutSeconds.
        return QStringLiteral("the database server did not answer within %1 seconds.\nCheck that "
                              "it is running, and where the data source points.")
            .arg(timeoutSeconds);
    case Kind::NoDriverManager:
        // A non-empty unavailable is trimmed and put in parentheses after "started", so "x" gives
        // "could not be started (x)."
        return QStringLiteral("the ODBC driver manager could not be started%1.\nInstall ODBC's "
                              "driver manager, which the sender needs as well.")
            .arg(outcome.unavailable.isEmpty()
                    ? QString()
                    : QStringLiteral(" (%1)").arg(outcome.unavailable.trimmed()));
    case Kind::Failed:
        return QStringLiteral("the driver reported a problem.");
    }
    // Reached only for a value outside the listed kinds.
    return QString();
}

} // namespace

NotTried whyNotTried(const QString &dataSource, const QString &password, bool askingForPassword,
    const QString &dataSourceBox, const QString &passwordBox)
{
    // The name is checked first, so an empty data source is reported even when the password is
    // missing too. The second member is true only in the password case.
    if (dataSource.isEmpty())
        return {QStringLiteral("The \"%1\" box is empty: type the name of the data source the "
                               "sender uses (Discover copies it from Zentaro.ini), then test "
                               "again.")
                    .arg(dataSourceBox),
            false};
    // The database is not troubled with a password that is known to be missing.
    if (password == QLatin1String(ZentaroIni::HiddenPassword)
        || (password.isEmpty() && askingForPassword))
        return {QStringLiteral("Zentaro.ini does not show the password (it holds \"+@\" in its "
                               "place): type the password in the \"%1\" box, then test again. "
                               "No connection was tried.")
                    .arg(passwordBox),
            true};
    // An empty NotTried means the test may go ahead.
    return {};
}

QString waiting(const QString &dataSource, const QString &user)
{
    return QStringLiteral("Connecting to the data source \"%1\" as the user \"%2\"...")
        .arg(dataSource, user);
}

namespace {

// What the test found with this program's eyes.
Report tested(const UserDatabase::Outcome &outcome, const QString &dataSource, const QString &user,
    bool passwordEmpty, const QString &passwordBox)
{
    // Both the success and the failure sentences use values, so each names the same data source
    // and user.
    const QString values
        = QStringLiteral("the data source \"%1\" as the user \"%2\"").arg(dataSource, user);
    if (outcome.kind == UserDatabase::Outcome::Kind::Connected) {
        QString text = QStringLiteral("Connected to %1, with the password in the \"%2\" box.")
                           .arg(values, passwordBox);
        if (!outcome.product.isEmpty())
            text += QStringLiteral("\nThe database: %1.").arg(outcome.product);
        // Any other scope adds no sentence.
        if (outcome.scope == UserDatabase::Outcome::Scope::System)
            text += QStringLiteral("\nThe data source is defined for every account on this "
                                   "machine (a system data source).");
        else if (outcome.scope == UserDatabase::Outcome::Scope::User)
            text += QStringLiteral("\nThe data source is defined for this account only (a user "
                                   "data source): the sender sees it only when Zentaro runs the "
                                   "sender under this same account.");
        text += QStringLiteral("\nThe sender opens the user database with these values once Save "
                               "Configuration has stored them.");
        return {true, text};
    }
    QString text
        = QStringLiteral("Could not connect to %1: %2")
              .arg(values, inPlainWords(outcome, passwordEmpty, passwordBox, LoginTimeoutSeconds));
    if (!outcome.diagnostics.isEmpty()) {
        text += QStringLiteral("\n\nWhat the driver said:");
        // Each diagnostic goes on its own line, trimmed, with its SQLSTATE when the driver gave
        // one.
        for (const UserDatabase::Diagnostic &d : outcome.diagnostics) {
            text += QStringLiteral("\n") + d.text.trimmed();
            if (!d.state.isEmpty())
                text += QStringLiteral(" (SQLSTATE %1)").arg(d.state);
        }
    }
    return {false, text};
}

// What the sender sees differently, said first: a data source of this
// account's alone that the sender's account does not see, and a 32-bit
// sender's own data sources.
QString sendersView(
    const UserDatabase::Outcome &outcome, const QString &dataSource, const SenderSide &sender)
{
    QStringList said;
    // Worded only for a user data source when the sender runs under another account. The system
    // data sources are then listed, since the sender's account sees those.
    if (!sender.zentaro.isEmpty() && outcome.scope == UserDatabase::Outcome::Scope::User) {
        said.append(
            QStringLiteral("The sender cannot see the data source \"%1\": it is defined for your "
                           "account only (a user data source), and Zentaro runs the sender as %2. "
                           "Define it as a system data source.")
                .arg(dataSource, sender.zentaro));
        said.append(outcome.systemDataSources.isEmpty()
                ? QStringLiteral("The sender sees the system data sources, and there are none.")
                : QStringLiteral("The sender sees the system data sources: %1.")
                      .arg(outcome.systemDataSources.join(QStringLiteral(", "))));
    }
    // A non-empty thirtyTwoBitSender names the sender's file, and definedFor32Bit picks which of
    // two endings follows.
    if (!sender.thirtyTwoBitSender.isEmpty()) {
        said.append(
            QStringLiteral("The sender, \"%1\", is a 32-bit program, which sees only the data "
                           "sources defined for 32-bit programs: \"%2\" %3.")
                .arg(sender.thirtyTwoBitSender, dataSource,
                    sender.definedFor32Bit
                        ? QStringLiteral("is defined for them")
                        : QStringLiteral("is not defined for them; set it up in ODBC Data "
                                         "Sources (32-bit), %WINDIR%\\SysWOW64\\odbcad32.exe")));
        said.append(QStringLiteral("Welcora is a 64-bit program: it tested the data source with "
                                   "its 64-bit driver, and cannot test the 32-bit one the sender "
                                   "loads (a 64-bit program cannot load a 32-bit driver)."));
    }
    // Empty when neither case applies, so of() leaves the report as tested() made it.
    return said.join(QLatin1Char('\n'));
}

} // namespace

Report of(const UserDatabase::Outcome &outcome, const QString &dataSource, const QString &user,
    bool passwordEmpty, const QString &passwordBox, const SenderSide &sender)
{
    // The report keeps tested()'s verdict; only its text grows, with the sender's view first and a
    // blank line between.
    Report report = tested(outcome, dataSource, user, passwordEmpty, passwordBox);
    const QString view = sendersView(outcome, dataSource, sender);
    if (!view.isEmpty())
        report.text = view + QStringLiteral("\n\n") + report.text;
    return report;
}

} // namespace ConnectionReport
