#pragma once

#include "Result.h"
#include "StoreEntries.h"

#include <QString>

#include <memory>

// The per-user store of string values that this program shares with the
// sender. Values are addressed by application, section and key, exactly as
// given (names are case-sensitive). A value never written reads as "".
class SettingsStore
{
public:
    virtual ~SettingsStore() = default;

    // A template is a few kilobytes; a larger value (in the store's own
    // encoding: UTF-8 in files, UTF-16 in the registry) is neither saved
    // nor loaded.
    static constexpr qint64 MaxValueBytes = 1024 * 1024;

    QString ReadSetting(
        const QString &application, const QString &section, const QString &key) const
    {
        return readValue(application, section, key).value;
    }
    // The same, with why a value that is there cannot be used (too large, not
    // text, not a plain file); such a value reads as "".
    virtual ReadResult<QString> readValue(
        const QString &application, const QString &section, const QString &key) const = 0;
    virtual WriteResult WriteSetting(const QString &application, const QString &section,
        const QString &key, const QString &value)
        = 0;

    // One of this program's own entries, under its application name.
    QString ReadSetting(const StoreEntry &entry) const
    {
        return ReadSetting(Store::application(), entry.sectionName(), entry.keyName());
    }
    ReadResult<QString> readValue(const StoreEntry &entry) const
    {
        return readValue(Store::application(), entry.sectionName(), entry.keyName());
    }
    WriteResult WriteSetting(const StoreEntry &entry, const QString &value)
    {
        return WriteSetting(Store::application(), entry.sectionName(), entry.keyName(), value);
    }
};

// This user's store, the one the sender reads: folders under
// $XDG_CONFIG_HOME on Linux (FolderSettingsStore), the registry area of the
// application-settings functions on Windows (RegistrySettingsStore). The
// build picks the platform's.
std::unique_ptr<SettingsStore> userSettingsStore();
