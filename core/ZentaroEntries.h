#pragma once

#include "StoreEntries.h"

#include <QString>

#include <array>

// The entries of Zentaro.ini this program reads and writes, beside the
// store's own (StoreEntries.h).
struct ZentaroEntry
{
    const char *section;
    const char *key;
};

// The user database's three settings, each by its role: what the User DB
// boxes hold, or their names.
struct DatabaseLogin
{
    QString dataSource;
    QString user;
    QString password;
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
    QString DatabaseLogin::*role;
};
inline constexpr std::array<Copied, 3> Database {
    {{DataSource, Store::DataSource, &DatabaseLogin::dataSource},
        {LoginUser, Store::LoginUser, &DatabaseLogin::user},
        {LoginPassword, Store::LoginPassword, &DatabaseLogin::password}}};

// What Zentaro.ini holds where it does not show the password.
inline constexpr char HiddenPassword[] = "+@";

} // namespace ZentaroIni
