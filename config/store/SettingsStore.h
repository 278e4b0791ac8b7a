#pragma once

#include "FileIo.h"
#include "NativeAccount.h"
#include "Result.h"
#include "StoreEntries.h"

#include <QString>

#include <memory>
#include <optional>

// The per-user store of string values that this program shares with the
// sender. Values are addressed by application, section and key, exactly as
// given (names are case-sensitive). A value never written reads as "".
// Declared once here; each platform defines how it loads and saves
// (platform/<platform>/): one file a value under a folder on Linux
// (FolderSettingsStore.cpp), one REG_SZ value a key below a registry key on
// Windows (RegistrySettingsStore.cpp).
class SettingsStore
{
public:
    // place: where the values are kept, in the system's own form: the
    // folder that holds the applications' folders (Linux: its bytes, which
    // need not be UTF-8), the key below HKEY_CURRENT_USER that holds the
    // applications' keys (Windows).
    explicit SettingsStore(const FilePath &place);
    virtual ~SettingsStore();

    // Another account's store, the one its programs read (the sender's,
    // where Zentaro runs it as that account): on Linux its ~/.config,
    // written and read with that account's own identity for the file system,
    // so that nothing is written where that account could not write itself
    // (through a link it planted, say) and what is written is its own; on
    // Windows its part of the registry under HKEY_USERS, the program's key
    // given an access list that lets that account and the administrators
    // alone read it. Nothing, with why in a sentence, where there is no such
    // place or this program may not act for that account.
    static std::unique_ptr<SettingsStore> forAccount(
        const NativeAccount::Type &account, QString &whyNot);
    SettingsStore(const SettingsStore &) = delete;
    SettingsStore &operator=(const SettingsStore &) = delete;

    // This user's place, the one the sender reads: $XDG_CONFIG_HOME (or
    // ~/.config; "" when neither is set) on Linux, the registry area of the
    // application-settings functions on Windows.
    static FilePath defaultPlace();
    const FilePath &place() const { return m_place; }

    // A template is a few kilobytes; a larger value (in the store's own
    // encoding: UTF-8 in files, UTF-16 in the registry) is neither saved
    // nor loaded.
    static constexpr qint64 MaxSettingBytes = 1024 * 1024;

    // Why an account has no store to write: no home, its part of the
    // registry not loaded, or no such account (with what to do, in
    // sentences).
    static QString noPlaceFor(const QString &account);

    // The value; "" where none was written, or where the one there cannot be
    // used.
    QString ReadSetting(
        const QString &application, const QString &section, const QString &key) const
    {
        return load(application, section, key).value;
    }
    // The same, with why a value that is there cannot be used (too large, not
    // text, not a plain file), in a sentence.
    ReadResult<QString> read(
        const QString &application, const QString &section, const QString &key) const
    {
        return load(application, section, key);
    }
    WriteResult WriteSetting(const QString &application, const QString &section, const QString &key,
        const QString &value)
    {
        return save(application, section, key, value);
    }

    // One of this program's own entries, under its application name.
    QString ReadSetting(const StoreEntry &entry) const
    {
        return ReadSetting(Store::application(), entry.sectionName(), entry.keyName());
    }
    ReadResult<QString> read(const StoreEntry &entry) const
    {
        return read(Store::application(), entry.sectionName(), entry.keyName());
    }
    WriteResult WriteSetting(const StoreEntry &entry, const QString &value)
    {
        return WriteSetting(Store::application(), entry.sectionName(), entry.keyName(), value);
    }

private:
    // What each platform's store does.
    ReadResult<QString> load(
        const QString &application, const QString &section, const QString &key) const;
    WriteResult save(const QString &application, const QString &section, const QString &key,
        const QString &value);

    // The sentences every store answers (SettingsStore.cpp). where: the value
    // as the operator would find it (a file, a registry value).
    static ReadResult<QString> tooLarge(const QString &where);
    static ReadResult<QString> unreadable(const QString &where, const QString &reason);
    // A value that is not text of the store's kind ("UTF-8 text").
    static ReadResult<QString> notText(const QString &where, const QString &kind);
    // "Could not save <where>: <reason>."
    static WriteResult notSaved(const QString &where, const QString &reason);
    // The reason for a value too large to keep. It is checked before
    // anything is written, so the value stored before stays.
    static QString tooLargeToSave();
    // There is no place for the store at all.
    static WriteResult nowhereToSave();
    // Another account's store: this program may not act for it (with what
    // to do, in sentences); and the reason when acting for it failed.
    static QString mayNotActFor(const QString &account);
    static QString notActing();
    // A name that cannot be a 'what' ("file name", "registry name").
    static WriteResult unusableName(const QString &application, const QString &section,
        const QString &key, const QString &what);

    FilePath m_place;
    std::optional<NativeAccount::Type> m_account; // another account's store
};

// This user's store, the one the sender reads (at defaultPlace()).
std::unique_ptr<SettingsStore> userSettingsStore();
