// The Setting tab's commands: finding Zentaro's INI file, taking the user
// database settings out of it, and saving the configuration.

#include "setting.h"

#include "AccountingCommand.h"
#include "FileDialog.h"
#include "INI_Files.h"
#include "PasswordBox.h"
#include "SettingsStore.h"
#include "SystemText.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

#include <optional>

namespace {

// The value as text, or nothing where it is not valid in the system's text:
// shown with replacement characters, a password would be saved wrongly.
std::optional<QString> odbcValue(const QByteArray &contents, const StoreEntry &entry)
{
    // The store keeps them under the names Zentaro.ini gives them.
    return SystemText::decode(INI_Files::valueIn(contents, entry.section, entry.key));
}

} // namespace

std::array<setting::DatabaseBox, 3> setting::databaseBoxes() const
{
    return {{{Store::DataSource, m_text6}, {Store::LoginUser, m_text7},
        {Store::LoginPassword, m_text8}}};
}

void setting::browse()
{
    m_cd1->setFileName(m_iniFilePath->text());
    m_cd1->setFilter(QStringLiteral("Zentaro.ini (Zentaro.ini)"));
    // A cancel, like any failure to choose, leaves the path as it was.
    if (const std::optional<QString> chosen = m_cd1->showOpen(); chosen && !chosen->isEmpty())
        m_iniFilePath->setText(*chosen);
}

void setting::discover()
{
    const QString path = m_iniFilePath->text();
    QStringList errors;
    write(Store::IniFilePath, path, m_iniFilePath, errors);
    const ReadResult<QByteArray> file = INI_Files::readIniFile(path);
    const QByteArray &contents = file.value;
    for (const DatabaseBox &v : databaseBoxes()) {
        const std::optional<QString> value = odbcValue(contents, v.entry);
        v.box->setText(value.value_or(QString()));
        if (!value) {
            errors.append(QStringLiteral("The value of %1 in \"%2\" is not %3 text (it may be "
                                         "in another encoding), so the \"%4\" box was left "
                                         "empty rather than show it wrongly.")
                              .arg(QLatin1String(v.entry.key), path, SystemText::name(),
                                  v.box->accessibleName()));
        }
    }
    showErrors(errors);
    if (!file.ok()) {
        // Empty boxes must never pass for empty values read from the file.
        const QString what = path.isEmpty()
            ? QStringLiteral("The \"%1\" box is empty: there is no file to read.")
                  .arg(m_iniFilePath->accessibleName())
            : QStringLiteral("Could not read \"%1\": %2.").arg(path, file.message);
        showBox(QMessageBox::Warning,
            what
                + QStringLiteral("\nThe User DB boxes were emptied: they hold nothing read from "
                                 "Zentaro.ini."));
        return;
    }

    if (m_text8->text() == passwordPlaceholder()) {
        m_text8->clear();
        askForPassword(true);
        showBox(QMessageBox::Critical, QStringLiteral("Enter Login Password !"));
        m_text8->setFocus();
    }
}

namespace {

// A command line read from Zentaro.ini, for the operator to read: bytes that
// are not valid text are shown as \xNN, never as replacement characters.
QString shownCommand(const QByteArray &line)
{
    if (const std::optional<QString> text = SystemText::decode(line))
        return *text;
    QString shown;
    for (const char c : line) {
        const auto byte = uchar(c);
        if (byte >= 0x20 && byte < 0x7F)
            shown += QLatin1Char(c);
        else
            shown += QStringLiteral("\\x%1").arg(byte, 2, 16, QLatin1Char('0'));
    }
    return shown;
}

} // namespace

void setting::saveConfiguration()
{
    const QString notChanged = QStringLiteral("Zentaro.ini was not changed");
    QString notWritten; // why the command line cannot be written, told after the store's lines
    const FilePath iniFile = m_iniFilePath->text();
    const AccountingCommand command
        = AccountingCommand::forFolder(m_programFolder, QDir::separator());
    std::optional<QByteArray> line; // the command line in the file's text, when it can be written
    if (iniFile.isEmpty()) {
        notWritten = QStringLiteral("%1: the \"%2\" box is empty.")
                         .arg(notChanged, m_iniFilePath->accessibleName());
    } else if (!command.message.isEmpty()) {
        notWritten = QStringLiteral("%1. %2").arg(notChanged, command.message);
    } else if (line = SystemText::encode(command.line); !line) {
        notWritten = QStringLiteral("%1. The program's folder \"%2\" has characters that %3 "
                                    "cannot hold, in which Zentaro.ini is written.")
                         .arg(notChanged, m_programFolder.display(), SystemText::name());
    }
    // Zentaro runs one command for every accounting event: another program's
    // is replaced only when the operator says so, before anything is stored.
    // A file that cannot be read asks nothing; its write says why.
    QByteArray runsNow;
    if (line) {
        runsNow
            = INI_Files::ReadIniValue(iniFile, AccountingCommand::Section, AccountingCommand::Key);
        const std::optional<QString> text = SystemText::decode(runsNow);
        const bool senders = text && AccountingCommand::isSenders(*text);
        if (!runsNow.isEmpty() && !senders
            && !confirmReplacing(shownCommand(runsNow), command.line))
            return;
    }

    QStringList errors;
    QStringList saved;
    for (const DatabaseBox &v : databaseBoxes()) {
        if (write(v.entry, v.box->text(), v.box, errors))
            saved.append(operatorName(v.box));
    }
    if (write(Store::IspName, m_text9->text(), m_text9, errors))
        saved.append(operatorName(m_text9));

    QString sender; // the program Zentaro now runs, once the line is written
    if (!notWritten.isEmpty())
        errors.append(notWritten);
    if (line) {
        // Only over what Zentaro ran when the operator was asked (or not).
        const WriteResult written = INI_Files::ReplaceIniValue(
            iniFile, AccountingCommand::Section, AccountingCommand::Key, *line, runsNow);
        if (!written.ok())
            errors.append(QStringLiteral("%1. %2").arg(notChanged, written.message));
        else
            sender = command.sender;
    }

    // Every Save Configuration ends the highlight that asked for the password;
    // a failure is told in its box.
    askForPassword(false);
    if (!errors.isEmpty()) {
        if (saved.isEmpty())
            errors.append(QStringLiteral("None of the settings was saved."));
        else if (saved.size() == 1)
            errors.append(QStringLiteral("%1 was saved.").arg(saved.first()));
        else
            errors.append(
                QStringLiteral("%1 and %2 were saved.")
                    .arg(saved.mid(0, saved.size() - 1).join(QStringLiteral(", ")), saved.last()));
        // Whatever else failed, the operator learns what Zentaro will do now.
        if (!sender.isEmpty())
            errors.append(QStringLiteral("Zentaro.ini was changed: Zentaro now runs \"%1\".")
                              .arg(command.line));
        showErrors(errors);
    }
    if (!sender.isEmpty())
        warnWhenSenderIsMissing(sender);
}

bool setting::confirmReplacing(const QString &runsNow, const QString &replacement)
{
    QMessageBox box(QMessageBox::Question, applicationName(),
        QStringLiteral("Zentaro now runs this command for every accounting event:\n%1\n\nSave "
                       "Configuration would replace it with the sender's:\n%2\n\nZentaro runs "
                       "only one such command, so the one it runs now would no longer run. "
                       "Replace it?")
            .arg(runsNow, replacement),
        QMessageBox::NoButton, this);
    prepareBox(box);
    QPushButton *replace = box.addButton(QStringLiteral("&Replace"), QMessageBox::AcceptRole);
    QPushButton *cancel = box.addButton(QMessageBox::Cancel);
    // Return or Escape without a choice keeps the command Zentaro runs now.
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == replace;
}

void setting::askForPassword(bool ask)
{
    m_text8->setBackground(ask ? askingForPassword() : QColor(255, 255, 255));
    // Those who do not see the colour are told until Save Configuration.
    m_text8->setAccessibleDescription(ask
            ? QStringLiteral("Zentaro.ini does not show the password: type it here, then Save "
                             "Configuration.")
            : QString());
}

void setting::warnWhenSenderIsMissing(const QString &sender)
{
    // Zentaro runs the line it was given for every accounting event; a sender
    // that is not there fails each time, far from this window.
    const QFileInfo file(sender);
    QString problem;
    if (!file.exists())
        problem = QStringLiteral("there is no such file");
    else if (!file.isFile())
        problem = QStringLiteral("that is not a file");
    else if (!file.isExecutable())
        problem = QStringLiteral("that file may not be run as a program");
    if (problem.isEmpty())
        return;
    showBox(QMessageBox::Warning,
        QStringLiteral("The configuration was saved, but Zentaro will not find the sender: it "
                       "will run \"%1\" for every accounting event, and %2.\nPut the sender, %3, "
                       "there, in the folder that holds Welcora.")
            .arg(sender, problem, file.fileName()));
}
