#pragma once

// The ODBC API as Windows declares it, and the library that brings it: its
// headers need the system's types first.
#include <windows.h>

#include <sql.h>
#include <sqlext.h>

namespace OdbcLibrary {
// odbc32.dll, Windows' own driver manager.
inline const char *const name = "odbc32";
constexpr int version = -1; // no version in the file's name
} // namespace OdbcLibrary
