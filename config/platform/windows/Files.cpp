// FileIo on Windows: paths are UTF-16, files are read through handles that
// never open a device, and a file is replaced by one rename of a new file
// that was given its owner, access list and attributes.

#include "FileAccess.h"
#include "WindowsFiles.h"
#include "WriteSteps.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QRandomGenerator>

#include <windows.h>

#include <shellapi.h>

#include <aclapi.h>
#include <sddl.h>

#include <memory>
#include <string>

namespace FileIo {

namespace Windows {

std::wstring wide(const QString &text)
{
    return text.toStdWString();
}

QString reasonFor(unsigned long error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
        return QStringLiteral("there is no such file");
    case ERROR_PATH_NOT_FOUND:
        return QStringLiteral("the folder does not exist");
    case ERROR_ACCESS_DENIED:
        return QStringLiteral("permission denied");
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return QStringLiteral("another program has the file open");
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return QStringLiteral("the disk is full");
    case ERROR_WRITE_PROTECT:
        return QStringLiteral("the disk is write-protected");
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
        return QStringLiteral("the path is not a valid file name");
    case ERROR_FILENAME_EXCED_RANGE:
        return QStringLiteral("the path is too long");
    case ERROR_NOT_READY:
        return QStringLiteral("the drive is not ready");
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_BAD_DEV_TYPE:
        return QStringLiteral("the network path cannot be reached");
    case ERROR_CRC:
    case ERROR_IO_DEVICE:
        return QStringLiteral("the disk reported an input/output error");
    default:
        break;
    }
    wchar_t *text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, DWORD(error), 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    QString reason = length ? QString::fromWCharArray(text, int(length)).trimmed() : QString();
    LocalFree(text);
    while (reason.endsWith(QLatin1Char('.')))
        reason.chop(1);
    if (reason.isEmpty())
        return QStringLiteral("Windows error %1").arg(error);
    reason[0] = reason[0].toLower();
    return reason;
}

bool isDevicePath(const QString &path)
{
    // \\.\PhysicalDrive0, \\.\COM1, \\.\pipe\x; \\?\ is a device too unless a
    // drive or a share follows.
    QString slashes = path;
    slashes.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (slashes.startsWith(QLatin1String("//./")))
        return true;
    if (slashes.startsWith(QLatin1String("//?/"))) {
        const QString rest = slashes.mid(4);
        const bool drive = rest.size() >= 3 && rest[0].isLetter() && rest[1] == QLatin1Char(':')
            && rest[2] == QLatin1Char('/');
        return !drive && !rest.startsWith(QLatin1String("UNC/"), Qt::CaseInsensitive);
    }
    // CON, NUL, COM1, LPT1 ... name the device in every folder, whatever
    // extension or trailing blanks and dots follow.
    QString name = slashes.mid(slashes.lastIndexOf(QLatin1Char('/')) + 1);
    name = name.mid(name.lastIndexOf(QLatin1Char(':')) + 1);
    name = name.left(name.indexOf(QLatin1Char('.')));
    while (name.endsWith(QLatin1Char(' ')))
        name.chop(1);
    name = name.toUpper();
    static const QStringList devices = {QStringLiteral("CON"), QStringLiteral("PRN"),
        QStringLiteral("AUX"), QStringLiteral("NUL"), QStringLiteral("CONIN$"),
        QStringLiteral("CONOUT$"), QStringLiteral("CLOCK$")};
    if (devices.contains(name))
        return true;
    return name.size() == 4
        && (name.startsWith(QLatin1String("COM")) || name.startsWith(QLatin1String("LPT")))
        && name[3] >= QLatin1Char('1') && name[3] <= QLatin1Char('9');
}

} // namespace Windows

namespace {

using Windows::reasonFor;
using Windows::wide;

struct Handle
{
    HANDLE h = INVALID_HANDLE_VALUE;
    explicit Handle(HANDLE handle)
        : h(handle)
    { }
    ~Handle()
    {
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
    }
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
    bool ok() const { return h != INVALID_HANDLE_VALUE; }
};

// What tells one version of a file from another.
struct Identity
{
    DWORD volume = 0;
    DWORD indexHigh = 0;
    DWORD indexLow = 0;
    DWORD sizeHigh = 0;
    DWORD sizeLow = 0;
    FILETIME written = {};

    static Identity of(const BY_HANDLE_FILE_INFORMATION &info)
    {
        return {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow,
            info.nFileSizeHigh, info.nFileSizeLow, info.ftLastWriteTime};
    }
    bool operator==(const Identity &o) const
    {
        return volume == o.volume && indexHigh == o.indexHigh && indexLow == o.indexLow
            && sizeHigh == o.sizeHigh && sizeLow == o.sizeLow
            && written.dwLowDateTime == o.written.dwLowDateTime
            && written.dwHighDateTime == o.written.dwHighDateTime;
    }
};

QString reasonFor(ReadStatus status, DWORD error)
{
    return readFailure(status, QStringLiteral("it is a device, not an ordinary file"),
        status == ReadStatus::Unreadable ? reasonFor(error) : QString());
}

// Opens a path for reading, never a device and never a folder.
ReadStatus openForReading(
    const QString &path, Links links, std::unique_ptr<Handle> &opened, DWORD &error)
{
    if (path.isEmpty())
        return ReadStatus::Missing;
    if (Windows::isDevicePath(path))
        return ReadStatus::NotRegular;
    const std::wstring name = wide(path);
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
            ? ReadStatus::Missing
            : ReadStatus::Unreadable;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return ReadStatus::Folder;
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) && links == Links::Refuse)
        return ReadStatus::Link;
    opened = std::make_unique<Handle>(CreateFileW(name.c_str(), GENERIC_READ,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!opened->ok()) {
        error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
            ? ReadStatus::Missing
            : ReadStatus::Unreadable;
    }
    if (GetFileType(opened->h) != FILE_TYPE_DISK)
        return ReadStatus::NotRegular;
    return ReadStatus::Ok;
}

ReadStatus readOpened(
    HANDLE file, QByteArray &contents, qint64 maxSize, Identity &identity, DWORD &error)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(file, &info)) {
        error = GetLastError();
        return ReadStatus::Unreadable;
    }
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return ReadStatus::Folder;
    identity = Identity::of(info);
    const qint64 size = (qint64(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    if (size > maxSize)
        return ReadStatus::TooLarge;
    contents.resize(size);
    qint64 done = 0;
    for (;;) {
        if (done == contents.size()) {
            if (contents.size() > maxSize) {
                contents.clear();
                return ReadStatus::TooLarge;
            }
            contents.resize(contents.size() + 4096); // the file grew since
        }
        DWORD got = 0;
        const DWORD want = DWORD(qMin<qint64>(contents.size() - done, 1 << 24));
        if (!ReadFile(file, contents.data() + done, want, &got, nullptr)) {
            error = GetLastError();
            contents.clear();
            return ReadStatus::Unreadable;
        }
        if (got == 0)
            break;
        done += got;
    }
    contents.truncate(done);
    return ReadStatus::Ok;
}

const QString TemporaryPrefix = QStringLiteral(".welcora-");

QString folderOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('\\'));
    if (slash < 0)
        return QStringLiteral(".");
    if (slash == 2 && path[1] == QLatin1Char(':'))
        return path.left(3); // C:\ .
    return path.left(slash);
}

QString nameOf(const QString &path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('\\')) + 1);
}

QString inFolder(const QString &folder, const QString &name)
{
    return folder.endsWith(QLatin1Char('\\')) ? folder + name : folder + QLatin1Char('\\') + name;
}

QString fullPath(const QString &path)
{
    const std::wstring name = wide(QDir::toNativeSeparators(path));
    std::wstring full(32768, L'\0');
    const DWORD length = GetFullPathNameW(name.c_str(), DWORD(full.size()), full.data(), nullptr);
    if (length == 0 || length >= full.size())
        return QDir::toNativeSeparators(path);
    return QString::fromWCharArray(full.data(), int(length));
}

// The path the system itself gives an existing file or folder: links on the
// way resolved (under Wine, Unix symbolic links too, which show as plain
// files), and one spelling whatever drive letter or case the path used.
// Empty where it cannot be opened.
QString finalPathOf(const QString &path)
{
    const Handle opened(
        CreateFileW(wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!opened.ok())
        return {};
    std::wstring name(32768, L'\0');
    const DWORD length = GetFinalPathNameByHandleW(
        opened.h, name.data(), DWORD(name.size()), FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0 || length >= name.size())
        return {};
    QString final = QString::fromWCharArray(name.data(), int(length));
    if (final.size() < MAX_PATH) { // shown as the operator would type it
        if (final.startsWith(QLatin1String("\\\\?\\UNC\\")))
            final = QLatin1String("\\\\") + final.mid(8);
        else if (final.startsWith(QLatin1String("\\\\?\\")))
            final = final.mid(4);
    }
    return final;
}

// Wine keeps a file's protection as its Unix mode. An access list set through
// Windows comes back as a wider mode there (the group gets what the owner
// has), so a new file is never given one: a file whose protection a new file
// does not have already is rewritten in place instead.
bool protectionIsUnixMode()
{
    static const bool wine
        = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
    return wine;
}

// A file's owner, group and access list.
struct Protection
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    PSID owner = nullptr;
    PSID group = nullptr;
    PACL dacl = nullptr;

    explicit Protection(const QString &path)
    {
        if (GetNamedSecurityInfoW(wide(path).c_str(), SE_FILE_OBJECT, What, &owner, &group, &dacl,
                nullptr, &descriptor)
            != ERROR_SUCCESS)
            descriptor = nullptr;
    }
    ~Protection() { LocalFree(descriptor); }
    Protection(const Protection &) = delete;
    Protection &operator=(const Protection &) = delete;

    bool known() const { return descriptor != nullptr; }
    bool isProtected() const
    {
        SECURITY_DESCRIPTOR_CONTROL control = 0;
        DWORD revision = 0;
        return GetSecurityDescriptorControl(descriptor, &control, &revision)
            && (control & SE_DACL_PROTECTED);
    }
    QString text() const
    {
        LPWSTR text = nullptr;
        if (!ConvertSecurityDescriptorToStringSecurityDescriptorW(
                descriptor, SDDL_REVISION_1, What, &text, nullptr))
            return {};
        const QString result = QString::fromWCharArray(text);
        LocalFree(text);
        return result;
    }

    static constexpr SECURITY_INFORMATION What
        = OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
};

QString administratorsOnly()
{
    return QStringLiteral("Windows lets only administrators change it. To save it, close "
                          "Welcora, right-click Welcora and choose \"Run as administrator\", "
                          "then save again");
}

const QString OldCopySuffix = QStringLiteral(".old.tmp");

// How long a file that another program has open is waited for before it is
// rewritten in place instead of replaced.
constexpr int OpenWaits = 100;
constexpr int OpenWaitMilliseconds = 10;

// Writes all of data where the file's pointer stands.
QString writeAll(HANDLE file, QByteArrayView data)
{
    qint64 done = 0;
    while (done < data.size()) {
        DWORD wrote = 0;
        const DWORD chunk = DWORD(qMin<qint64>(data.size() - done, 1 << 24));
        if (!WriteFile(file, data.data() + done, chunk, &wrote, nullptr) || wrote == 0)
            return reasonFor(GetLastError());
        done += wrote;
    }
    return {};
}

class WindowsOpenForRewrite : public OpenForRewrite
{
public:
    explicit WindowsOpenForRewrite(HANDLE file)
        : m_file(file)
    { }
    QString readAll(QByteArray &contents, qint64 maxSize) override
    {
        Identity ignored;
        DWORD error = 0;
        const ReadStatus status = readOpened(m_file.h, contents, maxSize, ignored, error);
        return status == ReadStatus::Ok ? QString() : reasonFor(status, error);
    }
    QString writeAt(QByteArrayView data, qint64 offset) override
    {
        LARGE_INTEGER at;
        at.QuadPart = offset;
        if (!SetFilePointerEx(m_file.h, at, nullptr, FILE_BEGIN))
            return reasonFor(GetLastError());
        return writeAll(m_file.h, data);
    }
    QString resize(qint64 size) override
    {
        LARGE_INTEGER at;
        at.QuadPart = size;
        if (!SetFilePointerEx(m_file.h, at, nullptr, FILE_BEGIN) || !SetEndOfFile(m_file.h))
            return reasonFor(GetLastError());
        return {};
    }
    QString flush() override
    {
        return FlushFileBuffers(m_file.h) ? QString() : reasonFor(GetLastError());
    }

private:
    Handle m_file;
};

class WindowsWriteSteps : public WriteSteps
{
public:
    using WriteSteps::WriteSteps;
    QString resolve(const FilePath &path) override;
    FilePath file() const override { return FilePath(m_target); }
    FilePath folder() const override { return FilePath(m_folder); }
    QString clearLeftovers() override;
    QString examine(bool &exists) override;
    QString read(bool contentsWanted, QByteArray &contents, bool &busy) override;
    Attempt replace(const QByteArray *current, const QByteArray &data) override;

protected:
    QString openForRewrite(std::unique_ptr<OpenForRewrite> &file, bool &changed) override;
    FilePath backupCopy() const override;
    bool exists(const FilePath &path) const override
    {
        return GetFileAttributesW(wide(path.native()).c_str()) != INVALID_FILE_ATTRIBUTES;
    }
    void remove(const FilePath &path) const override { DeleteFileW(wide(path.native()).c_str()); }

private:
    DWORD createTemporary(Handle &file, QString &temporary) const;
    bool keepProtection(const QString &temporary) const;
    bool stillAsRead() const;

    QString m_target;
    QString m_folder;
    bool m_exists = false;
    BY_HANDLE_FILE_INFORMATION m_examined = {}; // attributes and times, as read
    Identity m_read;
};

QString WindowsWriteSteps::resolve(const FilePath &path)
{
    const QString shown = path.display();
    if (Windows::isDevicePath(shown))
        return QStringLiteral("it is a device, not an ordinary file");
    const QString full = fullPath(shown);
    // The folder as the system names it, so that every spelling of it (another
    // drive letter for the same place, a link on the way) takes one lock.
    const QString folder = finalPathOf(folderOf(full));
    m_folder = folder.isEmpty() ? folderOf(full) : folder;
    m_target = inFolder(m_folder, nameOf(full));
    // A link is resolved once: the file it finally names is the one written,
    // under the name the system gives it.
    const QString file = finalPathOf(m_target);
    if (file.isEmpty())
        return {};
    if (file.compare(m_target, Qt::CaseInsensitive) != 0 && !m_options.followLinks)
        return WriteReason::link();
    m_target = file;
    m_folder = folderOf(file);
    return {};
}

// Removes the new contents that writers of ours that were killed left in the
// folder; only called with the folder's lock held, so none of them is still
// at work. An earlier version of this program moved a file aside, under a
// name ending ".old.tmp", while it replaced it: such a copy is cleared where
// the file written now has been written since, and else kept and named.
QString WindowsWriteSteps::clearLeftovers()
{
    WIN32_FIND_DATAW found;
    const std::wstring pattern = wide(inFolder(m_folder, TemporaryPrefix + QLatin1Char('*')));
    HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return {};
    WIN32_FILE_ATTRIBUTE_DATA target;
    const bool targetExists
        = GetFileAttributesExW(wide(m_target).c_str(), GetFileExInfoStandard, &target);
    QString oldCopy;
    do {
        const QString name = QString::fromWCharArray(found.cFileName);
        if (!name.endsWith(QLatin1String(".tmp"))
            || (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            continue;
        const QString path = inFolder(m_folder, name);
        const bool superseded
            = targetExists && CompareFileTime(&found.ftLastWriteTime, &target.ftLastWriteTime) <= 0;
        if (name.endsWith(OldCopySuffix) && !superseded)
            oldCopy = path;
        else
            DeleteFileW(wide(path).c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return oldCopy;
}

QString WindowsWriteSteps::examine(bool &exists)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    m_exists = exists = GetFileAttributesExW(wide(m_target).c_str(), GetFileExInfoStandard, &data);
    if (!exists) {
        const DWORD error = GetLastError();
        if (error == ERROR_PATH_NOT_FOUND)
            return WriteReason::noSuchFolder(m_folder);
        if (error != ERROR_FILE_NOT_FOUND)
            return reasonFor(error);
        return {};
    }
    m_examined.dwFileAttributes = data.dwFileAttributes;
    m_examined.ftCreationTime = data.ftCreationTime;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return WriteReason::folder();
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && !m_options.followLinks)
        return WriteReason::link();
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) && m_options.respectFilePermissions)
        return WriteReason::readOnly();
    return {};
}

QString WindowsWriteSteps::read(bool contentsWanted, QByteArray &contents, bool &busy)
{
    busy = false;
    std::unique_ptr<Handle> opened;
    DWORD error = 0;
    ReadStatus status = openForReading(m_target, Links::Follow, opened, error);
    if (status == ReadStatus::Ok && contentsWanted)
        status = readOpened(opened->h, contents, m_options.maxSize, m_read, error);
    else if (status == ReadStatus::Ok) {
        BY_HANDLE_FILE_INFORMATION info;
        if (GetFileInformationByHandle(opened->h, &info))
            m_read = Identity::of(info);
    }
    return status == ReadStatus::Ok ? QString() : reasonFor(status, error);
}

// The system's error where no new file could be made; 0 when one was.
DWORD WindowsWriteSteps::createTemporary(Handle &file, QString &temporary) const
{
    DWORD error = ERROR_SUCCESS;
    for (int tries = 0; tries < 16 && !file.ok(); ++tries) {
        temporary = inFolder(m_folder,
            TemporaryPrefix
                + QString::number(QRandomGenerator::global()->generate64() & 0xFFFFFFFFFFull, 36)
                + QStringLiteral(".tmp"));
        file.h = CreateFileW(wide(temporary).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
            FILE_ATTRIBUTE_NORMAL, nullptr);
        error = file.ok() ? ERROR_SUCCESS : GetLastError();
        if (error != ERROR_SUCCESS && error != ERROR_FILE_EXISTS)
            break;
    }
    return error;
}

// Gives the new file the owner, group and access list of the file it
// replaces. False where it cannot: the system refuses that owner to this
// user, or (Wine) no access list can give the file's protection exactly.
bool WindowsWriteSteps::keepProtection(const QString &temporary) const
{
    const Protection old(m_target);
    if (!old.known())
        return true; // a file system without access lists
    const Protection made(temporary);
    if (made.known() && made.text() == old.text())
        return true;
    if (protectionIsUnixMode())
        return false;
    const SECURITY_INFORMATION inheritance = old.isProtected()
        ? PROTECTED_DACL_SECURITY_INFORMATION
        : UNPROTECTED_DACL_SECURITY_INFORMATION;
    return SetNamedSecurityInfoW(const_cast<LPWSTR>(wide(temporary).c_str()), SE_FILE_OBJECT,
               Protection::What | inheritance, old.owner, old.group, old.dacl, nullptr)
        == ERROR_SUCCESS;
}

bool WindowsWriteSteps::stillAsRead() const
{
    if (!m_exists)
        return GetFileAttributesW(wide(m_target).c_str()) == INVALID_FILE_ATTRIBUTES;
    std::unique_ptr<Handle> opened;
    DWORD error = 0;
    BY_HANDLE_FILE_INFORMATION info;
    return openForReading(m_target, Links::Follow, opened, error) == ReadStatus::Ok
        && GetFileInformationByHandle(opened->h, &info) && Identity::of(info) == m_read;
}

// The new contents go into a temporary file beside the file, flushed, with
// the file's protection and attributes, which one rename (MoveFileExW; not
// ReplaceFileW, which moves the file aside first) then puts in its place: at
// every moment the file is there, old or new.
Attempt WindowsWriteSteps::replace(const QByteArray *current, const QByteArray &data)
{
    Handle file(INVALID_HANDLE_VALUE);
    QString temporary;
    if (const DWORD refused = createTemporary(file, temporary); refused != ERROR_SUCCESS) {
        if (refused != ERROR_ACCESS_DENIED)
            return Attempt::failed(reasonFor(refused));
        if (!m_exists)
            return Attempt::failed(administratorsOnly());
        return rewriteInPlace(
            current, data, QStringLiteral("the folder does not allow a new file in it"));
    }
    const std::wstring replacement = wide(temporary);
    const auto discard = [&file, &replacement] {
        if (file.ok())
            CloseHandle(file.h);
        file.h = INVALID_HANDLE_VALUE;
        DeleteFileW(replacement.c_str());
    };
    if (m_exists && !keepProtection(temporary)) {
        discard();
        return rewriteInPlace(current, data,
            QStringLiteral("a new file could not keep the file's owner or access list"));
    }
    QString unwritten = writeAll(file.h, data);
    if (unwritten.isEmpty() && m_exists) {
        // Its attributes (hidden, system, archive...) and creation time.
        FILE_BASIC_INFO basic = {};
        basic.CreationTime.LowPart = m_examined.ftCreationTime.dwLowDateTime;
        basic.CreationTime.HighPart = LONG(m_examined.ftCreationTime.dwHighDateTime);
        basic.FileAttributes
            = (m_examined.dwFileAttributes
                  & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE
                      | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED))
            | FILE_ATTRIBUTE_NORMAL;
        if (basic.FileAttributes != FILE_ATTRIBUTE_NORMAL)
            basic.FileAttributes &= ~DWORD(FILE_ATTRIBUTE_NORMAL);
        if (!SetFileInformationByHandle(file.h, FileBasicInfo, &basic, sizeof basic))
            unwritten = reasonFor(GetLastError());
    }
    if (unwritten.isEmpty() && !FlushFileBuffers(file.h))
        unwritten = reasonFor(GetLastError());
    if (!unwritten.isEmpty()) {
        discard();
        return Attempt::failed(unwritten);
    }
    CloseHandle(file.h);
    file.h = INVALID_HANDLE_VALUE;
    if (!stillAsRead()) {
        discard();
        return Attempt::retry();
    }
    const std::wstring target = wide(m_target);
    // Where the file is missing, a file that appeared since is not
    // overwritten: it is read and changed on the next attempt.
    const DWORD replacing = m_exists ? MOVEFILE_REPLACE_EXISTING : 0;
    DWORD error = ERROR_SUCCESS;
    // A file another program has open cannot be replaced (Windows: unless it
    // shares delete; Wine: at all); readers hold it for moments.
    for (int wait = 0; wait < OpenWaits; ++wait) {
        if (MoveFileExW(replacement.c_str(), target.c_str(), replacing | MOVEFILE_WRITE_THROUGH))
            return Attempt::done();
        error = GetLastError();
        if (!m_exists || (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION))
            break;
        Sleep(OpenWaitMilliseconds);
        if (!stillAsRead()) {
            discard();
            return Attempt::retry();
        }
    }
    discard();
    if (!m_exists && (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS))
        return Attempt::retry();
    // Kept open all along, or this user may change the file but not
    // replace it: in place, after a backup copy.
    if (m_exists && (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION))
        return rewriteInPlace(current, data,
            QStringLiteral("it could not be replaced (another program keeps it open, or "
                           "Windows lets this user change it but not replace it)"));
    return Attempt::failed(reasonFor(error));
}

QString WindowsWriteSteps::openForRewrite(std::unique_ptr<OpenForRewrite> &file, bool &changed)
{
    HANDLE opened = CreateFileW(wide(m_target).c_str(), GENERIC_READ | GENERIC_WRITE,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (opened == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error == ERROR_ACCESS_DENIED ? administratorsOnly() : reasonFor(error);
    }
    file = std::make_unique<WindowsOpenForRewrite>(opened);
    BY_HANDLE_FILE_INFORMATION info;
    changed = !GetFileInformationByHandle(opened, &info) || !(Identity::of(info) == m_read);
    return {};
}

FilePath WindowsWriteSteps::backupCopy() const
{
    // One copy per file, named for it and told apart by its full path.
    const QString tag = QString::fromLatin1(
        QCryptographicHash::hash(m_target.toLower().toUtf8(), QCryptographicHash::Sha1)
            .toHex()
            .left(8));
    return FilePath(inFolder(fullPath(m_options.backupFolder.native()),
        nameOf(m_target) + QLatin1Char('.') + tag + QStringLiteral(".backup")));
}

} // namespace

WriteResult createPrivateFolders(const FilePath &path)
{
    // Made under the user's local application data, a folder takes its access
    // list from there: this user's alone.
    const QString full = fullPath(path.native());
    for (qsizetype at = full.indexOf(QLatin1Char('\\'), 3);;
         at = full.indexOf(QLatin1Char('\\'), at + 1)) {
        const QString part = at < 0 ? full : full.left(at);
        const DWORD error = CreateDirectoryW(wide(part).c_str(), nullptr) ? 0 : GetLastError();
        if (at < 0 && error != 0 && error != ERROR_ALREADY_EXISTS)
            return folderFailure(FilePath(full), reasonFor(error));
        if (at < 0)
            break;
    }
    const DWORD attributes = GetFileAttributesW(wide(full).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return folderFailure(FilePath(full), fileInTheWay());
    return WriteResult::success();
}

ReadResult<QByteArray> readRegularFile(const FilePath &path, qint64 maxSize, Links links)
{
    QByteArray contents;
    std::unique_ptr<Handle> opened;
    DWORD error = 0;
    ReadStatus status = openForReading(path.display(), links, opened, error);
    Identity ignored;
    if (status == ReadStatus::Ok)
        status = readOpened(opened->h, contents, maxSize, ignored, error);
    if (status != ReadStatus::Ok)
        return ReadResult<QByteArray>::failure(reasonFor(status, error));
    return ReadResult<QByteArray>::success(std::move(contents));
}

FolderLock::FolderLock(const FilePath &folder, const FilePath &)
{
    // A mutex named after the folder, for this session: our writers wait
    // for each other; a writer that dies lets go of it.
    const QByteArray id = QCryptographicHash::hash(
        fullPath(folder.native()).toLower().toUtf8(), QCryptographicHash::Sha1)
                              .toHex();
    const std::wstring name = wide(QStringLiteral("Local\\Welcora-folder-") + QLatin1String(id));
    HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
    if (!mutex)
        return; // no lock to be had: go on without
    const DWORD waited = WaitForSingleObject(mutex, 10000);
    if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) {
        m_handle = reinterpret_cast<qintptr>(mutex);
        return;
    }
    CloseHandle(mutex);
    m_busy = true;
}

FolderLock::~FolderLock()
{
    if (m_handle == -1)
        return;
    HANDLE mutex = reinterpret_cast<HANDLE>(m_handle);
    ReleaseMutex(mutex);
    CloseHandle(mutex);
}

std::unique_ptr<WriteSteps> platformWriteSteps(const AtomicWriteOptions &options)
{
    return std::make_unique<WindowsWriteSteps>(options);
}

FilePath programFolder()
{
    std::wstring self(32768, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, self.data(), DWORD(self.size()));
    if (length == 0 || length >= self.size())
        return FilePath(QDir::toNativeSeparators(QCoreApplication::applicationDirPath()));
    return FilePath(folderOf(QString::fromWCharArray(self.data(), int(length))));
}

QString programFileName(const QString &name)
{
    return name + QStringLiteral(".exe");
}

QList<QString> commandLine(int, char **)
{
    int count = 0;
    wchar_t **wide = CommandLineToArgvW(GetCommandLineW(), &count);
    QList<QString> arguments;
    for (int i = 1; wide && i < count; ++i)
        arguments.append(QString::fromWCharArray(wide[i]));
    LocalFree(wide);
    return arguments;
}

FilePath stateFolder()
{
    const QString local = qEnvironmentVariable("LOCALAPPDATA");
    return FilePath(local.isEmpty() ? QString() : local + QStringLiteral("\\Welcora"));
}

} // namespace FileIo
