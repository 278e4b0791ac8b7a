// File > Test Connection: does the user database open with the values in the
// User DB boxes, as the sender will open it? And the data sources of this
// machine, suggested in the data-source box.

#include "setting.h"

#include "ConnectionAttempt.h"
#include "DataSourceSuggestions.h"
#include "PasswordBox.h"
#include "UserDatabase.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QProgressDialog>
#include <QTimer>

namespace {

// Gives the reason that follows "Could not connect to …: " in the outcome box. The Connected case
// yields an empty string, but showConnectionOutcome handles a connection before it ever calls
// this. The trailing return covers a kind outside the listed cases.
QString inPlainWords(const UserDatabase::Outcome &outcome, bool passwordEmpty,
    const QString &passwordBox, int timeoutSeconds)
{
    using Kind = UserDatabase::Outcome::Kind;
    switch (outcome.kind) {
    case Kind::Connected:
        break;
    case Kind::NoSuchDataSource: {
        // The known names come with the outcome itself. For example, {"A", "B"} reads "The data
        // sources here are: A, B.", and an empty list says that none is set up.
        const QStringList &known = outcome.dataSources;
        return QStringLiteral("there is no data source of that name on this machine.\n")
            + (known.isEmpty() ? QStringLiteral("No data source is set up on this machine.")
                               : QStringLiteral("The data sources here are: %1.")
                                     .arg(known.join(QStringLiteral(", "))));
    }
    case Kind::DriverMissing:
        // A data source whose driver name was not reported gets the same advice without the quoted
        // name.
        return (outcome.driver.isEmpty()
                       ? QStringLiteral("the driver the data source names is not installed on "
                                        "this machine.\n")
                       : QStringLiteral("the driver the data source names, \"%1\", is not "
                                        "installed on this machine.\n")
                             .arg(outcome.driver))
            + QStringLiteral("Install that driver, or point the data source at one that is.");
    case Kind::LoginRefused:
        // passwordEmpty describes the password box as it was when the test started, not as it is
        // when the answer comes.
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
        // The number shown comes from the caller. It is LoginTimeoutSeconds both for a driver's
        // own timeout and for the deadline's invented outcome.
        return QStringLiteral("the database server did not answer within %1 seconds.\nCheck that "
                              "it is running, and where the data source points.")
            .arg(timeoutSeconds);
    case Kind::Failed:
        return QStringLiteral("the driver reported a problem.");
    }
    return QString();
}

} // namespace

void setting::offerDataSources()
{
    // The box is given the function that lists the data sources, not a list taken now.
    DataSourceSuggestions::install(m_text6, &UserDatabase::dataSources);
}

void setting::testConnection()
{
    // m_attempt is set only while an attempt is under way, and endConnectionAttempt clears it. A
    // second trigger in the meantime does nothing.
    if (m_attempt)
        return; // one at a time
    // The boxes are read once. The values are captured for the report, so edits made during the
    // attempt change neither the connection nor what is said about it.
    const QString dataSource = m_text6->text();
    const QString user = m_text7->text();
    const QString password = m_text8->text();
    const QString passwordBox = m_text8->accessibleName();
    if (dataSource.isEmpty()) {
        showBox(QMessageBox::Warning,
            QStringLiteral("The \"%1\" box is empty: type the name of the data source the sender "
                           "uses (Discover copies it from Zentaro.ini), then test again.")
                .arg(m_text6->accessibleName()));
        return;
    }
    // Discover found no password in Zentaro.ini and asked for it: the
    // database is not troubled with one that is known to be missing.
    const bool asked = m_text8->background() == askingForPassword();
    // An empty password without the highlight is still tried, because a data source may need none.
    if (password == passwordPlaceholder() || (password.isEmpty() && asked)) {
        showBox(QMessageBox::Warning,
            QStringLiteral("Zentaro.ini does not show the password (it holds \"+@\" in its place): "
                           "type the password in the \"%1\" box, then test again. No connection "
                           "was tried.")
                .arg(passwordBox));
        m_text8->setFocus();
        return;
    }

    m_attempt = new ConnectionAttempt(dataSource, user, password, LoginTimeoutSeconds, this);
    // The teardown runs before the outcome box. The busy cursor and the progress dialog are then
    // gone while the modal box waits, and the finished signal is disconnected so nothing else
    // arrives.
    connect(m_attempt, &ConnectionAttempt::finished, this,
        [this, dataSource, user, empty = password.isEmpty()](const UserDatabase::Outcome &outcome) {
            endConnectionAttempt();
            showConnectionOutcome(outcome, dataSource, user, empty);
        });
    // Both changes are undone only by endConnectionAttempt. It restores the override cursor once
    // for the one set here.
    m_testConnection->setEnabled(false);
    QApplication::setOverrideCursor(Qt::BusyCursor);
    // Shown only when the answer takes longer than a second.
    m_connecting = new QProgressDialog(
        QStringLiteral("Connecting to the data source \"%1\" as the user \"%2\"...")
            .arg(dataSource, user),
        QStringLiteral("Cancel"), 0, 0, this);
    m_connecting->setObjectName(QStringLiteral("connecting"));
    m_connecting->setWindowTitle(applicationName());
    m_connecting->setWindowModality(Qt::WindowModal);
    // With no progress values ever set, these keep the dialog up until endConnectionAttempt hides
    // it.
    m_connecting->setAutoReset(false);
    m_connecting->setAutoClose(false);
    m_connecting->setMinimumDuration(1000);
    // Cancel only tears down: no outcome is shown, and the attempt's thread is left to finish on
    // its own.
    connect(m_connecting, &QProgressDialog::canceled, this, &setting::endConnectionAttempt);
    // Some drivers never give up on a server that takes the connection and
    // says nothing: the answer comes on time all the same, and the attempt
    // is left behind as Cancel leaves it.
    m_deadline->disconnect(this);
    connect(
        m_deadline, &QTimer::timeout, this, [this, dataSource, user, empty = password.isEmpty()] {
            endConnectionAttempt();
            // The invented outcome has no diagnostics, so the box gives only the plain words for a
            // timeout.
            UserDatabase::Outcome noAnswer;
            noAnswer.kind = UserDatabase::Outcome::Kind::TimedOut;
            showConnectionOutcome(noAnswer, dataSource, user, empty);
        });
    m_deadline->start(ConnectionDeadlineMilliseconds);
}

void setting::endConnectionAttempt()
{
    // The finished signal, the deadline and Cancel can each call this. Only the first call tears
    // down, and later ones find m_attempt null.
    if (!m_attempt)
        return;
    // Given up or done: whatever the attempt's thread says from now on goes
    // nowhere.
    m_deadline->stop();
    m_attempt->disconnect(this);
    // This may run inside the attempt's own finished signal, so the object is deleted later rather
    // than at once.
    m_attempt->deleteLater();
    m_attempt = nullptr;
    // The dialog is disconnected before it is hidden, so nothing it sends reaches this window
    // again.
    m_connecting->disconnect(this);
    m_connecting->hide();
    m_connecting->deleteLater();
    m_connecting = nullptr;
    QApplication::restoreOverrideCursor();
    m_testConnection->setEnabled(true);
}

void setting::showConnectionOutcome(const UserDatabase::Outcome &outcome, const QString &dataSource,
    const QString &user, bool passwordEmpty)
{
    const QString values
        = QStringLiteral("the data source \"%1\" as the user \"%2\"").arg(dataSource, user);
    // A connection is reported here in full, so inPlainWords never sees this kind.
    if (outcome.kind == UserDatabase::Outcome::Kind::Connected) {
        QString text = QStringLiteral("Connected to %1, with the password in the \"%2\" box.")
                           .arg(values, m_text8->accessibleName());
        if (!outcome.product.isEmpty())
            text += QStringLiteral("\nThe database: %1.").arg(outcome.product);
        // A scope other than System or User adds no line.
        if (outcome.scope == UserDatabase::Outcome::Scope::System)
            text += QStringLiteral("\nThe data source is defined for every account on this "
                                   "machine (a system data source).");
        else if (outcome.scope == UserDatabase::Outcome::Scope::User)
            text += QStringLiteral("\nThe data source is defined for this account only (a user "
                                   "data source): the sender sees it only when Zentaro runs the "
                                   "sender under this same account.");
        text += QStringLiteral("\nThe sender opens the user database with these values once Save "
                               "Configuration has stored them.");
        showBox(QMessageBox::Information, text);
        return;
    }
    // For example: Could not connect to the data source "X" as the user "u": the database refused
    // the login, followed by its advice.
    QString text = QStringLiteral("Could not connect to %1: %2")
                       .arg(values,
                           inPlainWords(outcome, passwordEmpty, m_text8->accessibleName(),
                               LoginTimeoutSeconds));
    if (!outcome.diagnostics.isEmpty()) {
        text += QStringLiteral("\n\nWhat the driver said:");
        for (const UserDatabase::Diagnostic &d : outcome.diagnostics) {
            // Each driver message goes on its own line, trimmed. Its SQLSTATE is added in
            // parentheses only when the driver gave one.
            text += QStringLiteral("\n") + d.text.trimmed();
            if (!d.state.isEmpty())
                text += QStringLiteral(" (SQLSTATE %1)").arg(d.state);
        }
    }
    showBox(QMessageBox::Warning, text);
}
