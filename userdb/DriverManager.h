#pragma once

#include "OdbcApi.h"

#include <QString>

// ODBC's driver manager, loaded the first time Test Connection or the
// data-source suggestions need it, never while the window starts: the calls
// this program makes, as the library gives them.
struct DriverManager
{
    decltype(&::SQLAllocHandle) allocHandle = nullptr;
    decltype(&::SQLFreeHandle) freeHandle = nullptr;
    decltype(&::SQLSetEnvAttr) setEnvAttr = nullptr;
    decltype(&::SQLSetConnectAttrW) setConnectAttr = nullptr;
    decltype(&::SQLConnectW) connect = nullptr;
    decltype(&::SQLDisconnect) disconnect = nullptr;
    decltype(&::SQLGetDiagRecW) getDiagRec = nullptr;
    decltype(&::SQLGetInfoW) getInfo = nullptr;
    decltype(&::SQLDataSourcesW) dataSources = nullptr;

    // The driver manager, or nullptr where it cannot be loaded; then
    // loadFailure() says why. Loaded once, on any thread, and kept.
    static const DriverManager *get();
    static QString loadFailure();
};
