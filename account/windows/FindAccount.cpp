// Windows: the service whose program lies in Zentaro.ini's folder or below
// it, as the Service Control Manager lists it, with the account it starts
// as; failing that, a running process whose program lies there, with the
// account of its token.

#include "SenderAccount.h"

#include <QDir>
#include <QFileInfo>

#include <windows.h>

#include <sddl.h>
#include <tlhelp32.h>

#include <memory>
#include <vector>

namespace {

// Both start on, and only setPlacesForTests turns them off, so that a test can skip the Service
// Control Manager or the process walk.
bool lookAtServices = true;
bool lookAtPrograms = true;

std::wstring wide(const QString &text)
{
    return text.toStdWString();
}

// A full path in one spelling, for comparing: backslashes, lower case.
QString comparable(const QString &path)
{
    // cleanPath drops "." parts, doubled separators and a trailing separator first, so
    // "C:/Zentaro/./bin/" becomes "c:\zentaro\bin".
    return QDir::toNativeSeparators(QDir::cleanPath(path)).toLower();
}

bool inFolder(const QString &program, const QString &folder)
{
    // The folder is expected in comparable form already. The program's folder is its path less the
    // last part, so "C:\Zentaro\bin\kovra.exe" gives "c:\zentaro\bin", which lies in "c:\zentaro".
    // The added backslash keeps "c:\zentaro2" out.
    const QString programFolder = comparable(program).section(QLatin1Char('\\'), 0, -2);
    return programFolder == folder || programFolder.startsWith(folder + QLatin1Char('\\'));
}

// The program a service's command line runs: the quoted path, or the text up
// to ".exe".
QString programOf(const QString &commandLine)
{
    const QString line = commandLine.trimmed();
    // With no closing quote, indexOf gives -1, and the length of -2 makes mid return the rest of
    // the line.
    if (line.startsWith(QLatin1Char('"')))
        return line.mid(1, line.indexOf(QLatin1Char('"'), 1) - 1);
    // An unquoted path may hold blanks, so it runs up to the first ".exe" in any case. "C:\Program
    // Files\Z\kovra.exe -x" gives "C:\Program Files\Z\kovra.exe". With no ".exe", it is the first
    // word.
    const qsizetype exe = line.indexOf(QLatin1String(".exe"), 0, Qt::CaseInsensitive);
    return exe < 0 ? line.section(QLatin1Char(' '), 0, 0) : line.left(exe + 4);
}

// The SID as text, or "" where the conversion fails. The system's string is freed with LocalFree
// once it is copied.
QString sidText(PSID sid)
{
    LPWSTR text = nullptr;
    if (!ConvertSidToStringSidW(sid, &text))
        return {};
    const QString result = QString::fromWCharArray(text);
    LocalFree(text);
    return result;
}

// The SID text of the account this program's own token runs as, or "" when the token cannot be
// opened or read. It is read anew on every call.
QString operatorsSid()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return {};
    std::vector<BYTE> buffer(256);
    DWORD size = 0;
    QString sid;
    // A first read into 256 bytes. When that is too small, the comma expression resizes the buffer
    // to the size the system reported, inside the condition, and the second read uses it.
    if (GetTokenInformation(token, TokenUser, buffer.data(), DWORD(buffer.size()), &size)
        || (GetLastError() == ERROR_INSUFFICIENT_BUFFER && (buffer.resize(size), true)
            && GetTokenInformation(token, TokenUser, buffer.data(), DWORD(buffer.size()), &size)))
        sid = sidText(reinterpret_cast<TOKEN_USER *>(buffer.data())->User.Sid);
    CloseHandle(token);
    return sid;
}

// A service's start account as its SID: the services' own accounts by
// their names (which the account lookup does not take), any other through
// the system.
SenderAccount accountNamed(QString name)
{
    SenderAccount found;
    // Other even when no SID is found. Operator only when the SID equals this program's own.
    found.found = SenderAccount::Found::Other;
    const QString lower = name.toLower();
    QString sid;
    // An empty start name counts as LocalSystem. The other two service accounts match by their
    // ending, whatever domain prefix comes before them.
    if (lower.isEmpty() || lower == QLatin1String("localsystem")
        || lower == QLatin1String(".\\localsystem")) {
        name = QStringLiteral("LocalSystem");
        sid = QStringLiteral("S-1-5-18");
    } else if (lower.endsWith(QLatin1String("\\localservice"))) {
        name = QStringLiteral("LocalService");
        sid = QStringLiteral("S-1-5-19");
    } else if (lower.endsWith(QLatin1String("\\networkservice"))) {
        name = QStringLiteral("NetworkService");
        sid = QStringLiteral("S-1-5-20");
    } else {
        std::vector<BYTE> buffer(SECURITY_MAX_SID_SIZE);
        DWORD size = DWORD(buffer.size());
        wchar_t domain[256];
        DWORD domainSize = 256;
        SID_NAME_USE use;
        // A local account's ".\" prefix is stripped for the lookup. A failed lookup leaves sid
        // empty, and so no account is set.
        const QString lookedUp = name.startsWith(QLatin1String(".\\")) ? name.mid(2) : name;
        if (LookupAccountNameW(
                nullptr, wide(lookedUp).c_str(), buffer.data(), &size, domain, &domainSize, &use))
            sid = sidText(buffer.data());
    }
    // The name keeps the service's own spelling, except for the three service accounts, which get
    // one fixed spelling.
    found.name = name;
    if (!sid.isEmpty()) {
        found.account = sid;
        if (sid == operatorsSid())
            found.found = SenderAccount::Found::Operator;
    }
    return found;
}

SenderAccount fromServices(const QString &folder)
{
    // Lists every Win32 service in any state and returns the first, in list order, whose program
    // lies in the folder.
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ENUMERATE_SERVICE);
    if (!manager)
        return {};
    std::vector<BYTE> list;
    DWORD needed = 0, count = 0, resume = 0;
    // This call passes no buffer only to learn the size needed. resume is reset before the real
    // call.
    EnumServicesStatusExW(manager, SC_ENUM_PROCESS_INFO, SERVICE_WIN32, SERVICE_STATE_ALL, nullptr,
        0, &needed, &count, &resume, nullptr);
    list.resize(needed);
    resume = 0;
    SenderAccount found;
    if (needed > 0
        && EnumServicesStatusExW(manager, SC_ENUM_PROCESS_INFO, SERVICE_WIN32, SERVICE_STATE_ALL,
            list.data(), DWORD(list.size()), &needed, &count, &resume, nullptr)) {
        const auto *services = reinterpret_cast<const ENUM_SERVICE_STATUS_PROCESSW *>(list.data());
        // The loop stops at the first match, since accountNamed never leaves found at Nothing.
        for (DWORD i = 0; i < count && found.found == SenderAccount::Found::Nothing; ++i) {
            SC_HANDLE service
                = OpenServiceW(manager, services[i].lpServiceName, SERVICE_QUERY_CONFIG);
            if (!service)
                continue;
            DWORD size = 0;
            // The same two-step read: the first call only reports the configuration's size.
            QueryServiceConfigW(service, nullptr, 0, &size);
            std::vector<BYTE> config(size);
            if (size > 0
                && QueryServiceConfigW(service,
                    reinterpret_cast<QUERY_SERVICE_CONFIGW *>(config.data()), size, &size)) {
                const auto *c = reinterpret_cast<const QUERY_SERVICE_CONFIGW *>(config.data());
                const QString program = programOf(
                    QString::fromWCharArray(c->lpBinaryPathName ? c->lpBinaryPathName : L""));
                if (!program.isEmpty() && inFolder(program, folder)) {
                    found = accountNamed(QString::fromWCharArray(
                        c->lpServiceStartName ? c->lpServiceStartName : L""));
                    found.service = QString::fromWCharArray(services[i].lpServiceName);
                    found.program = program;
                }
            }
            // Each service handle is closed whether it matched or not, and the manager's handle
            // after the loop.
            CloseServiceHandle(service);
        }
    }
    CloseServiceHandle(manager);
    return found;
}

SenderAccount fromProcesses(const QString &folder)
{
    // Walks a snapshot of the processes, skipping this one and any it cannot open. It takes the
    // first whose image lies in the folder, with its token's account.
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return {};
    SenderAccount found;
    PROCESSENTRY32W entry {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry);
         more && found.found == SenderAccount::Found::Nothing;
         more = Process32NextW(snapshot, &entry)) {
        if (entry.th32ProcessID == GetCurrentProcessId())
            continue;
        HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID);
        if (!process)
            continue;
        // 32768 wide characters hold the longest extended-length path Windows allows. length comes
        // back as the characters written.
        wchar_t image[32768];
        DWORD length = 32768;
        HANDLE token = nullptr;
        if (QueryFullProcessImageNameW(process, 0, image, &length)
            && inFolder(QString::fromWCharArray(image, int(length)), folder)
            && OpenProcessToken(process, TOKEN_QUERY, &token)) {
            std::vector<BYTE> buffer(256);
            DWORD size = 0;
            if (GetTokenInformation(token, TokenUser, buffer.data(), DWORD(buffer.size()), &size)) {
                PSID sid = reinterpret_cast<TOKEN_USER *>(buffer.data())->User.Sid;
                wchar_t name[256], domain[256];
                DWORD nameSize = 256, domainSize = 256;
                SID_NAME_USE use;
                // Set only once the token's user is read. A process whose token cannot be read
                // leaves found at Nothing, and the walk goes on.
                found.found = SenderAccount::Found::Other;
                // The account's name where the SID resolves, else the SID text itself.
                found.name
                    = LookupAccountSidW(nullptr, sid, name, &nameSize, domain, &domainSize, &use)
                    ? QString::fromWCharArray(name)
                    : sidText(sid);
                found.account = sidText(sid);
                if (*found.account == operatorsSid())
                    found.found = SenderAccount::Found::Operator;
                found.program = QString::fromWCharArray(image, int(length));
            }
            CloseHandle(token);
        }
        CloseHandle(process);
    }
    CloseHandle(snapshot);
    return found;
}

} // namespace

namespace SenderAccounts {

SenderAccount find(const FilePath &zentaroIni)
{
    const QString path = zentaroIni.display();
    if (path.isEmpty())
        return {};
    // QFileInfo makes a relative path absolute against the current folder, and absolutePath gives
    // the folder that holds the file.
    const QString full = comparable(QFileInfo(path).absolutePath());
    // A folder that many programs share tells nothing of Zentaro's: a
    // drive's root, Windows' own, the program folders, the users'.
    const QString tail = full.mid(2);
    // mid(2) drops the drive letter and colon, so "c:\windows" leaves "\windows". A size of 3 or
    // less is a drive's root, such as "c:\". Only these exact folders are refused, so "c:\program
    // files\zentaro" passes.
    if (full.size() <= 3 || tail == QLatin1String("\\windows")
        || tail == QLatin1String("\\program files")
        || tail == QLatin1String("\\program files (x86)") || tail == QLatin1String("\\users"))
        return {};
    // Services come first. The process walk runs only when no service matched and programs are to
    // be looked at.
    SenderAccount found = lookAtServices ? fromServices(full) : SenderAccount();
    if (found.found == SenderAccount::Found::Nothing && lookAtPrograms)
        found = fromProcesses(full);
    return found;
}

void setPlacesForTests(const QStringList &serviceFolders, bool programs)
{
    // The services are the system's own list; a test that names no place
    // for them asks that none be looked at.
    lookAtServices = !serviceFolders.isEmpty();
    // On Windows only the list's emptiness counts; the folders named are not used.
    lookAtPrograms = programs;
}

} // namespace SenderAccounts
