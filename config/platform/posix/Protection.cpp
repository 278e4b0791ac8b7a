// What a file carries on POSIX systems (owner, group, mode, ACL and
// extended attributes), given to the new file that replaces it.

#include "PosixFiles.h"

#include <cerrno>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace FileIo::Posix {

namespace {

mode_t currentUmask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

} // namespace

// Owner and group first (a change of owner clears set-id bits), then the
// mode, then the ACL and extended attributes. cannotKeep: the file carries
// something this writer may not give a new file. An owner-only file keeps
// its owner but not its group, which grants nothing there: a writer acting
// for another account has none of that account's other groups to give it,
// and the file's group may be one the account no longer has.
bool keepAttributes(int fd, const QByteArray &file, const struct stat *old, bool ownerOnly,
    bool &cannotKeep, int &error)
{
    cannotKeep = false;
    const mode_t mode = ownerOnly ? mode_t(0600)
        : old                     ? (old->st_mode & 07777)
                                  : (0666 & ~currentUmask());
    const bool otherOwner = old && old->st_uid != Posix::actingUid();
    const bool otherGroup = old && !ownerOnly && old->st_gid != Posix::actingGid();
    if ((otherOwner || otherGroup)
        && ::fchown(fd, old->st_uid, ownerOnly ? gid_t(-1) : old->st_gid) != 0) {
        cannotKeep = errno == EPERM;
        error = errno;
        return false;
    }
    if (::fchmod(fd, mode) != 0) {
        error = errno;
        return false;
    }
    if (!old || ownerOnly)
        return true;
    // A default ACL of the folder may have given the new file an ACL of its own.
    ::fremovexattr(fd, "system.posix_acl_access");
    const ssize_t length = ::llistxattr(file.constData(), nullptr, 0);
    if (length <= 0)
        return true; // none, or none this file system keeps
    QByteArray names(length, '\0');
    const ssize_t got = ::llistxattr(file.constData(), names.data(), size_t(names.size()));
    for (const QByteArray &attribute : names.left(qMax<ssize_t>(got, 0)).split('\0')) {
        if (attribute.isEmpty())
            continue;
        const ssize_t size = ::lgetxattr(file.constData(), attribute.constData(), nullptr, 0);
        if (size < 0)
            continue;
        QByteArray value(size, '\0');
        const ssize_t read = ::lgetxattr(
            file.constData(), attribute.constData(), value.data(), size_t(value.size()));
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

} // namespace FileIo::Posix
