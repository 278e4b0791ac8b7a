/*
 * Carries out the INI entry operations on the file layer. Reads load the whole file through
 * FileIo::readRegularFile, capped at FileIo::MaxFileBytes, and look entries up with valueIn.
 * Writes hand FileIo::rewriteFile a change built on withValue, so each change is computed from the
 * contents just read, under the write loop's lock and retries, with backupFolder() for in-place
 * rewrites.
 */
#include "INI_Files.h"

#include "FileAccess.h"
#include "SystemText.h"

namespace INI_Files {

QByteArray ReadIniValue(const FilePath &path, const QByteArray &section, const QByteArray &key)
{
    // A failed read leaves value empty, so the lookup runs on no text.
    return valueIn(readIniFile(path).value, section, key); // unreadable reads as ""
}

ReadResult<QByteArray> readIniFile(const FilePath &path, Missing missing)
{
    FileIo::Contents file = FileIo::readRegularFile(path, FileIo::MaxFileBytes);
    // Only a missing file can read as empty, and only when the caller asks; folders, links and
    // unreadable files still fail.
    if (file.status == FileIo::ReadStatus::Missing && missing == Missing::IsEmpty)
        return ReadResult<QByteArray>::success({});
    if (!file.ok())
        return ReadResult<QByteArray>::failure(FileIo::readFailure(path, file.unread));
    return ReadResult<QByteArray>::success(std::move(file.bytes));
}

FilePath backupFolder()
{
    // Per user, beside the program's other state.
    const FilePath state = FileIo::stateFolder();
    // With no state folder the result is empty, and a write that must go in place is then refused
    // for lack of a backup folder.
    return state.isEmpty() ? state : state.inside(QStringLiteral("backups"));
}

namespace {

WriteResult rewrite(
    const FilePath &path, const std::function<FileIo::Change(const QByteArray &)> &change)
{
    FileIo::AtomicWriteOptions options;
    options.backupFolder = backupFolder();
    return FileIo::rewriteFile(path, change, options);
}

} // namespace

WriteResult WriteIniValue(
    const FilePath &path, const QByteArray &section, const QByteArray &key, const QByteArray &value)
{
    return rewrite(
        path, [&](const QByteArray &contents) { return withValue(contents, section, key, value); });
}

WriteResult ReplaceIniValue(const FilePath &path, const QByteArray &section, const QByteArray &key,
    const QByteArray &value, const HeldValue &expected)
{
    // Checked on every read of the write loop, so a change made between any
    // read and the replacement is seen too.
    return rewrite(path, [&](const QByteArray &contents) {
        // A refusal sets refused and leaves changed false; the write loop then stops and answers
        // that reason.
        if (heldValueIn(contents, section, key) == expected)
            return withValue(contents, section, key, value);
        FileIo::Change refusal;
        refusal.refused = QStringLiteral("%1 in [%2] was changed by another program meanwhile, "
                                         "so it was left as it is")
                              .arg(SystemText::shown(key), SystemText::shown(section));
        return refusal;
    });
}

} // namespace INI_Files
