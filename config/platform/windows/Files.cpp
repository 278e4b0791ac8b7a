// FileIo on Windows: paths are UTF-16, and files are read through handles
// that never open a device. Paths as the system spells them, private
// folders, the folder lock and where the program is.

#include "WindowsFiles.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>

#include <shellapi.h>

namespace FileIo {

namespace Windows {

// Checks run from cheapest to costliest. An empty path counts as Missing, and a device name is
// refused before any system call touches it. A missing file and a missing folder both count as
// Missing. Any other failure is Unreadable, and the system's code is left in error; error is set
// only on those failures.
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
    // Only Links::Refuse stops at a reparse point; with Links::Follow, CreateFileW opens whatever
    // the link names.
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) && links == Links::Refuse)
        return ReadStatus::Link;
    // All three share modes are granted so that reading never blocks another program's write,
    // rename or delete of the file.
    opened = std::make_unique<Handle>(CreateFileW(name.c_str(), GENERIC_READ,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!opened->ok()) {
        error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
            ? ReadStatus::Missing
            : ReadStatus::Unreadable;
    }
    // A name that passes isDevicePath can still reach a pipe or a character device, so the opened
    // handle's type is checked. Anything but a disk file is NotRegular.
    if (GetFileType(opened->h) != FILE_TYPE_DISK)
        return ReadStatus::NotRegular;
    return ReadStatus::Ok;
}

// Reads from the handle's current position until ReadFile reports no more bytes. identity is
// filled only once the handle's information is known.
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
    // The size comes from the high and low halves, e.g. high 1 and low 16 give 4294967312.
    const qint64 size = (qint64(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    // The reported size is refused before anything is allocated, so a huge file never gets a
    // buffer.
    if (size > maxSize)
        return ReadStatus::TooLarge;
    contents.resize(size);
    qint64 done = 0;
    // For a file that does not grow, e.g. 9000 bytes with maxSize 10000: the buffer of 9000 fills,
    // grows to 13096, and the next ReadFile returns 0. The loop then ends and the contents are cut
    // back to 9000. A full buffer already past maxSize gives TooLarge.
    for (;;) {
        if (done == contents.size()) {
            if (contents.size() > maxSize) {
                contents.clear();
                return ReadStatus::TooLarge;
            }
            contents.resize(contents.size() + 4096); // the file grew since
        }
        DWORD got = 0;
        // Each ReadFile asks for at most 16 MiB of what is left in the buffer.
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

// Counts only backslashes, so paths must already use native separators. "C:\a\b.txt" gives "C:\a",
// and "C:\b.txt" gives "C:\", keeping the root. "b.txt" gives ".".
QString folderOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('\\'));
    if (slash < 0)
        return QStringLiteral(".");
    if (slash == 2 && path[1] == QLatin1Char(':'))
        return path.left(3); // C:\ .
    return path.left(slash);
}

// With no backslash, lastIndexOf gives -1, so the whole path is the name.
QString nameOf(const QString &path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('\\')) + 1);
}

// A folder that already ends in a backslash, such as "C:\", gets no second one.
QString inFolder(const QString &folder, const QString &name)
{
    return folder.endsWith(QLatin1Char('\\')) ? folder + name : folder + QLatin1Char('\\') + name;
}

// Resolves relative parts and "..", e.g. "C:/x/../y.txt" becomes "C:\y.txt". Where the system
// fails or the result would not fit the 32768-character buffer, the path is returned with native
// separators only.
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
    // No access is asked for, and FILE_FLAG_BACKUP_SEMANTICS is set, so folders open as well as
    // files, even ones this user may not read.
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
    // "\\?\C:\x" becomes "C:\x", and "\\?\UNC\srv\share\f" becomes "\\srv\share\f". Longer paths
    // keep the prefix, which the wide functions need past MAX_PATH.
    if (final.size() < MAX_PATH) { // shown as the operator would type it
        if (final.startsWith(QLatin1String("\\\\?\\UNC\\")))
            final = QLatin1String("\\\\") + final.mid(8);
        else if (final.startsWith(QLatin1String("\\\\?\\")))
            final = final.mid(4);
    }
    return final;
}

} // namespace Windows

using namespace Windows;

FolderProblem makePrivateFolders(const FilePath &path)
{
    // Made under the user's local application data, a folder takes its access
    // list from there: this user's alone.
    const QString full = fullPath(path.native());
    // The search starts past "C:\" and creates each ancestor in turn: for "C:\a\b", first "C:\a",
    // then "C:\a\b". Errors on ancestors are passed over, and only the last folder's failure,
    // other than already existing, is returned.
    for (qsizetype at = full.indexOf(QLatin1Char('\\'), 3);;
         at = full.indexOf(QLatin1Char('\\'), at + 1)) {
        const QString part = at < 0 ? full : full.left(at);
        const DWORD error = CreateDirectoryW(wide(part).c_str(), nullptr) ? 0 : GetLastError();
        if (at < 0 && error != 0 && error != ERROR_ALREADY_EXISTS)
            return {FilePath(full), reasonFor(error)};
        if (at < 0)
            break;
    }
    // Something of that name that is not a folder is reported as in the way.
    const DWORD attributes = GetFileAttributesW(wide(full).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return {FilePath(full), Reason::fileInTheWay()};
    return {};
}

Contents readRegularFile(const FilePath &path, qint64 maxSize, Links links)
{
    Contents read;
    std::unique_ptr<Handle> opened;
    DWORD error = 0;
    read.status = openForReading(path.display(), links, opened, error);
    Identity ignored;
    if (read.ok())
        read.status = readOpened(opened->h, read.bytes, maxSize, ignored, error);
    if (!read.ok())
        read.unread = readReason(read.status, error);
    return read;
}

// Returns an empty array for a negative offset, a length of zero or less, or a file that cannot be
// opened or positioned. At most 64 MiB are read, and the read stops early at end of file or on an
// error. For example, offset 100 and length 50 in a 120-byte file give 20 bytes.
QByteArray readPart(const FilePath &path, qint64 offset, qint64 length)
{
    std::unique_ptr<Handle> opened;
    DWORD error = 0;
    if (offset < 0 || length <= 0
        || openForReading(path.native(), Links::Follow, opened, error) != ReadStatus::Ok)
        return {};
    LARGE_INTEGER at;
    at.QuadPart = offset;
    if (!SetFilePointerEx(opened->h, at, nullptr, FILE_BEGIN))
        return {};
    QByteArray part(qsizetype(qMin<qint64>(length, 64 * 1024 * 1024)), '\0');
    qsizetype filled = 0;
    while (filled < part.size()) {
        DWORD got = 0;
        if (!ReadFile(opened->h, part.data() + filled, DWORD(part.size() - filled), &got, nullptr)
            || got == 0)
            break;
        filled += qsizetype(got);
    }
    part.truncate(filled);
    return part;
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
    // When no mutex can be made, neither the handle nor the busy flag is set, and the caller goes
    // on unlocked.
    if (!mutex)
        return; // no lock to be had: go on without
    // Waits up to 10 seconds. WAIT_ABANDONED means the last holder died holding it, and ownership
    // passes to this thread all the same. On a timeout the mutex is closed and the folder is
    // marked busy.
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
    // Only a mutex that was actually acquired is released.
    if (m_handle == -1)
        return;
    HANDLE mutex = reinterpret_cast<HANDLE>(m_handle);
    ReleaseMutex(mutex);
    CloseHandle(mutex);
}

FilePath programFolder()
{
    std::wstring self(32768, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, self.data(), DWORD(self.size()));
    // When the module path is unavailable or too long for the buffer, Qt's own application folder
    // is used instead.
    if (length == 0 || length >= self.size())
        return FilePath(QDir::toNativeSeparators(QCoreApplication::applicationDirPath()));
    return FilePath(folderOf(QString::fromWCharArray(self.data(), int(length))));
}

QString programFileName(const QString &name)
{
    return name + QStringLiteral(".exe");
}

// argc and argv are not used. The process's UTF-16 command line is split again, so arguments in
// any script survive, and element 0, the program, is skipped.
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
    // An empty FilePath results when LOCALAPPDATA is unset.
    return FilePath(local.isEmpty() ? QString() : local + QStringLiteral("\\Welcora"));
}

} // namespace FileIo
