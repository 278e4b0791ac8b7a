#include "FolderSettingsStore.h"

#include "FileAccess.h"
#include "PosixFiles.h"
#include "SystemText.h"

namespace {

// A name becomes one path component, so it must not be able to name anything
// else: no empty name, no "." or "..", no separator, no NUL.
bool isSafeName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

} // namespace

QString FolderStore::pathOf(
    const QString &root, const QString &application, const QString &section, const QString &key)
{
    if (!isSafeName(application) || !isSafeName(section) || !isSafeName(key))
        return {};
    return root + QLatin1Char('/') + application + QLatin1Char('/') + section + QLatin1Char('/')
        + key;
}

QString SettingsStore::defaultPlace()
{
    return QFile::decodeName(FileIo::userFolder("XDG_CONFIG_HOME", ".config"));
}

ReadResult<QString> SettingsStore::load(
    const QString &application, const QString &section, const QString &key) const
{
    using Result = ReadResult<QString>;
    const QString path = FolderStore::pathOf(m_place, application, section, key);
    if (path.isEmpty() || m_place.isEmpty())
        return {};
    const QString shown = QStringLiteral("\"%1\"").arg(path);
    const FileIo::Contents file
        = FileIo::readRegularFile(path, MaxSettingBytes, FileIo::Links::Refuse);
    if (file.status == FileIo::ReadStatus::Missing)
        return {};
    if (file.status == FileIo::ReadStatus::TooLarge)
        return tooLarge(shown);
    if (!file.ok())
        return unreadable(shown, file.unread);
    std::optional<QString> value = SystemText::fromUtf8(file.bytes);
    if (!value)
        return notText(shown, QStringLiteral("UTF-8 text"));
    return Result::success(*value);
}

WriteResult SettingsStore::save(
    const QString &application, const QString &section, const QString &key, const QString &value)
{
    const QString path = FolderStore::pathOf(m_place, application, section, key);
    if (path.isEmpty()) {
        return unusableName(application, section, key, QStringLiteral("file name"));
    }
    const QByteArray bytes = value.toUtf8();
    if (bytes.size() > MaxSettingBytes)
        return notSaved(QStringLiteral("\"%1\"").arg(path), tooLargeToSave());
    if (m_place.isEmpty())
        return nowhereToSave();
    const QString folder = m_place + QLatin1Char('/') + application + QLatin1Char('/') + section;
    if (WriteResult made = FileIo::createPrivateFolders(folder); !made.ok())
        return made;
    FileIo::AtomicWriteOptions options;
    options.ownerOnly = true;
    options.followLinks = false;
    // The store's files are ours: a value is replaced (and its file made 0600
    // again) whatever its permission bits say.
    options.respectFilePermissions = false;
    return FileIo::writeAtomically(path, bytes, options);
}
