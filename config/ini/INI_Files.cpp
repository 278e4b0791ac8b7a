#include "INI_Files.h"

#include "FileAccess.h"

namespace INI_Files {

QByteArray ReadIniValue(const FilePath &path, const QByteArray &section, const QByteArray &key)
{
    return valueIn(readIniFile(path).value, section, key); // unreadable reads as ""
}

ReadResult<QByteArray> readIniFile(const FilePath &path)
{
    return FileIo::readRegularFile(path, FileIo::MaxFileBytes);
}

FilePath backupFolder()
{
    // Per user, beside the program's other state.
    const FilePath state = FileIo::stateFolder();
    return FilePath(state.isEmpty() ? QString() : state.display() + QStringLiteral("/backups"));
}

WriteResult WriteIniValue(
    const FilePath &path, const QByteArray &section, const QByteArray &key, const QByteArray &value)
{
    FileIo::AtomicWriteOptions options;
    options.backupFolder = backupFolder();
    return FileIo::rewriteFile(
        path, [&](const QByteArray &contents) { return withValue(contents, section, key, value); },
        options);
}

} // namespace INI_Files
