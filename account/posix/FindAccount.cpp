// Linux: the systemd unit whose ExecStart runs a program in Zentaro.ini's
// folder, with its User= (root where there is none); failing that, a running
// process whose program lies there, with its account.

#include "SenderAccount.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QSet>

#include <climits>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace {

// Where systemd keeps the system's unit files, the first taking precedence.
QStringList unitFolders = {QStringLiteral("/etc/systemd/system"),
    QStringLiteral("/run/systemd/system"), QStringLiteral("/usr/local/lib/systemd/system"),
    QStringLiteral("/usr/lib/systemd/system"), QStringLiteral("/lib/systemd/system")};
bool lookAtPrograms = true;

// A unit file is a few kilobytes.
constexpr qint64 MaxUnitBytes = 1024 * 1024;

// The path with its links resolved, or as it is where it does not exist.
QByteArray real(const QByteArray &path)
{
    char resolved[PATH_MAX];
    return ::realpath(path.constData(), resolved) ? QByteArray(resolved) : path;
}

bool inFolder(const QByteArray &program, const QByteArray &folder)
{
    const QByteArray programFolder = real(program.left(program.lastIndexOf('/')));
    return programFolder == folder || programFolder.startsWith(folder + '/');
}

// The program an ExecStart= line runs: its first word, less the prefixes
// systemd allows before it ("-", "@", ":", "+", "!").
QByteArray programOf(QByteArray line)
{
    line = line.trimmed();
    while (!line.isEmpty() && QByteArray("-@:+!").contains(line.front()))
        line.remove(0, 1);
    if (line.startsWith('"'))
        return line.mid(1, line.indexOf('"', 1) - 1);
    const qsizetype end = line.indexOf(' ');
    return end < 0 ? line : line.left(end);
}

struct Unit
{
    QString name;
    QByteArray program;
    QByteArray user; // "" where none is named: root
};

Unit readUnit(const QString &path)
{
    Unit unit;
    unit.name = QFileInfo(path).fileName();
    QFile file(path);
    if (file.size() > MaxUnitBytes || !file.open(QIODevice::ReadOnly))
        return unit;
    bool inService = false;
    for (QByteArray line : file.readAll().split('\n')) {
        line = line.trimmed();
        if (line.startsWith('['))
            inService = line == "[Service]";
        else if (inService && line.startsWith("ExecStart=") && unit.program.isEmpty())
            unit.program = programOf(line.mid(10));
        else if (inService && line.startsWith("User="))
            unit.user = line.mid(5).trimmed();
    }
    return unit;
}

// The account of a user name or number, as the password database has it.
SenderAccount accountOf(const QByteArray &user, bool byNumber, uid_t uid)
{
    SenderAccount found;
    std::vector<char> buffer(16384);
    struct passwd entry;
    struct passwd *known = nullptr;
    if (byNumber)
        ::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &known);
    else
        ::getpwnam_r(user.constData(), &entry, buffer.data(), buffer.size(), &known);
    found.found = SenderAccount::Found::Other;
    found.name = known ? QString::fromLocal8Bit(known->pw_name)
                       : (byNumber ? QString::number(uid) : QString::fromLocal8Bit(user));
    if (known) {
        found.account = NativeAccount::Type {quint32(known->pw_uid), quint32(known->pw_gid)};
        if (known->pw_uid == ::geteuid())
            found.found = SenderAccount::Found::Operator;
    }
    return found;
}

SenderAccount fromUnits(const QByteArray &folder)
{
    QSet<QString> seen; // an earlier folder's unit of a name hides a later one's
    for (const QString &unitFolder : unitFolders) {
        const QStringList names
            = QDir(unitFolder).entryList({QStringLiteral("*.service")}, QDir::Files, QDir::Name);
        for (const QString &name : names) {
            if (seen.contains(name))
                continue;
            seen.insert(name);
            const Unit unit = readUnit(unitFolder + QLatin1Char('/') + name);
            if (!unit.program.startsWith('/') || !inFolder(unit.program, folder))
                continue;
            bool number = false;
            const uint uid = unit.user.toUInt(&number);
            SenderAccount found = unit.user.isEmpty() ? accountOf("root", false, 0)
                                                      : accountOf(unit.user, number, uid_t(uid));
            found.service = unit.name;
            found.program = QFile::decodeName(unit.program);
            return found;
        }
    }
    return {};
}

// A running process's program: where /proc lets this user see it, else its
// first argument where that is a full path.
QByteArray programOfProcess(const QByteArray &process)
{
    QByteArray link(PATH_MAX, '\0');
    const ssize_t length = ::readlink((process + "/exe").constData(), link.data(), PATH_MAX);
    if (length > 0 && length < PATH_MAX)
        return link.left(length);
    QFile cmdline(QFile::decodeName(process + "/cmdline"));
    if (!cmdline.open(QIODevice::ReadOnly))
        return {};
    const QByteArray first = cmdline.read(PATH_MAX).split('\0').first();
    return first.startsWith('/') ? first : QByteArray();
}

// Its effective user, as /proc/<pid>/status gives it to everyone.
bool userOfProcess(const QByteArray &process, uid_t &uid)
{
    QFile status(QFile::decodeName(process + "/status"));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("Uid:")) {
            const QList<QByteArray> ids = line.mid(4).simplified().split(' ');
            bool ok = false;
            uid = uid_t(ids.value(1).toUInt(&ok));
            return ok;
        }
    }
    return false;
}

SenderAccount fromProcesses(const QByteArray &folder)
{
    const QString self = QString::number(::getpid());
    const QStringList processes = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &pid : processes) {
        if (pid == self || pid.isEmpty() || !pid.front().isDigit())
            continue;
        const QByteArray process = "/proc/" + pid.toLatin1();
        const QByteArray program = programOfProcess(process);
        uid_t uid = 0;
        if (program.isEmpty() || !inFolder(program, folder) || !userOfProcess(process, uid))
            continue;
        SenderAccount found = accountOf({}, true, uid);
        found.program = QFile::decodeName(program);
        return found;
    }
    return {};
}

} // namespace

namespace SenderAccounts {

SenderAccount find(const FilePath &zentaroIni)
{
    const QByteArray path = zentaroIni.native();
    if (!path.startsWith('/'))
        return {};
    const QByteArray folder = real(path.left(path.lastIndexOf('/')));
    // A folder that many programs share tells nothing of Zentaro's.
    static const QList<QByteArray> shared {"", "/", "/tmp", "/var/tmp", "/home", "/opt", "/usr",
        "/usr/local", "/srv", "/var", "/etc", "/run", "/root"};
    if (shared.contains(folder))
        return {};
    SenderAccount found = fromUnits(folder);
    if (found.found == SenderAccount::Found::Nothing && lookAtPrograms)
        found = fromProcesses(folder);
    return found;
}

void setPlacesForTests(const QStringList &serviceFolders, bool programs)
{
    unitFolders = serviceFolders;
    lookAtPrograms = programs;
}

} // namespace SenderAccounts
