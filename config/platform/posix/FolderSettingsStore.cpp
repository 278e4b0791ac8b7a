#include "FolderSettingsStore.h"

#include "FileAccess.h"
#include "PosixFiles.h"
#include "SystemText.h"

#include <pwd.h>
#include <sys/fsuid.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <vector>

namespace {

// Sets this thread's supplementary groups alone (glibc's setgroups() sets
// every thread's), with the call that takes full 32-bit group ids: on 32-bit
// x86 and ARM the plain setgroups call takes 16-bit ones, and setgroups32 is
// the one to use.
long setThreadGroups(size_t count, const gid_t *groups)
{
#ifdef SYS_setgroups32
    return ::syscall(SYS_setgroups32, count, groups);
#else
    return ::syscall(SYS_setgroups, count, groups);
#endif
}

// While it lives, the file system sees this thread as the account, and as
// none of this program's other groups: what is written is the account's
// own, and nothing is written where the account could not write. Linux's
// file-system identity and these system calls change this thread alone.
class ActingAs
{
public:
    explicit ActingAs(const std::optional<NativeAccount::Type> &account)
    {
        if (!account)
            return;
        m_active = true;
        m_groups.resize(size_t(qMax(0, ::getgroups(0, nullptr))));
        if (::getgroups(int(m_groups.size()), m_groups.data()) < 0)
            m_groups.clear();
        m_gid = gid_t(::setfsgid(account->gid));
        m_uid = uid_t(::setfsuid(account->uid));
        m_ok = setThreadGroups(0, nullptr) == 0 && FileIo::Posix::actingUid() == account->uid
            && FileIo::Posix::actingGid() == account->gid;
    }
    ~ActingAs()
    {
        if (!m_active)
            return;
        ::setfsuid(m_uid);
        ::setfsgid(m_gid);
        setThreadGroups(m_groups.size(), m_groups.data());
    }
    ActingAs(const ActingAs &) = delete;
    ActingAs &operator=(const ActingAs &) = delete;

    bool ok() const { return !m_active || m_ok; }

private:
    bool m_active = false;
    bool m_ok = false;
    uid_t m_uid = 0;
    gid_t m_gid = 0;
    std::vector<gid_t> m_groups;
};

// A name becomes one path component, so it must not be able to name anything
// else: no empty name, no "." or "..", no separator, no NUL.
bool isSafeName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

} // namespace

FilePath FolderStore::pathOf(
    const FilePath &root, const QString &application, const QString &section, const QString &key)
{
    if (!isSafeName(application) || !isSafeName(section) || !isSafeName(key))
        return FilePath(QString());
    return root.inside(application).inside(section).inside(key);
}

std::unique_ptr<SettingsStore> SettingsStore::forAccount(
    const NativeAccount::Type &account, QString &whyNot)
{
    // Its home as the password database gives it, where a service of that
    // account starts (with no XDG variables): <home>/.config.
    std::vector<char> buffer(16384);
    struct passwd entry;
    struct passwd *found = nullptr;
    ::getpwuid_r(uid_t(account.uid), &entry, buffer.data(), buffer.size(), &found);
    const QString name
        = found ? QString::fromLocal8Bit(found->pw_name) : QString::number(account.uid);
    if (!found || !found->pw_dir || found->pw_dir[0] != '/') {
        whyNot = noPlaceFor(name);
        return {};
    }
    if (!ActingAs(account).ok()) {
        whyNot = mayNotActFor(name);
        return {};
    }
    // The home's bytes as they are: one whose name is not UTF-8 is still
    // that home.
    auto store = std::make_unique<SettingsStore>(
        FilePath::fromNative(QByteArray(found->pw_dir)).inside(QStringLiteral(".config")));
    store->m_account = account;
    return store;
}

FilePath SettingsStore::defaultPlace()
{
    return FilePath::fromNative(FileIo::userFolder("XDG_CONFIG_HOME", ".config"));
}

ReadResult<QString> SettingsStore::load(
    const QString &application, const QString &section, const QString &key) const
{
    using Result = ReadResult<QString>;
    const FilePath path = FolderStore::pathOf(m_place, application, section, key);
    if (path.isEmpty() || m_place.isEmpty())
        return {};
    const QString shown = QStringLiteral("\"%1\"").arg(path.display());
    const ActingAs acting(m_account);
    if (!acting.ok())
        return unreadable(shown, notActing());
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
    const FilePath path = FolderStore::pathOf(m_place, application, section, key);
    if (path.isEmpty()) {
        return unusableName(application, section, key, QStringLiteral("file name"));
    }
    const QByteArray bytes = value.toUtf8();
    if (bytes.size() > MaxSettingBytes)
        return notSaved(QStringLiteral("\"%1\"").arg(path.display()), tooLargeToSave());
    if (m_place.isEmpty())
        return nowhereToSave();
    const ActingAs acting(m_account);
    if (!acting.ok())
        return notSaved(QStringLiteral("\"%1\"").arg(path.display()), notActing());
    const FilePath folder = m_place.inside(application).inside(section);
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
