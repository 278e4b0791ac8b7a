#pragma once

#include "AccountingCommand.h"
#include "FileIo.h"
#include "IniText.h"
#include "StoreEntries.h"
#include "ZentaroEntries.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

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

// The program's decisions, without a window: what the commands of the
// window read and store, and every sentence they answer the operator with.
// A report's texts are each one box the window shows, "" for none.
class Configuration
{
public:
    Configuration(SettingsStore &store, const BoxNames &names);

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
    };
    MessageSaved saveMessage(const QString &text, const QStringList &unfilled);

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
    };
    Saved save(const Plan &plan, const Settings &settings);

private:
    QString read(const StoreEntry &entry, const QString &boxName, QStringList &problems) const;
    bool write(
        const StoreEntry &entry, const QString &value, const QString &boxName, QStringList &errors);

    SettingsStore &m_store;
    BoxNames m_names;
};
