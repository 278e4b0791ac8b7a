#pragma once

#include "RegistrySettingsStore.h"

// This user's store on Windows: the registry area of the application-settings
// functions, below HKEY_CURRENT_USER.
inline std::unique_ptr<SettingsStore> makeUserStore()
{
    return std::make_unique<RegistrySettingsStore>();
}
