/*
 * Makes one ODBC login through the loaded driver manager, reports it as an Outcome, and lists the
 * data sources the driver manager knows. connect() first looks the name up in dataSourceList() for
 * its driver and scope. It then allocates an environment and a connection, sets the login timeout
 * and connects. It reads the diagnostic records and, on failure, lets kindOfFailure() classify
 * them. Handles are freed in reverse order of declaration, so the connection goes before its
 * environment.
 */
#include "UserDatabase.h"

#include "DriverManager.h"

#include <QElapsedTimer>

#include <cstdint>

namespace UserDatabase {

namespace {

// Both driver managers speak UTF-16 through their wide functions, as QString holds it.
static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "ODBC's wide characters are UTF-16");

SQLWCHAR *wide(const QString &text)
{
    // Hands ODBC the QString's own UTF-16 buffer, so the pointer is good only while text lives
    // unchanged.
    return reinterpret_cast<SQLWCHAR *>(const_cast<ushort *>(text.utf16()));
}

QString fromWide(const SQLWCHAR *text, qsizetype length)
{
    // length counts UTF-16 code units, not bytes.
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(text), length);
}

// One ODBC handle, freed when it goes.
class Handle
{
public:
    Handle(const DriverManager &odbc, SQLSMALLINT type, SQLHANDLE parent)
        : m_odbc(odbc)
        , m_type(type)
    {
        // A failed allocation leaves the handle null; operator bool reports that and the
        // destructor skips the free.
        if (!SQL_SUCCEEDED(odbc.allocHandle(type, parent, &m_handle)))
            m_handle = SQL_NULL_HANDLE;
    }
    ~Handle()
    {
        if (m_handle != SQL_NULL_HANDLE)
            m_odbc.freeHandle(m_type, m_handle);
    }
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
    SQLHANDLE get() const { return m_handle; }
    explicit operator bool() const { return m_handle != SQL_NULL_HANDLE; }

private:
    // A reference is enough, since the DriverManager from DriverManager::get() is a static kept
    // for the whole program.
    const DriverManager &m_odbc;
    SQLSMALLINT m_type;
    SQLHANDLE m_handle = SQL_NULL_HANDLE;
};

// An ODBC 3 environment, the start of every call.
class Environment : public Handle
{
public:
    explicit Environment(const DriverManager &odbc)
        : Handle(odbc, SQL_HANDLE_ENV, SQL_NULL_HANDLE)
    {
        // Declares ODBC 3 behaviour before any connection handle is taken from this environment;
        // the call's result is not checked.
        if (get() != SQL_NULL_HANDLE)
            odbc.setEnvAttr(get(), SQL_ATTR_ODBC_VERSION,
                reinterpret_cast<SQLPOINTER>(std::intptr_t(SQL_OV_ODBC3)), 0);
    }
};

QList<Diagnostic> diagnosticsOf(const DriverManager &odbc, SQLSMALLINT type, SQLHANDLE handle)
{
    QList<Diagnostic> found;
    // Records are numbered from 1; the loop ends at the first number for which the call does not
    // succeed, past the last record.
    for (SQLSMALLINT record = 1;; ++record) {
        SQLWCHAR state[6] = {};
        SQLINTEGER native = 0;
        QList<SQLWCHAR> text(1024);
        SQLSMALLINT length = 0;
        SQLRETURN r = odbc.getDiagRec(
            type, handle, record, state, &native, text.data(), SQLSMALLINT(text.size()), &length);
        // A text longer than the buffer gives SQL_SUCCESS_WITH_INFO with its full length: for
        // example, length 1500 resizes the buffer to 1501, leaving room for the terminator, and
        // asks again.
        if (r == SQL_SUCCESS_WITH_INFO && length >= text.size()) {
            // The whole text, however long the driver's words.
            text.resize(length + 1);
            r = odbc.getDiagRec(type, handle, record, state, &native, text.data(),
                SQLSMALLINT(text.size()), &length);
        }
        if (!SQL_SUCCEEDED(r))
            break;
        // The state is always five characters, and the text is clamped to the buffer less its
        // terminator.
        found.append({fromWide(state, 5),
            fromWide(text.data(), qMin<qsizetype>(length, text.size() - 1)), int(native)});
    }
    return found;
}

QString infoText(const DriverManager &odbc, SQLHANDLE connection, SQLUSMALLINT what)
{
    SQLWCHAR text[256] = {};
    SQLSMALLINT bytes = 0;
    // SQLGetInfoW counts in bytes: the 256-character buffer is 512 bytes, and 40 bytes returned
    // are 20 characters, capped at 255.
    if (!SQL_SUCCEEDED(odbc.getInfo(connection, what, text, SQLSMALLINT(sizeof text), &bytes)))
        return QString();
    return fromWide(text, qMin<qsizetype>(bytes / qsizetype(sizeof(SQLWCHAR)), 255));
}

Outcome noDriverManager()
{
    Outcome outcome;
    outcome.kind = Outcome::Kind::NoDriverManager;
    // Carries the loader's error text so the caller can tell why.
    outcome.unavailable = DriverManager::loadFailure();
    return outcome;
}

} // namespace

Outcome connect(
    const QString &dataSource, const QString &user, const QString &password, int timeoutSeconds)
{
    const DriverManager *odbc = DriverManager::get();
    if (!odbc)
        return noDriverManager();
    Outcome outcome;
    // Which driver the data source names, and who else sees it (this
    // account's own comes first, as the driver manager looks); and, for an
    // answer that there is no such name, which names there are.
    bool found = false;
    // Only the first case-insensitive match sets driver and scope, and user sources are listed
    // before system ones, so a user data source wins over a system one of the same name.
    for (const DataSource &known : dataSourceList()) {
        if (!found && known.name.compare(dataSource, Qt::CaseInsensitive) == 0) {
            outcome.driver = known.driver;
            outcome.scope = known.scope;
            found = true;
        }
        if (!outcome.dataSources.contains(known.name))
            outcome.dataSources.append(known.name);
        if (known.scope == Outcome::Scope::System && !outcome.systemDataSources.contains(known.name))
            outcome.systemDataSources.append(known.name);
    }
    Environment environment(*odbc);
    if (!environment) {
        // No environment is reported like a missing driver manager, with no diagnostics, since no
        // handle exists to read them from.
        outcome.kind = Outcome::Kind::NoDriverManager;
        return outcome;
    }
    Handle connection(*odbc, SQL_HANDLE_DBC, environment.get());
    if (!connection) {
        // With no connection handle, only the environment's records can say why; the kind is not
        // set here.
        outcome.diagnostics = diagnosticsOf(*odbc, SQL_HANDLE_ENV, environment.get());
        return outcome;
    }
    // ODBC takes an integer attribute cast into the pointer argument; the result of this call is
    // not checked.
    odbc->setConnectAttr(connection.get(), SQL_ATTR_LOGIN_TIMEOUT,
        reinterpret_cast<SQLPOINTER>(std::intptr_t(timeoutSeconds)), 0);

    QElapsedTimer took;
    took.start();
    // Exact lengths rather than NUL-terminated: every character as typed.
    const SQLRETURN r
        = odbc->connect(connection.get(), wide(dataSource), SQLSMALLINT(dataSource.size()),
            wide(user), SQLSMALLINT(user.size()), wide(password), SQLSMALLINT(password.size()));
    // Read whether or not the login succeeded, so warnings on a success are kept too.
    outcome.diagnostics = diagnosticsOf(*odbc, SQL_HANDLE_DBC, connection.get());
    if (!SQL_SUCCEEDED(r)) {
        // With a 15-second timeout, a failure after 15000 ms or more counts as the whole timeout,
        // so a bare class-08 answer becomes TimedOut.
        outcome.kind = kindOfFailure(outcome.diagnostics, took.elapsed() >= timeoutSeconds * 1000);
        return outcome;
    }
    outcome.kind = Outcome::Kind::Connected;
    const QString name = infoText(*odbc, connection.get(), SQL_DBMS_NAME);
    const QString version = infoText(*odbc, connection.get(), SQL_DBMS_VER);
    // trimmed() drops the joining space when a part is empty; a missing version leaves just the
    // name.
    outcome.product = (name + QLatin1Char(' ') + version).trimmed();
    // The connection is only a test: it is closed at once, before its handle is freed.
    odbc->disconnect(connection.get());
    return outcome;
}

QList<DataSource> dataSourceList()
{
    QList<DataSource> found;
    const DriverManager *odbc = DriverManager::get();
    if (!odbc)
        return found;
    Environment environment(*odbc);
    if (!environment)
        return found;
    const struct
    {
        SQLUSMALLINT first;
        Outcome::Scope scope;
    } lists[] = {{SQL_FETCH_FIRST_USER, Outcome::Scope::User},
        {SQL_FETCH_FIRST_SYSTEM, Outcome::Scope::System}};
    // Each list starts with its own first direction and continues with SQL_FETCH_NEXT until the
    // call no longer succeeds.
    for (const auto &list : lists) {
        SQLUSMALLINT direction = list.first;
        for (;;) {
            SQLWCHAR name[SQL_MAX_DSN_LENGTH + 1] = {};
            SQLWCHAR driver[512] = {};
            SQLSMALLINT nameLength = 0;
            SQLSMALLINT driverLength = 0;
            const SQLRETURN r = odbc->dataSources(environment.get(), direction, name,
                SQLSMALLINT(SQL_MAX_DSN_LENGTH + 1), &nameLength, driver, SQLSMALLINT(512),
                &driverLength);
            if (!SQL_SUCCEEDED(r))
                break;
            // Lengths are clamped to the buffers less their terminators, because a truncated name
            // still reports its full length.
            found.append({fromWide(name, qMin<qsizetype>(nameLength, SQL_MAX_DSN_LENGTH)),
                fromWide(driver, qMin<qsizetype>(driverLength, 511)), list.scope});
            direction = SQL_FETCH_NEXT;
        }
    }
    return found;
}

QStringList dataSources()
{
    QStringList names;
    for (const DataSource &known : dataSourceList())
        names.append(known.name);
    names.removeDuplicates(); // a user and a system data source may share a name
    return names;
}

} // namespace UserDatabase
