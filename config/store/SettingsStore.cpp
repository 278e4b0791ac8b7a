#include "SettingsStore.h"

// The platform's folder (config/platform/<platform>, added by the build)
// says which store is this user's.
#include "UserStore.h"

std::unique_ptr<SettingsStore> userSettingsStore()
{
    return makeUserStore();
}
