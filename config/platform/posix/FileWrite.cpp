// Replacing a file on POSIX systems: all or nothing, keeping what the file
// carries, against our other writers and noticing those that do not lock.

#include "FileAccess.h"
#include "PosixFiles.h"
#include "WriteSteps.h"

#include <QCryptographicHash>

#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

namespace FileIo {

using namespace Posix;

namespace {

// Our temporaries carry this prefix, so a writer holding the folder's lock
// knows that any it finds were left by a writer that was killed.
constexpr char TemporaryPrefix[] = ".welcora-";

// What identifies a file's contents as read: the same inode, size and times.
struct Identity
{
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    struct timespec modified = {};
    struct timespec changed = {};

    static Identity of(const struct stat &st)
    {
        return {true, st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
    }
    static Identity atPath(const QByteArray &path)
    {
        struct stat st;
        return ::lstat(path.constData(), &st) == 0 ? of(st) : Identity();
    }
    bool operator==(const Identity &o) const
    {
        if (exists != o.exists)
            return false;
        return !exists
            || (device == o.device && inode == o.inode && size == o.size
                && modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec
                && changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec);
    }
};

struct Target
{
    QByteArray path; // the file itself, links resolved
    bool exists = false;
    struct stat st = {};
};

mode_t currentUmask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

class PosixWriteSteps : public WriteSteps
{
public:
    using WriteSteps::WriteSteps;
    QString resolve(const FilePath &path) override;
    FilePath file() const override { return FilePath::fromNative(m_resolved); }
    FilePath folder() const override { return FilePath::fromNative(folderOf(m_resolved)); }
    QString clearLeftovers() override;
    QString examine(bool &exists) override;
    QString read(bool contentsWanted, QByteArray &contents, bool &busy) override;
    Attempt replace(const QByteArray *current, const QByteArray &data) override
    {
        return replaceByRename(m_target, m_read, current, data);
    }

private:
    // current: the contents as read, when they were (the backup copy of a
    // rewrite in place is made of them, not of a second copy in memory).
    Attempt replaceByRename(const Target &target, const Identity &read, const QByteArray *current,
        const QByteArray &data);
    int newTemporary(const QByteArray &folder, QByteArray &name, int &error) const;
    bool nameTemporary(int fd, const QByteArray &folder, QByteArray &name, int &error) const;
    bool keepAttributes(int fd, const Target &target, bool &cannotKeep, int &error) const;
    QString openForRewrite(std::unique_ptr<OpenForRewrite> &file, bool &changed) override;
    FilePath backupCopy() const override;
    bool exists(const FilePath &path) const override;
    void remove(const FilePath &path) const override;

    QByteArray m_resolved;
    Target m_target;
    Identity m_read;
};

QString PosixWriteSteps::resolve(const FilePath &path)
{
    int error = 0;
    if (!m_options.followLinks)
        m_resolved = path.native();
    else if (!resolveLinks(path.native(), m_resolved, error))
        return reasonFor(error);
    return {};
}

QString PosixWriteSteps::examine(bool &exists)
{
    Target &target = m_target;
    target = Target();
    target.path = m_resolved;
    if (::lstat(target.path.constData(), &target.st) == 0) {
        target.exists = exists = true;
        m_read = Identity::of(target.st);
        if (S_ISLNK(target.st.st_mode))
            return WriteReason::link();
        if (S_ISDIR(target.st.st_mode))
            return WriteReason::folder();
        if (!S_ISREG(target.st.st_mode))
            return QStringLiteral("it is not an ordinary file");
        if (!m_options.respectFilePermissions)
            return {};
        if ((target.st.st_mode & 0222) == 0)
            return WriteReason::readOnly();
        if (::access(target.path.constData(), W_OK) != 0)
            return reasonFor(errno);
        return {};
    }
    exists = false;
    m_read = Identity();
    if (errno != ENOENT)
        return reasonFor(errno);
    struct stat folder;
    const QByteArray folderPath = folderOf(target.path);
    if (::stat(folderPath.constData(), &folder) != 0 || !S_ISDIR(folder.st_mode))
        return WriteReason::noSuchFolder(QFile::decodeName(folderPath));
    return {};
}

// Reads the file, unless another program has it open for writing: a read
// lease is refused exactly then (where we may take one: our own file, or as
// root). The lease is let go at once; SIGIO, with which the system would
// ask for it back, is ignored.
QString PosixWriteSteps::read(bool contentsWanted, QByteArray &contents, bool &busy)
{
    busy = false;
    if (!contentsWanted)
        return {}; // the version examine saw
    const Target &target = m_target;
    Identity &identity = m_read;
    const int fd = ::open(target.path.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return reasonFor(errno);
    static const bool ignoringLeaseBreaks = (std::signal(SIGIO, SIG_IGN), true);
    Q_UNUSED(ignoringLeaseBreaks);
    if (::fcntl(fd, F_SETLEASE, F_RDLCK) == 0)
        ::fcntl(fd, F_SETLEASE, F_UNLCK);
    else if (errno == EAGAIN)
        busy = true;
    struct stat st;
    int error = 0;
    ReadStatus status = ReadStatus::Unreadable;
    if (!busy && ::fstat(fd, &st) == 0) {
        identity = Identity::of(st);
        status = readOpenFile(fd, st.st_size, contents, m_options.maxSize, error);
    } else if (!busy) {
        error = errno;
    }
    ::close(fd);
    if (busy || status == ReadStatus::Ok)
        return {};
    return reasonFor(status, error);
}

int PosixWriteSteps::newTemporary(const QByteArray &folder, QByteArray &name, int &error) const
{
    name.clear();
    // Unnamed: a writer killed before the rename leaves nothing behind. It is
    // named through /proc for the rename.
    int fd = -1;
    if (::access("/proc/self/fd", X_OK) == 0) {
        fd = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        if (fd >= 0)
            return fd;
        error = errno;
        if (error != EOPNOTSUPP && error != EISDIR && error != EINVAL)
            return -1;
    }
    // A short name, whatever the length of the file's own.
    name = folder + '/' + TemporaryPrefix + "XXXXXX";
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        error = errno;
    return fd;
}

// Gives an unnamed temporary file a name beside the target, for the rename.
bool PosixWriteSteps::nameTemporary(
    int fd, const QByteArray &folder, QByteArray &name, int &error) const
{
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = folder + '/' + TemporaryPrefix
            + QByteArray::number(quint64(::getpid()) * 1000 + quint64(attempt), 36)
            + QByteArray::number(quint64(::time(nullptr)) % 46656, 36);
        if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW)
            == 0)
            return true;
        error = errno;
        if (error != EEXIST)
            return false;
    }
    return false;
}

// Owner and group first (a change of owner clears set-id bits), then the
// mode, then the ACL and extended attributes. cannotKeep: the file carries
// something this writer may not give a new file.
bool PosixWriteSteps::keepAttributes(
    int fd, const Target &target, bool &cannotKeep, int &error) const
{
    cannotKeep = false;
    const mode_t mode = m_options.ownerOnly ? mode_t(0600)
        : target.exists                     ? (target.st.st_mode & 07777)
                                            : (0666 & ~currentUmask());
    if (target.exists && (target.st.st_uid != ::geteuid() || target.st.st_gid != ::getegid())
        && ::fchown(fd, target.st.st_uid, target.st.st_gid) != 0) {
        cannotKeep = errno == EPERM;
        error = errno;
        return false;
    }
    if (::fchmod(fd, mode) != 0) {
        error = errno;
        return false;
    }
    if (!target.exists || m_options.ownerOnly)
        return true;
    // A default ACL of the folder may have given the new file an ACL of its own.
    ::fremovexattr(fd, "system.posix_acl_access");
    const ssize_t length = ::llistxattr(target.path.constData(), nullptr, 0);
    if (length <= 0)
        return true; // none, or none this file system keeps
    QByteArray names(length, '\0');
    const ssize_t got = ::llistxattr(target.path.constData(), names.data(), size_t(names.size()));
    for (const QByteArray &attribute : names.left(qMax<ssize_t>(got, 0)).split('\0')) {
        if (attribute.isEmpty())
            continue;
        const ssize_t size
            = ::lgetxattr(target.path.constData(), attribute.constData(), nullptr, 0);
        if (size < 0)
            continue;
        QByteArray value(size, '\0');
        const ssize_t read = ::lgetxattr(
            target.path.constData(), attribute.constData(), value.data(), size_t(value.size()));
        if (read < 0)
            continue;
        if (::fsetxattr(fd, attribute.constData(), value.constData(), size_t(read), 0) != 0) {
            cannotKeep = true;
            error = errno;
            return false;
        }
    }
    return true;
}

Attempt PosixWriteSteps::replaceByRename(
    const Target &target, const Identity &read, const QByteArray *current, const QByteArray &data)
{
    const QByteArray folder = folderOf(target.path);
    QByteArray name;
    int error = 0;
    const int fd = newTemporary(folder, name, error);
    if (fd < 0) {
        if ((error == EACCES || error == EPERM) && target.exists)
            return rewriteInPlace(
                current, data, QStringLiteral("the folder does not allow a new file in it"));
        return Attempt::failed(reasonFor(error));
    }
    bool cannotKeep = false;
    bool ok = keepAttributes(fd, target, cannotKeep, error);
    if (!ok && cannotKeep && target.exists) {
        ::close(fd);
        if (!name.isEmpty())
            ::unlink(name.constData());
        return rewriteInPlace(current, data,
            QStringLiteral("a new file could not keep the file's owner, ACL or attributes"));
    }
    ok = ok && writeAll(fd, data, 0, error);
    if (ok && ::fsync(fd) != 0) {
        error = errno;
        ok = false;
    }
    if (ok && name.isEmpty())
        ok = nameTemporary(fd, folder, name, error);
    if (::close(fd) != 0 && ok) {
        error = errno;
        ok = false;
    }
    // Replace only what was read: another program may have written the file since.
    const bool changedUnderUs = ok && !(Identity::atPath(target.path) == read);
    if (ok && !changedUnderUs && ::rename(name.constData(), target.path.constData()) != 0) {
        error = errno;
        ok = false;
    }
    if (!ok || changedUnderUs) {
        if (!name.isEmpty())
            ::unlink(name.constData());
        if (changedUnderUs)
            return Attempt::retry();
        return Attempt::failed(reasonFor(error));
    }
    syncFolder(folder);
    return Attempt::done();
}

FilePath PosixWriteSteps::backupCopy() const
{
    // One copy per file, named for it and told apart by its full path.
    const QByteArray tag
        = QCryptographicHash::hash(m_target.path, QCryptographicHash::Sha1).toHex().left(8);
    return FilePath::fromNative(
        m_options.backupFolder.native() + '/' + nameOf(m_target.path) + '.' + tag + ".backup");
}

bool PosixWriteSteps::exists(const FilePath &path) const
{
    struct stat st;
    return ::lstat(path.native().constData(), &st) == 0;
}

void PosixWriteSteps::remove(const FilePath &path) const
{
    if (::unlink(path.native().constData()) == 0)
        syncFolder(folderOf(path.native()));
}

namespace {

class PosixOpenForRewrite : public OpenForRewrite
{
public:
    explicit PosixOpenForRewrite(int fd)
        : m_fd(fd)
    { }
    ~PosixOpenForRewrite() override { ::close(m_fd); }
    QString readAll(QByteArray &contents, qint64 maxSize) override
    {
        struct stat st;
        int error = 0;
        if (::fstat(m_fd, &st) != 0)
            return reasonFor(errno);
        const ReadStatus status = readOpenFile(m_fd, st.st_size, contents, maxSize, error);
        return status == ReadStatus::Ok ? QString() : reasonFor(status, error);
    }
    QString writeAt(QByteArrayView data, qint64 offset) override
    {
        int error = 0;
        return writeAll(m_fd, data, off_t(offset), error) ? QString() : reasonFor(error);
    }
    QString resize(qint64 size) override
    {
        return ::ftruncate(m_fd, off_t(size)) == 0 ? QString() : reasonFor(errno);
    }
    QString flush() override { return ::fsync(m_fd) == 0 ? QString() : reasonFor(errno); }

private:
    int m_fd;
};

} // namespace

QString PosixWriteSteps::openForRewrite(std::unique_ptr<OpenForRewrite> &file, bool &changed)
{
    const int fd = ::open(m_target.path.constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return reasonFor(errno);
    file = std::make_unique<PosixOpenForRewrite>(fd);
    struct stat st;
    changed = ::fstat(fd, &st) != 0 || !(Identity::of(st) == m_read);
    return {};
}

// Removes what writers of ours that were killed left in the folder. Only
// called with the folder's lock held, so none of them is still at work.
QString PosixWriteSteps::clearLeftovers()
{
    const QByteArray folder = folderOf(m_resolved);
    DIR *listing = ::opendir(folder.constData());
    if (!listing)
        return {};
    const QByteArray prefix(TemporaryPrefix);
    while (const struct dirent *entry = ::readdir(listing)) {
        const QByteArray name(entry->d_name);
        if (!name.startsWith(prefix) || name.size() > prefix.size() + 16)
            continue;
        struct stat st;
        if (::fstatat(::dirfd(listing), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0
            && S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
            ::unlinkat(::dirfd(listing), entry->d_name, 0);
    }
    ::closedir(listing);
    return {};
}

} // namespace

std::unique_ptr<WriteSteps> platformWriteSteps(const AtomicWriteOptions &options)
{
    return std::make_unique<PosixWriteSteps>(options);
}

} // namespace FileIo
