#pragma once

#include "SettingsStore.h"

// The settings store on Windows, in the per-user registry area of the
// application-settings functions, where a sender that reads with them finds
// the values: HKEY_CURRENT_USER\<base>\<application>\<section>, one
// REG_SZ value named <key>, written and read as UTF-16 through the Unicode
// API. SettingsStore's place is the base. Another account's store is the
// same below HKEY_USERS\<its hive>.
namespace RegistryStore {

// The key that holds a section's values, below HKEY_CURRENT_USER; empty
// when a name cannot be one key of the path.
QString keyOf(const QString &base, const QString &application, const QString &section);

// Where another account's settings are, below HKEY_USERS: its SID, or for
// LocalSystem (S-1-5-18) the default profile, ".DEFAULT", the same hive.
QString hiveOf(const QString &sid);

// The access list the program's key is given in another account's part of
// the registry, as a security descriptor string: the account and the
// administrators alone, inherited by what is below it.
QString protectionFor(const QString &sid);

} // namespace RegistryStore
