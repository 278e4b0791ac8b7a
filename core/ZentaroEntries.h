#pragma once

#include "StoreEntries.h"

#include <array>

// The entries of Zentaro.ini this program reads and writes, beside the
// store's own (StoreEntries.h).
struct ZentaroEntry
{
    const char *section;
    const char *key;
};

namespace ZentaroIni {

// The user database's connection settings, which Discover copies into the
// store's entry of the same name, and the sender reads from there.
inline constexpr ZentaroEntry DataSource {"ODBC", "UserDBDatasource"};
inline constexpr ZentaroEntry LoginUser {"ODBC", "UserDBLoginUser"};
inline constexpr ZentaroEntry LoginPassword {"ODBC", "UserDBLoginPasswd"};
// The command Zentaro runs for every accounting event.
inline constexpr ZentaroEntry AccountingScript {"Options", "AccountingScript"};

struct Copied
{
    ZentaroEntry from;
    StoreEntry to;
};
inline constexpr std::array<Copied, 3> Database {{{DataSource, Store::DataSource},
    {LoginUser, Store::LoginUser}, {LoginPassword, Store::LoginPassword}}};

// What Zentaro.ini holds where it does not show the password.
inline constexpr char HiddenPassword[] = "+@";

} // namespace ZentaroIni
