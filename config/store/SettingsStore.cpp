/*
 * Holds what every platform's store shares: the constructor that keeps the place, the factory for
 * this user's store, and the fixed sentences that each platform's load, save and forAccount hand
 * back on failure. Read failures come back as ReadResult failures built around "where", the value
 * as the operator would find it. Save failures come back through notSaved, which adds "Could not
 * save" and the closing period, so the reasons given to it end without one.
 */
#include "SettingsStore.h"

// m_account stays empty here, so the store is this user's; forAccount sets it afterwards for
// another account's store.
SettingsStore::SettingsStore(const FilePath &place)
    : m_place(place)
{ }

SettingsStore::~SettingsStore() = default;

std::unique_ptr<SettingsStore> userSettingsStore()
{
    return std::make_unique<SettingsStore>(SettingsStore::defaultPlace());
}

// MaxSettingBytes / (1024 * 1024) is integer division: 1048576 / 1048576 gives "larger than 1 MB".
ReadResult<QString> SettingsStore::tooLarge(const QString &where)
{
    return ReadResult<QString>::failure(
        QStringLiteral("%1 is larger than %2 MB, more than any setting holds.")
            .arg(where)
            .arg(MaxSettingBytes / (1024 * 1024)));
}

WriteResult SettingsStore::notSaved(const QString &where, const QString &reason)
{
    return WriteResult::failure(QStringLiteral("Could not save %1: %2.").arg(where, reason));
}

// A reason, not a sentence: notSaved wraps it as "Could not save <where>: the text is larger than
// 1 MB, …, so the value saved before stays."
QString SettingsStore::tooLargeToSave()
{
    return QStringLiteral("the text is larger than %1 MB, more than any setting holds, so the "
                          "value saved before stays")
        .arg(MaxSettingBytes / (1024 * 1024));
}

WriteResult SettingsStore::nowhereToSave()
{
    return WriteResult::failure(
        QStringLiteral("Could not save settings: there is no configuration folder (neither "
                       "XDG_CONFIG_HOME nor HOME is set)."));
}

// A full sentence with what to do, for forAccount's whyNot, where it is given the account or "?"
// for an empty one.
QString SettingsStore::noPlaceFor(const QString &account)
{
    return QStringLiteral("Welcora found no settings of the account \"%1\" to store them in: "
                          "it has no home folder, its part of the registry is not loaded, or "
                          "there is no such account here. Start Zentaro's service once, so that "
                          "its settings are loaded, then save again.")
        .arg(account);
}

QString SettingsStore::mayNotActFor(const QString &account)
{
    return QStringLiteral("Welcora may store settings for the account \"%1\" only when it runs "
                          "with the rights of an administrator (root on Linux). Start Welcora as "
                          "root (sudo welcora) or as an administrator (Run as administrator), and "
                          "save again.")
        .arg(account);
}

QString SettingsStore::notActing()
{
    return QStringLiteral("Welcora could not act for the account whose settings these are");
}

ReadResult<QString> SettingsStore::notText(const QString &where, const QString &kind)
{
    return ReadResult<QString>::failure(QStringLiteral("%1 is not %2.").arg(where, kind));
}

ReadResult<QString> SettingsStore::unreadable(const QString &where, const QString &reason)
{
    return ReadResult<QString>::failure(
        QStringLiteral("%1 could not be read: %2.").arg(where, reason));
}

// For application "a", section "b", key "c" and what "registry name" it reads: Could not save the
// setting "a/b/c": the name cannot be used as a registry name.
WriteResult SettingsStore::unusableName(
    const QString &application, const QString &section, const QString &key, const QString &what)
{
    return WriteResult::failure(
        QStringLiteral("Could not save the setting \"%1/%2/%3\": the name cannot be used as a %4.")
            .arg(application, section, key, what));
}
