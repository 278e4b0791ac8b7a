// The POSIX side of FileIo in words: the system's errors as reasons that
// complete a sentence.

#include "PosixFiles.h"

#include <cerrno>
#include <cstring>

namespace FileIo {

// Several error numbers map to one reason: EACCES and EPERM both give permission denied. Any
// number not listed falls through to the system's own strerror text, decoded from the local
// encoding.
QString reasonFor(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
        return Reason::permissionDenied();
    case EROFS:
        return QStringLiteral("the file system is read-only");
    case ENOSPC:
        return Reason::diskFull();
    case EDQUOT:
        return QStringLiteral("the disk quota is used up");
    case EISDIR:
        return Reason::folder();
    case ENOENT:
        return Reason::folderMissing();
    case ENOTDIR:
        return QStringLiteral("a part of the path is not a folder");
    case ENAMETOOLONG:
        return Reason::pathTooLong();
    case ELOOP:
        return QStringLiteral("the path has too many symbolic links");
    case EIO:
        return Reason::diskError();
    default:
        break;
    }
    return Reason::fromSystem(QString::fromLocal8Bit(std::strerror(error)));
}

QString readReason(ReadStatus status, int error)
{
    // Only an Unreadable status carries the error number's words; for every other status the
    // detail passed on is empty, so a stale errno from an earlier call never shows.
    return Reason::ofRead(status, QStringLiteral("it is not an ordinary file"),
        status == ReadStatus::Unreadable ? reasonFor(error) : QString());
}

} // namespace FileIo
