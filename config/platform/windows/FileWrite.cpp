// Replacing a file on Windows: the new contents go into a new file beside
// it that is given its owner, access list and attributes, and one rename
// puts it in the file's place.

#include "WindowsFiles.h"
#include "WriteSteps.h"

#include <QRandomGenerator>

namespace FileIo {

using namespace Windows;

// What the examination saw of the file (its attributes and creation time,
// for a new file to keep), and the version that was read.
struct FileState
{
    bool exists = false;
    BY_HANDLE_FILE_INFORMATION examined = {};
    Identity identity;
};

namespace {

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
        return status == ReadStatus::Ok ? QString() : readReason(status, error);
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

} // namespace

// The file as this platform names it: its path and its folder, links
// resolved, as the system spells them.
struct WriteSteps::Target
{
    QString file;
    QString folder;
};

WriteSteps::WriteSteps(std::unique_ptr<const Target> target, const AtomicWriteOptions &options)
    : m_target(std::move(target))
    , m_options(options)
{ }

WriteSteps::~WriteSteps() = default;

FilePath WriteSteps::file() const
{
    return FilePath(m_target->file);
}

FilePath WriteSteps::folder() const
{
    return FilePath(m_target->folder);
}

NativePath::Type WriteSteps::fileName() const
{
    return nameOf(m_target->file);
}

FilePath WriteSteps::inFolder(const FilePath &folder, const NativePath::Type &name) const
{
    return FilePath(Windows::inFolder(fullPath(folder.native()), name));
}

QByteArray WriteSteps::pathKey() const
{
    return m_target->file.toLower().toUtf8();
}

bool WriteSteps::exists(const FilePath &path) const
{
    return GetFileAttributesW(wide(path.native()).c_str()) != INVALID_FILE_ATTRIBUTES;
}

void WriteSteps::remove(const FilePath &path) const
{
    DeleteFileW(wide(path.native()).c_str());
}

// Removes the new contents that writers of ours that were killed left in the
// folder; only called with the folder's lock held, so none of them is still
// at work. An earlier version of this program moved a file aside, under a
// name ending ".old.tmp", while it replaced it: such a copy is cleared where
// the file written now has been written since, and else kept and named.
QString WriteSteps::clearLeftovers() const
{
    WIN32_FIND_DATAW found;
    const std::wstring pattern = wide(
        Windows::inFolder(m_target->folder, QLatin1String(TemporaryPrefix) + QLatin1Char('*')));
    HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return {};
    WIN32_FILE_ATTRIBUTE_DATA target;
    const bool targetExists
        = GetFileAttributesExW(wide(m_target->file).c_str(), GetFileExInfoStandard, &target);
    QString oldCopy;
    do {
        const QString name = QString::fromWCharArray(found.cFileName);
        if (!name.endsWith(QLatin1String(".tmp"))
            || (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            continue;
        const QString path = Windows::inFolder(m_target->folder, name);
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

Examined WriteSteps::examine() const
{
    const auto state = std::make_shared<FileState>();
    Examined examined {QString(), false, state};
    WIN32_FILE_ATTRIBUTE_DATA data;
    state->exists = examined.exists
        = GetFileAttributesExW(wide(m_target->file).c_str(), GetFileExInfoStandard, &data);
    if (!examined.exists) {
        const DWORD error = GetLastError();
        if (error == ERROR_PATH_NOT_FOUND)
            return examined.refusing(Reason::noSuchFolder(m_target->folder));
        if (error != ERROR_FILE_NOT_FOUND)
            return examined.refusing(reasonFor(error));
        return examined;
    }
    state->examined.dwFileAttributes = data.dwFileAttributes;
    state->examined.ftCreationTime = data.ftCreationTime;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return examined.refusing(Reason::folder());
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && !m_options.followLinks)
        return examined.refusing(Reason::link());
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) && m_options.respectFilePermissions)
        return examined.refusing(Reason::readOnly());
    return examined;
}

Read WriteSteps::read(const Examined &examined, bool contentsWanted) const
{
    auto state = std::make_shared<FileState>(*examined.seen);
    Read read;
    read.seen = state;
    std::unique_ptr<Handle> opened;
    DWORD error = 0;
    ReadStatus status = openForReading(m_target->file, Links::Follow, opened, error);
    if (status == ReadStatus::Ok && contentsWanted) {
        status = readOpened(opened->h, read.contents, m_options.maxSize, state->identity, error);
    } else if (status == ReadStatus::Ok) {
        BY_HANDLE_FILE_INFORMATION info;
        if (GetFileInformationByHandle(opened->h, &info))
            state->identity = Identity::of(info);
    }
    if (status != ReadStatus::Ok)
        read.unread = readReason(status, error);
    return read;
}

namespace {

// A new temporary file in the folder, under a name of ours; the system's
// error where none could be made, ERROR_SUCCESS when one was.
DWORD createTemporary(const QString &folder, Handle &file, QString &temporary)
{
    DWORD error = ERROR_SUCCESS;
    for (int tries = 0; tries < 16 && !file.ok(); ++tries) {
        temporary = Windows::inFolder(folder,
            QLatin1String(TemporaryPrefix)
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

// Whether the file is still the version that was read (still missing, if
// it was).
bool stillAsRead(const QString &path, const FileState &read)
{
    if (!read.exists)
        return GetFileAttributesW(wide(path).c_str()) == INVALID_FILE_ATTRIBUTES;
    std::unique_ptr<Handle> opened;
    DWORD error = 0;
    BY_HANDLE_FILE_INFORMATION info;
    return openForReading(path, Links::Follow, opened, error) == ReadStatus::Ok
        && GetFileInformationByHandle(opened->h, &info) && Identity::of(info) == read.identity;
}

} // namespace

// The new contents go into a temporary file beside the file, flushed, with
// the file's protection and attributes, which one rename (MoveFileExW; not
// ReplaceFileW, which moves the file aside first) then puts in its place: at
// every moment the file is there, old or new.
Attempt WriteSteps::replace(const Read &read, const QByteArray &data) const
{
    const FileState &seen = *read.seen;
    const bool exists = seen.exists;
    Handle file(INVALID_HANDLE_VALUE);
    QString temporary;
    if (const DWORD refused = createTemporary(m_target->folder, file, temporary);
        refused != ERROR_SUCCESS) {
        if (refused != ERROR_ACCESS_DENIED)
            return Attempt::failed(reasonFor(refused));
        if (!exists)
            return Attempt::failed(Reason::administratorsOnly());
        return Attempt::inPlace(QStringLiteral("the folder does not allow a new file in it"));
    }
    const std::wstring replacement = wide(temporary);
    const auto discard = [&file, &replacement] {
        if (file.ok())
            CloseHandle(file.h);
        file.h = INVALID_HANDLE_VALUE;
        DeleteFileW(replacement.c_str());
    };
    if (exists && !keepProtection(m_target->file, temporary)) {
        discard();
        return Attempt::inPlace(
            QStringLiteral("a new file could not keep the file's owner or access list"));
    }
    QString unwritten = writeAll(file.h, data);
    if (unwritten.isEmpty() && exists) {
        // Its attributes (hidden, system, archive...) and creation time.
        FILE_BASIC_INFO basic = {};
        basic.CreationTime.LowPart = seen.examined.ftCreationTime.dwLowDateTime;
        basic.CreationTime.HighPart = LONG(seen.examined.ftCreationTime.dwHighDateTime);
        basic.FileAttributes
            = (seen.examined.dwFileAttributes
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
    if (!stillAsRead(m_target->file, seen)) {
        discard();
        return Attempt::retry();
    }
    const std::wstring target = wide(m_target->file);
    // Where the file is missing, a file that appeared since is not
    // overwritten: it is read and changed on the next attempt.
    const DWORD replacing = exists ? MOVEFILE_REPLACE_EXISTING : 0;
    DWORD error = ERROR_SUCCESS;
    // A file another program has open cannot be replaced (Windows: unless it
    // shares delete; Wine: at all); readers hold it for moments.
    for (int wait = 0; wait < OpenWaits; ++wait) {
        if (MoveFileExW(replacement.c_str(), target.c_str(), replacing | MOVEFILE_WRITE_THROUGH))
            return Attempt::done();
        error = GetLastError();
        if (!exists || (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION))
            break;
        Sleep(OpenWaitMilliseconds);
        if (!stillAsRead(m_target->file, seen)) {
            discard();
            return Attempt::retry();
        }
    }
    discard();
    if (!exists && (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS))
        return Attempt::retry();
    // Kept open all along, or this user may change the file but not
    // replace it: in place, after a backup copy.
    if (exists && (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION))
        return Attempt::inPlace(
            QStringLiteral("it could not be replaced (another program keeps it open, or "
                           "Windows lets this user change it but not replace it)"));
    return Attempt::failed(reasonFor(error));
}

Opened WriteSteps::openForRewrite(const Read &read) const
{
    Opened opened;
    HANDLE file = CreateFileW(wide(m_target->file).c_str(), GENERIC_READ | GENERIC_WRITE,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        opened.unopened
            = error == ERROR_ACCESS_DENIED ? Reason::administratorsOnly() : reasonFor(error);
        return opened;
    }
    auto rewritten = std::make_unique<WindowsOpenForRewrite>(file);
    BY_HANDLE_FILE_INFORMATION info;
    opened.changed
        = !GetFileInformationByHandle(file, &info) || !(Identity::of(info) == read.seen->identity);
    if (!opened.changed)
        opened.file = std::move(rewritten);
    return opened;
}

Resolved WriteSteps::resolve(const FilePath &path, const AtomicWriteOptions &options)
{
    const QString shown = path.display();
    if (isDevicePath(shown))
        return {QStringLiteral("it is a device, not an ordinary file"), nullptr};
    const QString full = fullPath(shown);
    // The folder as the system names it, so that every spelling of it (another
    // drive letter for the same place, a link on the way) takes one lock.
    const QString finalFolder = finalPathOf(folderOf(full));
    QString folder = finalFolder.isEmpty() ? folderOf(full) : finalFolder;
    QString file = Windows::inFolder(folder, nameOf(full));
    // A link is resolved once: the file it finally names is the one written,
    // under the name the system gives it.
    const QString target = finalPathOf(file);
    if (!target.isEmpty()) {
        if (target.compare(file, Qt::CaseInsensitive) != 0 && !options.followLinks)
            return {Reason::link(), nullptr};
        file = target;
        folder = folderOf(target);
    }
    auto resolved = std::make_unique<Target>();
    resolved->file = file;
    resolved->folder = folder;
    return {
        QString(), std::unique_ptr<const WriteSteps>(new WriteSteps(std::move(resolved), options))};
}

} // namespace FileIo
