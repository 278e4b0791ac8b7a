/*
 * Gives each test a settings store kept in the folder it is given.
 */
#include "support/TestStore.h"

#include "FolderSettingsStore.h"

std::unique_ptr<SettingsStore> makeTestStore(const QString &folder)
{
    return std::make_unique<SettingsStore>(folder);
}
