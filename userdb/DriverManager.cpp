/*
 * Loads the ODBC driver manager library once, on first use, and resolves each call into a
 * DriverManager kept for the program's life. The function-local static makes the load happen once
 * even when threads race for it. A failed load or any missing symbol leaves ok false, so get()
 * returns nullptr and loadFailure() gives the reason.
 */
#include "DriverManager.h"

#include <QLibrary>

namespace {

struct Loaded
{
    DriverManager calls;
    bool ok = false;
    QString failure;
};

const Loaded &loaded()
{
    static const Loaded once = [] {
        Loaded result;
        // Never unloaded: a thread of an attempt given up may still be inside it.
        static QLibrary library;
        // A negative version loads the library by its plain name, with no version number.
        if (OdbcLibrary::version >= 0)
            library.setFileNameAndVersion(QLatin1String(OdbcLibrary::name), OdbcLibrary::version);
        else
            library.setFileName(QLatin1String(OdbcLibrary::name));
        if (!library.load()) {
            result.failure = library.errorString();
            return result;
        }
        DriverManager &c = result.calls;
        const auto resolve = [&](auto &function, const char *symbol) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(
                library.resolve(symbol));
            // Only the first missing symbol's error is kept, and the remaining symbols are still
            // resolved.
            if (!function && result.failure.isEmpty())
                result.failure = library.errorString();
        };
        resolve(c.allocHandle, "SQLAllocHandle");
        resolve(c.freeHandle, "SQLFreeHandle");
        resolve(c.setEnvAttr, "SQLSetEnvAttr");
        resolve(c.setConnectAttr, "SQLSetConnectAttrW");
        resolve(c.connect, "SQLConnectW");
        resolve(c.disconnect, "SQLDisconnect");
        resolve(c.getDiagRec, "SQLGetDiagRecW");
        resolve(c.getInfo, "SQLGetInfoW");
        resolve(c.dataSources, "SQLDataSourcesW");
        result.ok = result.failure.isEmpty();
        return result;
    }();
    return once;
}

} // namespace

const DriverManager *DriverManager::get()
{
    return loaded().ok ? &loaded().calls : nullptr;
}

QString DriverManager::loadFailure()
{
    return loaded().failure;
}
