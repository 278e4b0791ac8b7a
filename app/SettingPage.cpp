/*
 * Binds the Setting page's boxes to Configuration. The boxes are looked up by the names
 * WindowLayout's table gives them. show and settings copy a Settings value into and out of those
 * boxes. browse chooses the ini path. discover fills the database boxes from that ini and reports
 * what it found. saveConfiguration asks before replacing anything, stores what the boxes hold, and
 * ends any request for the password.
 */
#include "SettingPage.h"

#include "Boxes.h"
#include "FileDialog.h"
#include "PasswordBox.h"

#include "WindowLayout.h"

#include <QLineEdit>

namespace {

template<typename Box>
Box *boxHolding(QWidget *window, WindowLayout::Holds value)
{
    // findChild searches every descendant of the window for a child of type Box named as the
    // layout's row for this value, and yields null if there is none.
    return window->findChild<Box *>(WindowLayout::boxHolding(value));
}

} // namespace

// The boxes are found once, here, so the window's children must already exist and carry their
// names when the page is built.
SettingPage::SettingPage(Configuration &configuration, FileDialog *fileDialog, QWidget *window)
    : QObject(window)
    , m_configuration(configuration)
    , m_fileDialog(fileDialog)
    , m_window(window)
    , m_programFolder(FileIo::programFolder())
    , m_iniFilePath(boxHolding<QLineEdit>(window, WindowLayout::Holds::IniFilePath))
    , m_dataSource(boxHolding<QLineEdit>(window, WindowLayout::Holds::DataSource))
    , m_user(boxHolding<QLineEdit>(window, WindowLayout::Holds::LoginUser))
    , m_password(boxHolding<PasswordBox>(window, WindowLayout::Holds::LoginPassword))
    , m_ispName(boxHolding<QLineEdit>(window, WindowLayout::Holds::IspName))
{ }

void SettingPage::show(const Settings &settings)
{
    m_iniFilePath->setText(settings.iniFilePath);
    // The same three boxes that discover later overwrites.
    showDatabase(settings.database);
    m_ispName->setText(settings.ispName);
}

Settings SettingPage::settings() const
{
    Settings settings;
    settings.iniFilePath = m_iniFilePath->text();
    // Filled in the order data source, user, password, matching the boxes showDatabase fills.
    settings.database = {m_dataSource->text(), m_user->text(), m_password->text()};
    settings.ispName = m_ispName->text();
    return settings;
}

void SettingPage::showDatabase(const DatabaseLogin &database)
{
    m_dataSource->setText(database.dataSource);
    m_user->setText(database.user);
    m_password->setText(database.password);
}

void SettingPage::browse()
{
    // The dialog opens at the path in the box, showing only files named Zentaro.ini.
    m_fileDialog->setFileName(m_iniFilePath->text());
    m_fileDialog->setFilter(QStringLiteral("Zentaro.ini (Zentaro.ini)"));
    // A cancel, like any failure to choose, leaves the path as it was.
    if (const std::optional<QString> chosen = m_fileDialog->showOpen();
        chosen && !chosen->isEmpty())
        m_iniFilePath->setText(*chosen);
}

void SettingPage::discover()
{
    // The database boxes are overwritten before any message appears, even when errors come back
    // with the result.
    const Configuration::Discovery found = m_configuration.discover(m_iniFilePath->text());
    showDatabase(found.database);
    Boxes::show(m_window, QMessageBox::Critical, found.errors);
    Boxes::show(m_window, found.sender);
    Boxes::show(m_window, QMessageBox::Warning, found.unread);
    // A request for the password puts the box into asking mode with the hint, shows the request,
    // then gives the box the keyboard so the operator can type at once.
    if (!found.passwordRequest.isEmpty()) {
        m_password->askForPassword(found.passwordHint);
        Boxes::show(m_window, QMessageBox::Critical, found.passwordRequest);
        m_password->setFocus();
    }
}

void SettingPage::saveConfiguration()
{
    const Configuration::Plan plan
        = m_configuration.planSave(m_iniFilePath->text(), m_programFolder);
    // An empty question means nothing needs replacing; otherwise, declining returns before
    // anything is saved.
    if (!plan.question.isEmpty() && !Boxes::askToReplace(m_window, plan.question))
        return; // nothing stored, and the password box still asks
    // settings() reads the boxes now, so edits made after Discover are the ones stored.
    const Configuration::Saved report = m_configuration.save(plan, settings());
    // Every Save Configuration ends the request for the password; a failure
    // is told in its box.
    m_password->stopAsking();
    Boxes::show(m_window, QMessageBox::Critical, report.errors);
    Boxes::show(m_window, report.sender);
    Boxes::show(m_window, QMessageBox::Warning, report.senderMissing);
}
