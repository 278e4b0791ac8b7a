/*
 * Runs the Message page's three actions on the template box. test shows the template in a preview.
 * reload and save go through Configuration and show each list it returns in message boxes. save
 * also passes the box's unfilled placeholders and the text of the ini path box.
 */
#include "MessagePage.h"

#include "Boxes.h"
#include "Configuration.h"
#include "MessagePreview.h"
#include "TemplateBox.h"

#include <QLineEdit>

MessagePage::MessagePage(
    Configuration &configuration, TemplateBox *message, QLineEdit *iniFilePath, QWidget *window)
    : QObject(window)
    , m_configuration(configuration)
    , m_message(message)
    , m_iniFilePath(iniFilePath)
    , m_window(window)
{ }

void MessagePage::show(const QString &message)
{
    m_message->setTemplate(message);
}

void MessagePage::test()
{
    // Shown as it stands: the sender fills the placeholders, not this program.
    showMessagePreview(m_message->templateText(), m_message->shownText(), m_window);
}

void MessagePage::reload()
{
    const Configuration::Reloaded reloaded = m_configuration.reloadMessage();
    show(reloaded.message);
    // The reloaded text is put in the box before any problems from reading it are shown.
    Boxes::show(m_window, QMessageBox::Critical, reloaded.problems);
}

void MessagePage::save()
{
    const Configuration::MessageSaved report = m_configuration.saveMessage(
        m_message->templateText(), m_message->unfilledPlaceholders(), m_iniFilePath->text());
    // Errors, then the sender's report, then warnings, each through Boxes::show in that order.
    Boxes::show(m_window, QMessageBox::Critical, report.errors);
    Boxes::show(m_window, report.sender);
    Boxes::show(m_window, QMessageBox::Warning, report.warnings);
}
