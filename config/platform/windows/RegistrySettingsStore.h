#pragma once

#include "SettingsStore.h"

// The settings store on Windows, in the per-user registry area of the
// application-settings functions, where a sender that reads with them finds
// the values: HKEY_CURRENT_USER\<base>\<application>\<section>, one
// REG_SZ value named <key>, written and read as UTF-16 through the Unicode
// API. SettingsStore's place is the base.
namespace RegistryStore {

// The key that holds a section's values, below HKEY_CURRENT_USER; empty
// when a name cannot be one key of the path.
QString keyOf(const QString &base, const QString &application, const QString &section);

} // namespace RegistryStore
