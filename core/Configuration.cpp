/*
 * Turns the window's commands into reads and writes of the settings store and of the ini file that
 * holds the sender's command line, and words every outcome as sentences for the operator. Each
 * value is stored through write(), which writes this account's store and, when senderFor() finds
 * the sender runs as another account, that account's store too, gathering every failure into one
 * error list. Save Configuration takes two calls: planSave() reads the file and builds any
 * question, and save() then stores the values and writes the line over what planSave() read.
 * Between calls the class itself changes only m_told, the accounts already told their values were
 * stored.
 */
#include "Configuration.h"

#include "INI_Files.h"
#include "SettingsStore.h"
#include "SystemText.h"
#include "ZentaroEntries.h"

#include <QDir>
#include <QFileInfo>

namespace {

// As the operator knows a box in a sentence: its label without the colon.
QString operatorName(const QString &boxName)
{
    // Works on a copy, since remove() changes the string it is called on. Every colon goes, not
    // only a trailing one: "User:" becomes "User".
    return QString(boxName).remove(QLatin1Char(':'));
}

QString lines(const QStringList &lines)
{
    // One sentence per entry becomes the text of one box; an empty list gives "", which means no
    // box.
    return lines.join(QLatin1Char('\n'));
}

// Zentaro runs the line it was given for every accounting event: a sender
// that is not there fails each time, far from this window.
QString senderMissing(const QString &sender)
{
    const QFileInfo file(sender);
    QString problem;
    // The tests run in order, so the first failure names the problem: a missing path, then
    // something that is not a file, then a file without execute permission. When all three pass,
    // "" tells save() there is nothing to show.
    if (!file.exists())
        problem = QStringLiteral("there is no such file");
    else if (!file.isFile())
        problem = QStringLiteral("that is not a file");
    else if (!file.isExecutable())
        problem = QStringLiteral("that file may not be run as a program");
    if (problem.isEmpty())
        return {};
    // %1 is the full path the sender must have, and %3 its bare file name, so the operator learns
    // both what to put and where.
    return QStringLiteral("The configuration was saved, but Zentaro will not find the sender: it "
                          "will run \"%1\" for every accounting event, and %2.\nPut the sender, "
                          "%3, there, in the folder that holds Welcora.")
        .arg(sender, problem, file.fileName());
}

QString savedValues(const QStringList &saved)
{
    // Words the list as one sentence: {"A"} gives "A was saved.", and {"A", "B", "C"} gives "A, B"
    // from mid() and "C" from last(), so "A, B and C were saved."
    if (saved.isEmpty())
        return QStringLiteral("None of the settings was saved.");
    if (saved.size() == 1)
        return QStringLiteral("%1 was saved.").arg(saved.first());
    return QStringLiteral("%1 and %2 were saved.")
        .arg(saved.mid(0, saved.size() - 1).join(QStringLiteral(", ")), saved.last());
}

} // namespace

// The store is held by reference and must outlive this object. A default lookup makes senderFor()
// return an empty SendersStore, so only this account's store is ever written.
Configuration::Configuration(SettingsStore &store, const BoxNames &names, SenderLookup lookup)
    : m_store(store)
    , m_names(names)
    , m_lookup(std::move(lookup))
{ }

SendersStore Configuration::senderFor(const QString &iniFilePath) const
{
    // The empty function is tested first, since calling an empty std::function throws.
    return m_lookup ? m_lookup(iniFilePath) : SendersStore();
}

SenderNotice Configuration::noticeFor(const SendersStore &sender, bool allStored)
{
    SenderNotice notice;
    // An empty notice means nothing to tell: the sender reads this account's store.
    if (!sender.other())
        return notice;
    // With no writable store for the other account, this warning comes on every save, whatever
    // allStored says, followed by whyNot.
    if (!sender.store) {
        notice.notStored
            = QStringLiteral("Zentaro runs as %1, and the sender reads that account's settings, "
                             "not yours: the values were stored in your settings only, and the "
                             "sender will not find them.\n%2")
                  .arg(sender.zentaro, sender.whyNot);
        return notice;
    }
    // Told once a session; a failure is told with the errors, every time.
    if (allStored && !m_told.contains(sender.zentaro)) {
        // Only a save with no error at all tells, and marks, the account. A save with an error
        // leaves it unmarked, so the next clean save still tells it.
        m_told.insert(sender.zentaro);
        notice.stored = QStringLiteral("Zentaro runs as %1, and the sender reads that account's "
                                       "settings: they were stored for it too.")
                            .arg(sender.zentaro);
    }
    return notice;
}

QString Configuration::differencesFromSender(const SendersStore &sender) const
{
    // Nothing is compared unless there is another account with a store to read; otherwise "" is
    // returned.
    if (!sender.other() || !sender.store)
        return {};
    // Named, never shown: one of them is the password.
    struct Compared
    {
        StoreEntry entry;
        QString boxName;
    };
    const QList<Compared> compared {{Store::Message, m_names.message},
        {Store::IniFilePath, m_names.iniFilePath}, {Store::DataSource, m_names.database.dataSource},
        {Store::LoginUser, m_names.database.user},
        {Store::LoginPassword, m_names.database.password}, {Store::IspName, m_names.ispName}};
    QStringList differing;
    for (const Compared &c : compared) {
        // Each entry is read from both stores and compared as text, so only the box names of
        // differing entries are gathered.
        if (m_store.ReadSetting(c.entry) != sender.store->ReadSetting(c.entry))
            differing.append(operatorName(c.boxName));
    }
    if (differing.isEmpty())
        return {};
    return QStringLiteral("Zentaro runs as %1, and the sender reads that account's settings, "
                          "which hold other values than yours for: %2.\nSave them (Save on the "
                          "Message tab, Save Configuration) to store what is shown for it too.")
        .arg(sender.zentaro, differing.join(QStringLiteral(", ")));
}

QString Configuration::read(
    const StoreEntry &entry, const QString &boxName, QStringList &problems) const
{
    // A failed read still returns read.value, which the caller shows. The failure is known only
    // through the sentence added to problems.
    const ReadResult<QString> read = m_store.read(entry);
    if (!read.ok())
        problems.append(
            QStringLiteral("%1 was not loaded. %2").arg(operatorName(boxName), read.message));
    return read.value;
}

bool Configuration::write(const StoreEntry &entry, const QString &value, const QString &boxName,
    const SendersStore &sender, QStringList &errors)
{
    // This account's store is written first and alone decides the result. The sender's copy is
    // tried even when that write failed, and its own failure only adds an error, so a value can
    // end up in one store and not the other.
    const WriteResult result = m_store.WriteSetting(entry, value);
    if (!result.ok())
        errors.append(
            QStringLiteral("%1 was not saved. %2").arg(operatorName(boxName), result.message));
    if (sender.store) {
        // The two stores never disagree without a word.
        const WriteResult forSender = sender.store->WriteSetting(entry, value);
        if (!forSender.ok())
            errors.append(QStringLiteral("%1 was not saved for the sender, which reads the "
                                         "settings of %2. %3")
                              .arg(operatorName(boxName), sender.zentaro, forSender.message));
    }
    return result.ok();
}

Configuration::Loaded Configuration::load() const
{
    Loaded loaded;
    QStringList problems;
    // An empty stored message leaves message unset, so the window keeps its default template
    // instead of showing an empty one.
    if (QString stored = read(Store::Message, m_names.message, problems); !stored.isEmpty())
        loaded.message = stored;
    Settings &settings = loaded.settings;
    settings.iniFilePath = read(Store::IniFilePath, m_names.iniFilePath, problems);
    // The member pointer entry.role picks both the field of settings.database and the matching box
    // name, so one table drives the loop.
    for (const ZentaroIni::Copied &entry : ZentaroIni::Database)
        settings.database.*entry.role = read(entry.to, m_names.database.*entry.role, problems);
    settings.ispName = read(Store::IspName, m_names.ispName, problems);
    // The closing sentence is added only when at least one read failed, so a clean load gives ""
    // for problems.
    if (!problems.isEmpty())
        problems.append(QStringLiteral(
            "Those boxes show what they would on a first start; the stored values are unchanged "
            "until you save."));
    loaded.problems = lines(problems);
    return loaded;
}

Configuration::Reloaded Configuration::reloadMessage() const
{
    QStringList problems;
    Reloaded reloaded;
    // Unlike load(), an empty stored template is returned as "" rather than left out.
    reloaded.message = read(Store::Message, m_names.message, problems);
    reloaded.problems = lines(problems);
    return reloaded;
}

Configuration::MessageSaved Configuration::saveMessage(
    const QString &text, const QStringList &unfilled, const QString &iniFilePath)
{
    MessageSaved report;
    QStringList errors;
    // The sender's store is looked up from the path now in the box, not from the stored path.
    const SendersStore sender = senderFor(iniFilePath);
    const bool saved = write(Store::Message, text, m_names.message, sender, errors);
    // The sender's store is mentioned only when both writes succeeded; see noticeFor().
    report.sender = noticeFor(sender, errors.isEmpty());
    report.errors = lines(errors);
    // Saved as it stands all the same: the operator may mean it.
    QStringList warnings;
    // With unfilled {"A", "B"} the sentence reads "does not fill in A, B: every customer would get
    // them".
    if (!unfilled.isEmpty())
        warnings.append(
            QStringLiteral("The sender does not fill in %1: every customer would get %2 as it "
                           "stands in the welcome message.")
                .arg(unfilled.join(QStringLiteral(", ")),
                    unfilled.size() == 1 ? QStringLiteral("it") : QStringLiteral("them")));
    // The sender reads the message as the system's 8-bit text.
    const QStringList unheld = saved ? SystemText::unheldCharacters(text, 3) : QStringList();
    if (!unheld.isEmpty())
        warnings.append(
            QStringLiteral("The sender reads the message in %1, which cannot hold some of its "
                           "characters (the first: \"%2\"): every customer would get \"?\" for "
                           "each of them.")
                .arg(SystemText::name(), unheld.join(QStringLiteral("\", \""))));
    report.warnings = lines(warnings);
    return report;
}

Configuration::Discovery Configuration::discover(const QString &iniFilePath)
{
    Discovery found;
    QStringList errors;
    const SendersStore sender = senderFor(iniFilePath);
    // The path is stored before the file is read, so it is kept even when the file cannot be read.
    // Its errors go into the same list as the decoding errors.
    write(Store::IniFilePath, iniFilePath, m_names.iniFilePath, sender, errors);
    found.sender = noticeFor(sender, errors.isEmpty());
    // A failed read is dealt with only after the loop. The loop runs all the same over whatever
    // file.value holds.
    const ReadResult<QByteArray> file = INI_Files::readIniFile(iniFilePath);
    for (const ZentaroIni::Copied &copied : ZentaroIni::Database) {
        const ZentaroEntry entry = copied.from;
        // Shown with replacement characters, or with '?' where the system's
        // text has no such character, a password would be saved wrongly.
        const std::optional<QByteArray> text
            = INI_Files::heldValueIn(file.value, entry.section, entry.key).text();
        // An absent text is worded as characters the system text cannot hold, and a failed decode
        // as text in another encoding. Either way the box is emptied and a sentence names the key
        // and the box.
        const std::optional<QString> value = text ? SystemText::decode(*text) : std::nullopt;
        found.database.*copied.role = value.value_or(QString());
        if (!value) {
            errors.append(
                QStringLiteral("The value of %1 in \"%2\" %3, so the \"%4\" box was left "
                               "empty rather than show it wrongly.")
                    .arg(QLatin1String(entry.key), iniFilePath,
                        text ? QStringLiteral("is not %1 text (it may be in another encoding)")
                                   .arg(SystemText::name())
                             : QStringLiteral("holds characters that %1 cannot hold")
                                   .arg(SystemText::name()),
                        m_names.database.*copied.role));
        }
    }
    found.errors = lines(errors);
    // A failed read is reported in unread, apart from errors, and returns before the password
    // check. So a file that was not read never prompts for the password.
    if (!file.ok()) {
        // Empty boxes must never pass for empty values read from the file.
        found.unread = (iniFilePath.isEmpty()
                               ? QStringLiteral("The \"%1\" box is empty: there is no file to "
                                                "read.")
                                     .arg(m_names.iniFilePath)
                               : file.message)
            + QStringLiteral("\nThe User DB boxes were emptied: they hold nothing read from "
                             "Zentaro.ini.");
        return found;
    }
    QString &password = found.database.password;
    // A password equal to HiddenPassword means the file does not show it: the box is cleared and
    // the operator is asked to type it.
    if (password == QLatin1String(ZentaroIni::HiddenPassword)) {
        password.clear();
        found.passwordRequest = QStringLiteral("Enter Login Password !");
        found.passwordHint = QStringLiteral("Zentaro.ini does not show the password: type it "
                                            "here, then Save Configuration.");
    }
    return found;
}

Configuration::Plan Configuration::planSave(
    const QString &iniFilePath, const FilePath &programFolder) const
{
    const QString notChanged = QStringLiteral("Zentaro.ini was not changed");
    Plan plan;
    plan.iniFile = iniFilePath;
    // The command is built before the checks so that its refusal can be reported.
    plan.command = AccountingCommand::forFolder(programFolder, QDir::separator());
    // The three reasons are tried in order and the first one found wins. Only the last branch sets
    // line, so line is present exactly when notWritten is empty.
    if (iniFilePath.isEmpty()) {
        plan.notWritten
            = QStringLiteral("%1: the \"%2\" box is empty.").arg(notChanged, m_names.iniFilePath);
    } else if (!plan.command.refusal.isEmpty()) {
        plan.notWritten = QStringLiteral("%1. %2").arg(notChanged, plan.command.refusal);
    } else if (plan.line = SystemText::encode(plan.command.line); !plan.line) {
        plan.notWritten = QStringLiteral("%1. The program's folder \"%2\" has characters that %3 "
                                         "cannot hold, in which Zentaro.ini is written.")
                              .arg(notChanged, programFolder.display(), SystemText::name());
    }
    // Without a line nothing is read, runsNow stays empty and no question is asked.
    if (!plan.line)
        return plan;
    // Zentaro runs one command for every accounting event: another program's
    // is replaced only when the operator says so, before anything is stored.
    // A file that cannot be read asks nothing; its write says why.
    // The line as the file holds it: one the system's text cannot hold is
    // still another program's command.
    const ZentaroEntry script = ZentaroIni::AccountingScript;
    // runsNow keeps the line as the file's own bytes, so save() compares against exactly what was
    // read, even text the system cannot decode.
    plan.runsNow = INI_Files::heldValueIn(
        INI_Files::readIniFile(plan.iniFile).value, script.section, script.key);
    const std::optional<QString> text = plan.runsNow.characters();
    // No question is asked when the line is empty or already runs the sender. A value that cannot
    // be decoded to characters counts as another program's, and the operator is asked.
    if (plan.runsNow.isEmpty() || (text && AccountingCommand::isSenders(*text)))
        return plan;
    plan.question
        = QStringLiteral("Zentaro now runs this command for every accounting event:\n%1\n\nSave "
                         "Configuration would replace it with the sender's:\n%2\n\nZentaro runs "
                         "only one such command, so the one it runs now would no longer run. "
                         "Replace it?")
              .arg(plan.runsNow.shown(), plan.command.line);
    return plan;
}

Configuration::Saved Configuration::save(const Plan &plan, const Settings &settings)
{
    QStringList errors;
    QStringList saved;
    // Values follow the file the plan was made for, not the box as it is now.
    const SendersStore sender = senderFor(plan.iniFile.display());
    for (const ZentaroIni::Copied &entry : ZentaroIni::Database) {
        const QString &box = m_names.database.*entry.role;
        // Only this account's store decides whether a box counts as saved. A failure for the
        // sender alone adds an error, but the box still counts as saved.
        if (write(entry.to, settings.database.*entry.role, box, sender, errors))
            saved.append(operatorName(box));
    }
    if (write(Store::IspName, settings.ispName, m_names.ispName, sender, errors))
        saved.append(operatorName(m_names.ispName));
    // The notice is judged before the plan's and the ini file's errors are added, so a failed line
    // write does not hold back the stored notice.
    const SenderNotice notice = noticeFor(sender, errors.isEmpty());

    bool written = false;
    // For a plan from planSave(), notWritten and line are never both set, so exactly one of these
    // two reports on the line.
    if (!plan.notWritten.isEmpty())
        errors.append(plan.notWritten);
    if (plan.line) {
        // Only over what Zentaro ran when the operator was asked (or not).
        const ZentaroEntry script = ZentaroIni::AccountingScript;
        const WriteResult result = INI_Files::ReplaceIniValue(
            plan.iniFile, script.section, script.key, *plan.line, plan.runsNow);
        written = result.ok();
        if (!written)
            errors.append(QStringLiteral("Zentaro.ini was not changed. %1").arg(result.message));
    }

    Saved report;
    report.sender = notice;
    // On full success errors stays "" and no box is shown. savedValues() is worded only when
    // something failed, for example "None of the settings was saved." when every write did.
    if (!errors.isEmpty()) {
        errors.append(savedValues(saved));
        // Whatever else failed, the operator learns what Zentaro will do now.
        if (written)
            errors.append(QStringLiteral("Zentaro.ini was changed: Zentaro now runs \"%1\".")
                              .arg(plan.command.line));
        report.errors = lines(errors);
    }
    // Checked only once the line was written, since only then will the sender be run from that
    // path.
    if (written)
        report.senderMissing = senderMissing(plan.command.sender);
    return report;
}
