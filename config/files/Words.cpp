// The words of the file layer: the reasons more than one platform gives,
// and the sentences that carry a reason out of config/.

#include "FileAccess.h"

namespace FileIo {

namespace Reason {

// Maps a read status to its reason fragment; Ok gives an empty string, meaning no failure, and the
// caller passes in the two reasons that differ by platform.
QString ofRead(ReadStatus status, const QString &notRegular, const QString &unreadable)
{
    switch (status) {
    case ReadStatus::Ok:
        return {};
    case ReadStatus::Missing:
        return noSuchFile();
    case ReadStatus::Folder:
        return folder();
    case ReadStatus::NotRegular:
        return notRegular;
    case ReadStatus::Link:
        return linkNotFollowed();
    case ReadStatus::Unreadable:
        return unreadable;
    case ReadStatus::TooLarge:
        // The limit appears in whole megabytes, rounded down by integer division.
        return QStringLiteral("the file is larger than %1 MB, too large for an INI file")
            .arg(MaxFileBytes / (1024 * 1024));
    }
    // Reached only for a value outside the listed statuses.
    return {};
}

QString folder()
{
    return QStringLiteral("it is a folder, not a file");
}

QString link()
{
    return QStringLiteral("it is a symbolic link, which is not written through");
}

QString readOnly()
{
    return QStringLiteral("the file is read-only");
}

QString noSuchFolder(const QString &folder)
{
    return QStringLiteral("the folder \"%1\" does not exist").arg(folder);
}

QString fileInTheWay()
{
    return QStringLiteral("a file of that name is in the way");
}

QString linkNotFollowed()
{
    return QStringLiteral("it is a symbolic link, which is not followed");
}

QString anotherUsers()
{
    return QStringLiteral("it belongs to another user");
}

QString noSuchFile()
{
    return QStringLiteral("there is no such file");
}

QString folderMissing()
{
    return QStringLiteral("the folder does not exist");
}

QString permissionDenied()
{
    return QStringLiteral("permission denied");
}

QString diskFull()
{
    return QStringLiteral("the disk is full");
}

QString pathTooLong()
{
    return QStringLiteral("the path is too long");
}

QString diskError()
{
    return QStringLiteral("the disk reported an input/output error");
}

// Though it reads as instructions, it is still a fragment with no final period, since the sentence
// around it adds one.
QString administratorsOnly()
{
    return QStringLiteral("Windows lets only administrators change it; to save it, close "
                          "Welcora, right-click Welcora and choose \"Run as administrator\", "
                          "then save again");
}

// Fits a system error message into the reason slot: trimmed, trailing periods removed and the
// first letter lowered, because the wrapping sentence supplies its own ending; "Access is denied."
// becomes "access is denied". Empty input stays empty.
QString fromSystem(const QString &words)
{
    QString reason = words.trimmed();
    while (reason.endsWith(QLatin1Char('.')))
        reason.chop(1);
    if (!reason.isEmpty())
        reason[0] = reason[0].toLower();
    return reason;
}

} // namespace Reason

// Unlike writeFailure, this answers the bare sentence rather than a WriteResult.
QString readFailure(const FilePath &path, const QString &reason)
{
    if (path.isEmpty())
        return QStringLiteral("Could not read the file: no path was given.");
    return QStringLiteral("Could not read \"%1\": %2.").arg(path.display(), reason);
}

WriteResult writeFailure(const FilePath &path, const QString &reason)
{
    if (path.isEmpty())
        return WriteResult::failure(QStringLiteral("Could not write the file: no path was given."));
    return WriteResult::failure(
        QStringLiteral("Could not write \"%1\": %2.").arg(path.display(), reason));
}

WriteResult folderFailure(const FilePath &folder, const QString &reason)
{
    return WriteResult::failure(
        QStringLiteral("Could not use the folder \"%1\": %2.").arg(folder.display(), reason));
}

WriteResult createPrivateFolders(const FilePath &path)
{
    const FolderProblem problem = makePrivateFolders(path);
    // The sentence names problem.folder, the folder the problem reports, rather than path.
    return problem.ok() ? WriteResult::success() : folderFailure(problem.folder, problem.reason);
}

} // namespace FileIo
