#pragma once

#include "FolderSettingsStore.h"

// This user's store on Linux: one file a value under $XDG_CONFIG_HOME.
inline std::unique_ptr<SettingsStore> makeUserStore()
{
    return std::make_unique<FolderSettingsStore>(FolderSettingsStore::defaultRoot());
}
