#pragma once

#include "AccountingCommand.h"
#include "FileIo.h"
#include "IniText.h"
#include "StoreEntries.h"
#include "ZentaroEntries.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

#include <optional>

class SettingsStore;

// What the operator names the window's boxes by: the labels beside them
// (with their colons), or the box's own name. Sentences quote them.
struct BoxNames
{
    QString message;
    QString iniFilePath;
    DatabaseLogin database;
    QString ispName;
};

// What the Setting page's boxes hold.
struct Settings
{
    QString iniFilePath;
    DatabaseLogin database;
    QString ispName;
};

// The sender's own settings, where Zentaro runs the sender as another
// account than this program's (SenderAccount): what every save stores for
// that account too.
struct SendersStore
{
    // Zentaro as found, for a sentence ("the service "ZentaroSvc" under
    // NetworkService"); "" where the sender's account is this program's, or
    // unknown: then only this account's store is written, as ever.
    QString zentaro;
    // That account's store; none where it cannot be written (whyNot says
    // why, and what to do, in sentences).
    SettingsStore *store = nullptr;
    QString whyNot;
    bool other() const { return !zentaro.isEmpty(); }
};
// The sender's store for the Zentaro.ini at a path.
using SenderLookup = std::function<SendersStore(const QString &iniFilePath)>;

// What the operator is told of the sender's store after a save: that the
// values were stored for that account too (an Information box, once for
// each account in a session), or that they could not be (a Warning).
struct SenderNotice
{
    QString stored;
    QString notStored;
};

// The program's decisions, without a window: what the commands of the
// window read and store, and every sentence they answer the operator with.
// A report's texts are each one box the window shows, "" for none.
class Configuration
{
public:
    // lookup: the sender's store for a Zentaro.ini; none: the sender reads
    // this account's store.
    Configuration(SettingsStore &store, const BoxNames &names, SenderLookup lookup = {});

    // At start, once the sender's account is known: which of the values the
    // sender reads differ from those this account's store holds (never a
    // value itself); "" where none does, or the sender reads this store.
    QString differencesFromSender(const SendersStore &sender) const;

    // What a start shows: the stored values, or what a first start would
    // where a stored one cannot be used (problems says which, and why).
    struct Loaded
    {
        std::optional<QString> message; // none stored: the window's default stays
        Settings settings;
        QString problems;
    };
    Loaded load() const;

    // Reload Message: the stored template ("" when none), and why not.
    struct Reloaded
    {
        QString message;
        QString problems;
    };
    Reloaded reloadMessage() const;

    // Save Message: stores the template as it stands; unfilled: the
    // placeholders in it that the sender does not fill in.
    struct MessageSaved
    {
        QString errors;
        QString warnings;
        SenderNotice sender;
    };
    // The path of Zentaro.ini in its box: whose settings the sender reads.
    MessageSaved saveMessage(
        const QString &text, const QStringList &unfilled, const QString &iniFilePath);

    // Discover: stores the path, and reads the user database's settings out
    // of the Zentaro.ini it names.
    struct Discovery
    {
        // The User DB boxes' new contents: empty where nothing usable was read.
        DatabaseLogin database;
        QString errors; // what was stored or read wrongly
        QString unread; // the file could not be read: the boxes hold nothing from it
        // Zentaro.ini does not show the password: the operator is asked for
        // it in a box, and the password box keeps asking (passwordHint)
        // until Save Configuration.
        QString passwordRequest;
        QString passwordHint;
        SenderNotice sender;
    };
    Discovery discover(const QString &iniFilePath);

    // Save Configuration, first what it would do: the command line for
    // Zentaro.ini, and the question to ask first where the line holds
    // another program's command. Nothing is stored yet.
    struct Plan
    {
        FilePath iniFile {QString()};
        AccountingCommand command;
        std::optional<QByteArray> line; // the line in the file's text, when it can be written
        QString notWritten; // why it cannot be
        INI_Files::HeldValue runsNow; // what the line holds now, as it was read
        QString question; // asked before anything is stored; "" when none is
    };
    Plan planSave(const QString &iniFilePath, const FilePath &programFolder) const;

    // Then, once the operator has answered any question: stores the values,
    // and writes the line only over what the line held when it was read.
    struct Saved
    {
        QString errors; // what failed, what was saved, what Zentaro runs now
        QString senderMissing; // the sender is not where Zentaro will look
        SenderNotice sender;
    };
    Saved save(const Plan &plan, const Settings &settings);

private:
    QString read(const StoreEntry &entry, const QString &boxName, QStringList &problems) const;
    // Stores the value for this account and for the sender's, where that is
    // another; true where this account's store took it.
    bool write(const StoreEntry &entry, const QString &value, const QString &boxName,
        const SendersStore &sender, QStringList &errors);
    SendersStore senderFor(const QString &iniFilePath) const;
    SenderNotice noticeFor(const SendersStore &sender, bool allStored);

    SettingsStore &m_store;
    BoxNames m_names;
    SenderLookup m_lookup;
    QSet<QString> m_told; // the accounts the operator was told of, this session
};
