#include "SettingPage.h"

#include "Boxes.h"
#include "FileDialog.h"
#include "PasswordBox.h"

#include <QLineEdit>

SettingPage::SettingPage(Configuration &configuration, FileDialog *fileDialog, QWidget *window)
    : QObject(window)
    , m_configuration(configuration)
    , m_fileDialog(fileDialog)
    , m_window(window)
    , m_programFolder(FileIo::programFolder())
    , m_iniFilePath(window->findChild<QLineEdit *>(QStringLiteral("IniFilePath")))
    , m_password(window->findChild<PasswordBox *>(QStringLiteral("Text8")))
    , m_database {window->findChild<QLineEdit *>(QStringLiteral("Text6")),
          window->findChild<QLineEdit *>(QStringLiteral("Text7")), m_password}
    , m_ispName(window->findChild<QLineEdit *>(QStringLiteral("Text9")))
{ }

void SettingPage::show(const Settings &settings)
{
    m_iniFilePath->setText(settings.iniFilePath);
    for (size_t i = 0; i < settings.database.size(); ++i)
        m_database[i]->setText(settings.database[i]);
    m_ispName->setText(settings.ispName);
}

Settings SettingPage::settings() const
{
    Settings settings;
    settings.iniFilePath = m_iniFilePath->text();
    for (size_t i = 0; i < settings.database.size(); ++i)
        settings.database[i] = m_database[i]->text();
    settings.ispName = m_ispName->text();
    return settings;
}

void SettingPage::browse()
{
    m_fileDialog->setFileName(m_iniFilePath->text());
    m_fileDialog->setFilter(QStringLiteral("Zentaro.ini (Zentaro.ini)"));
    // A cancel, like any failure to choose, leaves the path as it was.
    if (const std::optional<QString> chosen = m_fileDialog->showOpen();
        chosen && !chosen->isEmpty())
        m_iniFilePath->setText(*chosen);
}

void SettingPage::discover()
{
    const Configuration::Discovery found = m_configuration.discover(m_iniFilePath->text());
    for (size_t i = 0; i < found.database.size(); ++i)
        m_database[i]->setText(found.database[i]);
    Boxes::show(m_window, QMessageBox::Critical, found.errors);
    Boxes::show(m_window, QMessageBox::Warning, found.unread);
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
    if (!plan.question.isEmpty() && !Boxes::askToReplace(m_window, plan.question))
        return; // nothing stored, and the password box still asks
    const Configuration::Saved report = m_configuration.save(plan, settings());
    // Every Save Configuration ends the request for the password; a failure
    // is told in its box.
    m_password->stopAsking();
    Boxes::show(m_window, QMessageBox::Critical, report.errors);
    Boxes::show(m_window, QMessageBox::Warning, report.senderMissing);
}
