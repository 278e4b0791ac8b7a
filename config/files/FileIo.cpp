/*
 * Turns outcomes of the file layer into words: a read status into a reason fragment, and a path
 * with a reason into the failure sentence a WriteResult carries.
 */
#include "FileAccess.h"

namespace FileIo {

QString readFailure(ReadStatus status, const QString &notRegular, const QString &unreadable)
{
    // Ok maps to an empty string, meaning no failure; the two reasons that differ by platform come
    // from the caller.
    switch (status) {
    case ReadStatus::Ok:
        return {};
    case ReadStatus::Missing:
        return QStringLiteral("there is no such file");
    case ReadStatus::Folder:
        return QStringLiteral("it is a folder, not a file");
    case ReadStatus::NotRegular:
        return notRegular;
    case ReadStatus::Link:
        return QStringLiteral("it is a symbolic link, which is not followed");
    case ReadStatus::Unreadable:
        return unreadable;
    case ReadStatus::TooLarge:
        // The limit is shown in whole megabytes, rounded down by integer division.
        return QStringLiteral("the file is larger than %1 MB, too large for an INI file")
            .arg(MaxFileBytes / (1024 * 1024));
    }
    return {};
}

WriteResult writeFailure(const FilePath &path, const QString &reason)
{
    // With no path there is nothing to name, so the reason is dropped.
    if (path.isEmpty())
        return WriteResult::failure(QStringLiteral("Could not write the file: no path was given."));
    return WriteResult::failure(
        QStringLiteral("Could not write \"%1\": %2.").arg(path.display(), reason));
}

WriteResult folderFailure(const FilePath &folder, const QString &reason)
{
    return WriteResult::failure(
        QStringLiteral("Could not create the folder \"%1\": %2.").arg(folder.display(), reason));
}

QString fileInTheWay()
{
    return QStringLiteral("a file of that name is in the way");
}

} // namespace FileIo
