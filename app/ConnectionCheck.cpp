#include "ConnectionCheck.h"

#include "Boxes.h"
#include "ConnectionAttempt.h"
#include "ConnectionReport.h"
#include "DataSourceSuggestions.h"
#include "PasswordBox.h"
#include "SenderProgram.h"
#include "SenderStores.h"
#include "SettingPage.h"
#include "UserDatabase.h"

#include <QAction>
#include <QApplication>
#include <QProgressDialog>
#include <QTimer>

ConnectionCheck::ConnectionCheck(
    SettingPage &page, SenderStores &senders, QAction *testConnection, QWidget *window)
    : QObject(window)
    , m_page(page)
    , m_senders(senders)
    , m_testConnection(testConnection)
    , m_window(window)
    , m_deadline(new QTimer(this))
{
    m_deadline->setSingleShot(true);
    m_deadline->setTimerType(Qt::PreciseTimer); // never before the promised time
}

ConnectionCheck::~ConnectionCheck()
{
    // An attempt still under way is given up with the window.
    if (m_attempt)
        QApplication::restoreOverrideCursor();
}

void ConnectionCheck::offerDataSources()
{
    DataSourceSuggestions::install(m_page.dataSourceBox(), &UserDatabase::dataSources);
}

void ConnectionCheck::run()
{
    if (m_attempt)
        return; // one at a time
    const Settings settings = m_page.settings();
    const QString &dataSource = settings.database.dataSource;
    const QString &user = settings.database.user;
    const QString &password = settings.database.password;
    PasswordBox *passwordBox = m_page.passwordBox();
    const QString passwordName = passwordBox->accessibleName();
    const ConnectionReport::NotTried notTried = ConnectionReport::whyNotTried(dataSource, password,
        passwordBox->isAsking(), m_page.dataSourceBox()->accessibleName(), passwordName);
    if (!notTried.text.isEmpty()) {
        Boxes::show(m_window, QMessageBox::Warning, notTried.text);
        if (notTried.passwordWanted)
            passwordBox->setFocus();
        return;
    }

    const bool empty = password.isEmpty();
    m_attempt = new ConnectionAttempt(
        dataSource, user, password, ConnectionReport::LoginTimeoutSeconds, this);
    connect(m_attempt, &ConnectionAttempt::finished, this,
        [this, dataSource, user, empty](const UserDatabase::Outcome &outcome) {
            end();
            show(outcome, dataSource, user, empty);
        });
    m_testConnection->setEnabled(false);
    QApplication::setOverrideCursor(Qt::BusyCursor);
    // Shown only when the answer takes longer than a second.
    m_connecting = new QProgressDialog(
        ConnectionReport::waiting(dataSource, user), QStringLiteral("Cancel"), 0, 0, m_window);
    m_connecting->setObjectName(QStringLiteral("connecting"));
    m_connecting->setWindowTitle(Boxes::title());
    m_connecting->setWindowModality(Qt::WindowModal);
    m_connecting->setAutoReset(false);
    m_connecting->setAutoClose(false);
    m_connecting->setMinimumDuration(1000);
    connect(m_connecting, &QProgressDialog::canceled, this, &ConnectionCheck::end);
    // Some drivers never give up on a server that takes the connection and
    // says nothing: the answer comes on time all the same, and the attempt
    // is left behind as Cancel leaves it.
    m_deadline->disconnect(this);
    connect(m_deadline, &QTimer::timeout, this, [this, dataSource, user, empty] {
        end();
        UserDatabase::Outcome noAnswer;
        noAnswer.kind = UserDatabase::Outcome::Kind::TimedOut;
        show(noAnswer, dataSource, user, empty);
    });
    m_deadline->start(ConnectionReport::DeadlineMilliseconds);
}

void ConnectionCheck::end()
{
    if (!m_attempt)
        return;
    // Given up or done: whatever the attempt's thread says from now on goes
    // nowhere.
    m_deadline->stop();
    m_attempt->disconnect(this);
    m_attempt->deleteLater();
    m_attempt = nullptr;
    m_connecting->disconnect(this);
    m_connecting->hide();
    m_connecting->deleteLater();
    m_connecting = nullptr;
    QApplication::restoreOverrideCursor();
    m_testConnection->setEnabled(true);
}

void ConnectionCheck::show(const UserDatabase::Outcome &outcome, const QString &dataSource,
    const QString &user, bool passwordEmpty)
{
    // What the sender sees: its account's data sources, and a 32-bit
    // sender's own.
    const Settings settings = m_page.settings();
    ConnectionReport::SenderSide sender;
    sender.zentaro = m_senders.forIni(settings.iniFilePath).zentaro;
    const FilePath program
        = m_page.programFolder().inside(FileIo::programFileName(QStringLiteral("kovrapost")));
    if (SenderProgram::kindOf(program) == SenderProgram::Kind::Windows32) {
        sender.thirtyTwoBitSender = program.display();
        sender.definedFor32Bit = UserDatabase::definedFor32BitPrograms(dataSource).value_or(false);
    }
    const ConnectionReport::Report report = ConnectionReport::of(
        outcome, dataSource, user, passwordEmpty, m_page.passwordBox()->accessibleName(), sender);
    Boxes::show(
        m_window, report.connected ? QMessageBox::Information : QMessageBox::Warning, report.text);
}
