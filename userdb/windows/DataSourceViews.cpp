#include "UserDatabase.h"

#include <windows.h>

namespace UserDatabase {

// The 32-bit view of the system's data sources, and this account's, which
// both kinds of program share.
std::optional<bool> definedFor32BitPrograms(const QString &dataSource)
{
    const std::wstring key
        = (QStringLiteral("Software\\ODBC\\ODBC.INI\\") + dataSource).toStdWString();
    const struct
    {
        HKEY root;
        REGSAM view;
    } places[] = {{HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY}, {HKEY_CURRENT_USER, 0}};
    for (const auto &place : places) {
        HKEY opened = nullptr;
        if (RegOpenKeyExW(place.root, key.c_str(), 0, KEY_READ | place.view, &opened)
            == ERROR_SUCCESS) {
            RegCloseKey(opened);
            return true;
        }
    }
    return false;
}

} // namespace UserDatabase
