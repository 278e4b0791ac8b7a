#pragma once

// The ODBC API as unixODBC declares it, and the library that brings it.
#include <sql.h>
#include <sqlext.h>

namespace OdbcLibrary {
// libodbc.so.2, unixODBC's driver manager (Debian's libodbc2).
inline const char *const name = "odbc";
constexpr int version = 2;
} // namespace OdbcLibrary
