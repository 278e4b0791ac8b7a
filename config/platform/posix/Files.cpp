#include "FileAccess.h"

#include "PosixFiles.h"

#include <QCoreApplication>
#include <QFile>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace FileIo {

namespace Posix {

QByteArray folderOf(const QByteArray &path)
{
    const int slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    if (slash == 0)
        return QByteArrayLiteral("/");
    return path.left(slash);
}

QByteArray nameOf(const QByteArray &path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

// An identity that cannot be set answers the one in force.
uid_t actingUid()
{
    return uid_t(::setfsuid(uid_t(-1)));
}

gid_t actingGid()
{
    return gid_t(::setfsgid(gid_t(-1)));
}

// Follows a chain of symbolic links to the file it finally names (which
// need not exist). Relative link targets are taken from the link's folder.
bool resolveLinks(QByteArray path, QByteArray &resolved, int &error)
{
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(path.constData(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            resolved = path;
            return true;
        }
        QByteArray target(PATH_MAX, Qt::Uninitialized);
        const ssize_t length = ::readlink(path.constData(), target.data(), target.size());
        if (length < 0 || length >= target.size()) {
            error = length < 0 ? errno : ENAMETOOLONG;
            return false;
        }
        target.truncate(length);
        path = target.startsWith('/') ? target : folderOf(path) + '/' + target;
    }
    error = ELOOP;
    return false;
}

bool writeAll(int fd, QByteArrayView data, off_t offset, int &error)
{
    const char *cursor = data.constData();
    qint64 left = data.size();
    while (left > 0) {
        const ssize_t written = ::pwrite(fd, cursor, size_t(left), offset);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            return false;
        }
        cursor += written;
        offset += written;
        left -= written;
    }
    return true;
}

void syncFolder(const QByteArray &folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

ReadStatus readOpenFile(
    int fd, qint64 expectedSize, QByteArray &contents, qint64 maxSize, int &error)
{
    contents.clear();
    if (expectedSize > maxSize)
        return ReadStatus::TooLarge;
    // Read the size fstat gave, then whatever the file has grown by since,
    // without ever going past the limit.
    contents.resize(qsizetype(expectedSize));
    qint64 filled = 0;
    bool failed = false;
    while (filled < contents.size()) {
        const ssize_t got = ::read(fd, contents.data() + filled, size_t(contents.size() - filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            failed = got < 0;
            error = errno;
            break;
        }
        filled += got;
    }
    contents.truncate(qsizetype(filled));
    char more[65536];
    while (!failed && filled == expectedSize) {
        const ssize_t got = ::read(fd, more, sizeof more);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            failed = got < 0;
            error = errno;
            break;
        }
        if (contents.size() + got > maxSize) {
            contents.clear();
            return ReadStatus::TooLarge;
        }
        contents.append(more, got);
    }
    if (failed) {
        contents.clear();
        return ReadStatus::Unreadable;
    }
    return ReadStatus::Ok;
}

} // namespace Posix

namespace {

ReadStatus readRegularFile(
    const FilePath &path, QByteArray &contents, qint64 maxSize, int &lastError, Links links)
{
    contents.clear();
    if (path.isEmpty())
        return ReadStatus::Missing;
    // O_NONBLOCK: opening a FIFO must not wait for a writer.
    const int noFollow = links == Links::Refuse ? O_NOFOLLOW : 0;
    const int fd = ::open(path.native().constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | noFollow);
    struct stat st = {};
    if (fd < 0) {
        lastError = errno;
        if (noFollow && lastError == ELOOP)
            return ReadStatus::Link;
        if (::stat(path.native().constData(), &st) == 0 && !S_ISREG(st.st_mode))
            return S_ISDIR(st.st_mode) ? ReadStatus::Folder : ReadStatus::NotRegular; // a socket
        return lastError == ENOENT || lastError == ENOTDIR ? ReadStatus::Missing
                                                           : ReadStatus::Unreadable;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return S_ISDIR(st.st_mode) ? ReadStatus::Folder : ReadStatus::NotRegular;
    }
    const ReadStatus status = Posix::readOpenFile(fd, st.st_size, contents, maxSize, lastError);
    ::close(fd);
    return status;
}

} // namespace

QByteArray readPart(const FilePath &path, qint64 offset, qint64 length)
{
    // Anything but an ordinary file is not opened at all, and O_NONBLOCK
    // keeps one put in its place meanwhile from holding the open.
    struct stat named;
    if (::stat(path.native().constData(), &named) != 0 || !S_ISREG(named.st_mode))
        return {};
    const int fd = ::open(path.native().constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {};
    QByteArray part;
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && offset >= 0 && length > 0) {
        part.resize(qsizetype(qMin<qint64>(length, qMax<qint64>(0, st.st_size - offset))));
        qint64 filled = 0;
        while (filled < part.size()) {
            const ssize_t got = ::pread(
                fd, part.data() + filled, size_t(part.size() - filled), off_t(offset + filled));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            filled += got;
        }
        part.truncate(qsizetype(filled));
    }
    ::close(fd);
    return part;
}

Contents readRegularFile(const FilePath &path, qint64 maxSize, Links links)
{
    Contents read;
    int error = 0;
    read.status = readRegularFile(path, read.bytes, maxSize, error, links);
    if (!read.ok())
        read.unread = readReason(read.status, error);
    return read;
}

namespace {

// Takes an exclusive flock on fd, waiting up to ten seconds (writers hold it
// for milliseconds). False when another writer held it all that time; true
// as well where the file system has no locks (going on without).
bool lockExclusively(int fd)
{
    for (int attempt = 0; attempt < 1000; ++attempt) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return true;
        const struct timespec pause = {0, 10 * 1000 * 1000};
        ::nanosleep(&pause, nullptr);
    }
    return false;
}

} // namespace

FolderLock::FolderLock(const FilePath &folder, const FilePath &file)
{
    // A folder that does not exist is one we will not be able to write in
    // either; the write itself reports that.
    const int fd = ::open(folder.native().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    m_handle = fd;
    if (fd >= 0 && !lockExclusively(fd)) {
        m_busy = true;
        return;
    }
    // A writer who may not list the folder (mode 0733) cannot lock it: every
    // writer locks the file as well. The file is replaced by a rename, so the
    // lock is on one version of it: taken, it must still be the one named.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Never a FIFO or a device: only an ordinary file is opened.
        struct stat named;
        if (::lstat(file.native().constData(), &named) != 0 || !S_ISREG(named.st_mode))
            return; // not there yet, or no file: the folder's lock alone
        const int opened
            = ::open(file.native().constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (opened < 0)
            return;
        if (!lockExclusively(opened)) {
            ::close(opened);
            m_busy = true;
            return;
        }
        struct stat locked;
        if (::fstat(opened, &locked) == 0 && S_ISREG(locked.st_mode)
            && ::lstat(file.native().constData(), &named) == 0 && locked.st_dev == named.st_dev
            && locked.st_ino == named.st_ino) {
            m_fileHandle = opened;
            return;
        }
        ::close(opened); // replaced while we waited: lock the new one
    }
}

FolderLock::~FolderLock()
{
    if (m_fileHandle >= 0)
        ::close(int(m_fileHandle));
    if (m_handle >= 0)
        ::close(int(m_handle)); // releases the lock
}

namespace {

// A folder of the user's own, and its parents: made private where missing,
// taken as it is where it is there.
FolderProblem makeUsersFolders(const QByteArray &native)
{
    struct stat st;
    if (::stat(native.constData(), &st) == 0)
        return S_ISDIR(st.st_mode)
            ? FolderProblem {}
            : FolderProblem {FilePath::fromNative(native), Reason::fileInTheWay()};
    const QByteArray parent = Posix::folderOf(native);
    if (parent != native && parent != "/" && parent != ".") {
        if (FolderProblem made = makeUsersFolders(parent); !made.ok())
            return made;
    }
    if (::mkdir(native.constData(), 0700) == 0) {
        ::chmod(native.constData(), 0700); // the umask must not widen or narrow it
        return {};
    }
    if (errno == EEXIST)
        return {};
    return {FilePath::fromNative(native), reasonFor(errno)};
}

// One of the program's own folders: never a link, never another user's,
// never open to others.
FolderProblem makeOwnFolder(const QByteArray &native)
{
    const auto problem = [&native](const QString &reason) {
        return FolderProblem {FilePath::fromNative(native), reason};
    };
    struct stat st;
    if (::lstat(native.constData(), &st) != 0) {
        if (errno != ENOENT)
            return problem(reasonFor(errno));
        if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
            return problem(reasonFor(errno));
        if (::lstat(native.constData(), &st) != 0)
            return problem(reasonFor(errno));
    }
    if (S_ISLNK(st.st_mode))
        return problem(Reason::linkNotFollowed());
    if (!S_ISDIR(st.st_mode))
        return problem(Reason::fileInTheWay());
    if (st.st_uid != Posix::actingUid())
        return problem(Reason::anotherUsers());
    if ((st.st_mode & 07777) != 0700 && ::chmod(native.constData(), 0700) != 0)
        return problem(reasonFor(errno));
    return {};
}

} // namespace

FolderProblem makePrivateFolders(const FilePath &path)
{
    QList<QByteArray> own {path.native()};
    while (own.size() < OwnFolders)
        own.prepend(Posix::folderOf(own.first()));
    const QByteArray users = Posix::folderOf(own.first());
    if (users != own.first() && users != "/" && users != ".") {
        if (FolderProblem made = makeUsersFolders(users); !made.ok())
            return made;
    }
    for (const QByteArray &folder : own) {
        if (FolderProblem made = makeOwnFolder(folder); !made.ok())
            return made;
    }
    return {};
}

FilePath programFolder()
{
    // The executable's path as bytes: decoded and encoded again, a folder
    // with bytes that are not UTF-8 would come back changed.
    QByteArray self(PATH_MAX, Qt::Uninitialized);
    const ssize_t length = ::readlink("/proc/self/exe", self.data(), size_t(self.size()));
    if (length > 0 && length < self.size())
        return FilePath::fromNative(Posix::folderOf(self.left(length)));
    return FilePath(QCoreApplication::applicationDirPath());
}

QString programFileName(const QString &name)
{
    return name;
}

QList<QByteArray> commandLine(int argc, char **argv)
{
    QList<QByteArray> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QByteArray(argv[i]));
    return arguments;
}

FilePath stateFolder()
{
    const QByteArray state = userFolder("XDG_STATE_HOME", ".local/state");
    return FilePath::fromNative(state.isEmpty() ? state : state + "/Welcora");
}

QByteArray userFolder(const char *variable, const char *underHome)
{
    // The variables' bytes as they are: a home whose name is not UTF-8 is
    // still that home.
    const QByteArray set = qgetenv(variable);
    if (set.startsWith('/'))
        return set;
    const QByteArray home = qgetenv("HOME");
    return home.isEmpty() ? home : home + '/' + underHome;
}

} // namespace FileIo
