// The obstacles that need a POSIX system: root, mounts, another user.

#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <unistd.h>

namespace TestFiles {

bool isRoot()
{
    return ::geteuid() == 0;
}

std::optional<QByteArray> platformIniValue(const QString &, const QByteArray &, const QByteArray &)
{
    // No platform INI reader exists here, so callers always get nothing to compare against.
    return std::nullopt;
}

static bool run(const QStringList &arguments)
{
    // Only exit code 0 from mount counts as success.
    return QProcess::execute(QStringLiteral("mount"), arguments) == 0;
}

ScopedMount ScopedMount::tinyTmpfs(const QString &folder, int kilobytes)
{
    // Without root, or if mount fails, the empty folder makes ok() false and the destructor
    // unmounts nothing.
    if (isRoot()
        && run({"-t", "tmpfs", "-o", QStringLiteral("size=%1k").arg(kilobytes), "tmpfs", folder}))
        return ScopedMount(folder);
    return ScopedMount(QString());
}

ScopedMount ScopedMount::readOnlyBind(const QString &folder)
{
    // The folder is first bound onto itself and then remounted read-only in a second step.
    if (!isRoot() || !run({"--bind", folder, folder}))
        return ScopedMount(QString());
    // The object is made before the remount, so if the remount fails its destructor still undoes
    // the bind.
    ScopedMount mount(folder);
    if (!run({"-o", "remount,bind,ro", folder, folder}))
        return ScopedMount(QString());
    return mount;
}

// Emptying the source's folder keeps the moved-from object from unmounting a second time.
ScopedMount::ScopedMount(ScopedMount &&other) noexcept
    : m_folder(std::exchange(other.m_folder, QString()))
{ }

ScopedMount::~ScopedMount()
{
    if (!m_folder.isEmpty())
        QProcess::execute(QStringLiteral("umount"), {m_folder});
}

ScopedMount ScopedMount::ext2(const QString &folder, const QString &image, int kilobytes)
{
    if (!isRoot())
        return ScopedMount(QString());
    QFile file(image);
    // The image is sized to kilobytes × 1024 bytes (64 gives 65536) before mkfs.ext2 formats it
    // with 1 KB blocks; -F formats a plain file without asking.
    if (!file.open(QIODevice::WriteOnly) || !file.resize(qint64(kilobytes) * 1024))
        return ScopedMount(QString());
    file.close();
    if (QProcess::execute(QStringLiteral("mkfs.ext2"), {"-q", "-F", "-b", "1024", image}) != 0
        || !run({"-o", "loop", image, folder}))
        return ScopedMount(QString());
    return ScopedMount(folder);
}

QString copyForNobody(const QString &program, const QString &folder)
{
    const QString copy = folder + QStringLiteral("/") + QFileInfo(program).fileName();
    // An earlier copy is removed first, because QFile::copy does not overwrite an existing file.
    QFile::remove(copy);
    QFile::copy(program, copy);
    // Mode 0755: the other user may read and run the copy but not change it.
    QFile::setPermissions(copy,
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
            | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
            | QFileDevice::ExeOther);
    return copy;
}

int runAsNobody(
    const QString &program, const QStringList &arguments, const QStringList &environment)
{
    const QString id = QString::number(NobodyId);
    // setpriv sets the real and effective user and group to 65534 and clears the extra groups; env
    // then adds the NAME=value entries before starting the program.
    return QProcess::execute(QStringLiteral("setpriv"),
        QStringList {"--reuid=" + id, "--regid=" + id, "--clear-groups", "--", "env"} + environment
            + QStringList {program} + arguments);
}

void fillUp(const QString &folder)
{
    QFile filler(folder + QStringLiteral("/filler"));
    if (!filler.open(QIODevice::WriteOnly))
        return;
    const QByteArray block(4096, 'x');
    // Writing 4 KB blocks first is faster, and single bytes then fill the rest until a write or
    // flush fails; flushing each time makes the failure show on the write that caused it.
    while (filler.write(block) == block.size() && filler.flush()) { }
    const QByteArray byte(1, 'x');
    while (filler.write(byte) == 1 && filler.flush()) { }
}

} // namespace TestFiles
