// The POSIX side of FileIo in words: the system's errors as reasons that
// complete a sentence.

#include "PosixFiles.h"

#include <cerrno>
#include <cstring>

namespace FileIo {

QString reasonFor(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
        return QStringLiteral("permission denied");
    case EROFS:
        return QStringLiteral("the file system is read-only");
    case ENOSPC:
        return QStringLiteral("the disk is full");
    case EDQUOT:
        return QStringLiteral("the disk quota is used up");
    case EISDIR:
        return Reason::folder();
    case ENOENT:
        return QStringLiteral("the folder does not exist");
    case ENOTDIR:
        return QStringLiteral("a part of the path is not a folder");
    case ENAMETOOLONG:
        return QStringLiteral("the path is too long");
    case ELOOP:
        return QStringLiteral("the path has too many symbolic links");
    case EIO:
        return QStringLiteral("the disk reported an input/output error");
    default:
        break;
    }
    // The system's own words complete a sentence too: no capital, no full stop.
    QString reason = QString::fromLocal8Bit(std::strerror(error));
    while (reason.endsWith(QLatin1Char('.')))
        reason.chop(1);
    if (!reason.isEmpty())
        reason[0] = reason[0].toLower();
    return reason;
}

QString reasonFor(ReadStatus status, int error)
{
    return Reason::ofRead(status, QStringLiteral("it is not an ordinary file"),
        status == ReadStatus::Unreadable ? reasonFor(error) : QString());
}

} // namespace FileIo
