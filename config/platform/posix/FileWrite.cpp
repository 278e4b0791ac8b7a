// Replacing a file on POSIX systems: all or nothing, keeping what the file
// carries, against our other writers and noticing those that do not lock.

#include "FileAccess.h"
#include "PosixFiles.h"
#include "WriteSteps.h"

#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace FileIo {

using namespace Posix;

namespace {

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

} // namespace

// What the examination saw of the file (its status, for a new file to
// keep), and the version that was read.
struct FileState
{
    bool exists = false;
    struct stat st = {};
    Identity identity;
};

// The file as this platform names it: its path, links resolved.
struct WriteSteps::Target
{
    QByteArray file;
};

WriteSteps::WriteSteps(std::unique_ptr<const Target> target, const AtomicWriteOptions &options)
    : m_target(std::move(target))
    , m_options(options)
{ }

WriteSteps::~WriteSteps() = default;

Resolved WriteSteps::resolve(const FilePath &path, const AtomicWriteOptions &options)
{
    auto target = std::make_unique<Target>();
    target->file = path.native();
    int error = 0;
    if (options.followLinks && !resolveLinks(path.native(), target->file, error))
        return {reasonFor(error), nullptr};
    return {
        QString(), std::unique_ptr<const WriteSteps>(new WriteSteps(std::move(target), options))};
}

FilePath WriteSteps::file() const
{
    return FilePath::fromNative(m_target->file);
}

FilePath WriteSteps::folder() const
{
    return FilePath::fromNative(folderOf(m_target->file));
}

NativePath::Type WriteSteps::fileName() const
{
    return nameOf(m_target->file);
}

FilePath WriteSteps::inFolder(const FilePath &folder, const NativePath::Type &name) const
{
    return FilePath::fromNative(folder.native() + '/' + name);
}

QByteArray WriteSteps::pathKey() const
{
    return m_target->file;
}

Examined WriteSteps::examine() const
{
    const auto state = std::make_shared<FileState>();
    Examined examined {QString(), false, state};
    struct stat &st = state->st;
    if (::lstat(m_target->file.constData(), &st) == 0) {
        state->exists = examined.exists = true;
        state->identity = Identity::of(st);
        if (S_ISLNK(st.st_mode))
            return examined.refusing(Reason::link());
        if (S_ISDIR(st.st_mode))
            return examined.refusing(Reason::folder());
        if (!S_ISREG(st.st_mode))
            return examined.refusing(QStringLiteral("it is not an ordinary file"));
        if (!m_options.respectFilePermissions)
            return examined;
        if ((st.st_mode & 0222) == 0)
            return examined.refusing(Reason::readOnly());
        if (::access(m_target->file.constData(), W_OK) != 0)
            return examined.refusing(reasonFor(errno));
        return examined;
    }
    if (errno != ENOENT)
        return examined.refusing(reasonFor(errno));
    struct stat folder;
    const QByteArray folderPath = folderOf(m_target->file);
    if (::stat(folderPath.constData(), &folder) != 0 || !S_ISDIR(folder.st_mode))
        return examined.refusing(Reason::noSuchFolder(QFile::decodeName(folderPath)));
    return examined;
}

// Reads the file, unless another program has it open for writing: a read
// lease is refused exactly then (where we may take one: our own file, or as
// root). The lease is let go at once; SIGIO, with which the system would
// ask for it back, is ignored.
Read WriteSteps::read(const Examined &examined, bool contentsWanted) const
{
    Read read;
    read.seen = examined.seen;
    if (!contentsWanted)
        return read; // the version examine saw
    const int fd
        = ::open(m_target->file.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        read.unread = reasonFor(errno);
        return read;
    }
    static const bool ignoringLeaseBreaks = (std::signal(SIGIO, SIG_IGN), true);
    Q_UNUSED(ignoringLeaseBreaks);
    if (::fcntl(fd, F_SETLEASE, F_RDLCK) == 0)
        ::fcntl(fd, F_SETLEASE, F_UNLCK);
    else if (errno == EAGAIN)
        read.busy = true;
    struct stat st;
    int error = 0;
    ReadStatus status = ReadStatus::Unreadable;
    if (!read.busy && ::fstat(fd, &st) == 0) {
        auto state = std::make_shared<FileState>(*examined.seen);
        state->identity = Identity::of(st);
        read.seen = state;
        status = readOpenFile(fd, st.st_size, read.contents, m_options.maxSize, error);
    } else if (!read.busy) {
        error = errno;
    }
    ::close(fd);
    if (!read.busy && status != ReadStatus::Ok)
        read.unread = readReason(status, error);
    return read;
}

namespace {

int newTemporary(const QByteArray &folder, QByteArray &name, int &error)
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
bool nameTemporary(int fd, const QByteArray &folder, QByteArray &name, int &error)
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

} // namespace

Attempt WriteSteps::replace(const Read &read, const QByteArray &data) const
{
    const FileState &target = *read.seen;
    const QByteArray folder = folderOf(m_target->file);
    QByteArray name;
    int error = 0;
    const int fd = newTemporary(folder, name, error);
    if (fd < 0) {
        if ((error == EACCES || error == EPERM) && target.exists)
            return Attempt::inPlace(QStringLiteral("the folder does not allow a new file in it"));
        return Attempt::failed(reasonFor(error));
    }
    bool cannotKeep = false;
    bool ok = keepAttributes(fd, m_target->file, target.exists ? &target.st : nullptr,
        m_options.ownerOnly, cannotKeep, error);
    if (!ok && cannotKeep && target.exists) {
        ::close(fd);
        if (!name.isEmpty())
            ::unlink(name.constData());
        return Attempt::inPlace(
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
    const bool changedUnderUs = ok && !(Identity::atPath(m_target->file) == target.identity);
    if (ok && !changedUnderUs && ::rename(name.constData(), m_target->file.constData()) != 0) {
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

bool WriteSteps::exists(const FilePath &path) const
{
    struct stat st;
    return ::lstat(path.native().constData(), &st) == 0;
}

void WriteSteps::remove(const FilePath &path) const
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
        return status == ReadStatus::Ok ? QString() : readReason(status, error);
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

Opened WriteSteps::openForRewrite(const Read &read) const
{
    Opened opened;
    const int fd = ::open(m_target->file.constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        opened.unopened = reasonFor(errno);
        return opened;
    }
    struct stat st;
    opened.changed = ::fstat(fd, &st) != 0 || !(Identity::of(st) == read.seen->identity);
    if (opened.changed)
        ::close(fd);
    else
        opened.file = std::make_unique<PosixOpenForRewrite>(fd);
    return opened;
}

// Removes what writers of ours that were killed left in the folder. Only
// called with the folder's lock held, so none of them is still at work.
// Their files are the acting account's: this program's own, or, writing for
// another account's store, that account's.
QString WriteSteps::clearLeftovers() const
{
    const QByteArray folder = folderOf(m_target->file);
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
            && S_ISREG(st.st_mode) && st.st_uid == actingUid())
            ::unlinkat(::dirfd(listing), entry->d_name, 0);
    }
    ::closedir(listing);
    return {};
}

} // namespace FileIo
