// The one write loop: what every platform's write does around its own steps,
// and the only caller of them.

#include "FileAccess.h"
#include "WriteSteps.h"

#include <QCryptographicHash>
#include <QThread>

namespace FileIo {

namespace {

std::function<void()> &beforeReplace()
{
    static std::function<void()> hook;
    return hook;
}

// How many times a file that keeps changing under us is read again.
constexpr int Attempts = 5;
// How long a file another program has open for writing is waited for.
constexpr int BusyWaits = 20;
constexpr int BusyWaitMilliseconds = 100;

QString write(const FilePath &path, const std::function<Change(const QByteArray &)> &change,
    bool readFirst, const AtomicWriteOptions &options);

// The one backup copy of the file, in the backup folder: named for it, and
// told apart from copies of files of the same name by its full path.
FilePath backupCopy(const WriteSteps &steps, const AtomicWriteOptions &options)
{
    const QString tag = QString::fromLatin1(
        QCryptographicHash::hash(steps.pathKey(), QCryptographicHash::Sha1).toHex().left(8));
    return steps.inFolder(options.backupFolder,
        steps.fileName()
            + NativePath::fromText(QLatin1Char('.') + tag + QStringLiteral(".backup")));
}

// For where a replacement cannot keep what the file needs: rewrites the file
// in place, but only after a complete, flushed copy of its old contents is
// in the backup folder. why: what the replacement could not keep. A crash, a
// kill or a full disk at any moment leaves the old file, the new one, or the
// old one whole in the copy; the copy is removed once the file is whole again.
Attempt rewriteInPlace(const WriteSteps &steps, const AtomicWriteOptions &options, const Read &read,
    bool readFirst, const QByteArray &data, const QString &why)
{
    if (options.backupFolder.isEmpty())
        return Attempt::failed(why + QStringLiteral(", and there is no folder for a backup copy"));
    const FilePath backup = backupCopy(steps, options);
    const QString backupShown = backup.display();
    const QByteArray *current = readFirst ? &read.contents : nullptr;
    if (steps.exists(backup)) {
        // Left by a rewrite that was cut short. Where the file is just as the
        // copy holds it, the copy is of no more use; else the operator decides.
        const Contents copy = readRegularFile(backup, options.maxSize, Links::Refuse);
        if (!current || !copy.ok() || copy.bytes != *current)
            return Attempt::failed(
                QStringLiteral("an earlier write of it was interrupted, and its earlier "
                               "contents are kept in \"%1\": check the file, copy that "
                               "back over it if it is damaged, then delete the copy")
                    .arg(backupShown));
        steps.remove(backup);
    }
    if (const FolderProblem problem = makePrivateFolders(options.backupFolder); !problem.ok())
        return Attempt::failed(why
            + QStringLiteral(", and no backup copy could be made, because the folder \"%1\" "
                             "could not be used: %2")
                  .arg(problem.folder.display(), problem.reason));

    const Opened opened = steps.openForRewrite(read);
    if (!opened.unopened.isEmpty())
        return Attempt::failed(opened.unopened);
    if (opened.changed)
        return Attempt::retry();
    OpenForRewrite &file = *opened.file;
    QByteArray readNow;
    if (!current) {
        if (const QString unread = file.readAll(readNow, options.maxSize); !unread.isEmpty())
            return Attempt::failed(unread);
    }
    const QByteArray &old = current ? *current : readNow;

    AtomicWriteOptions copyOptions;
    copyOptions.ownerOnly = true;
    copyOptions.followLinks = false;
    const auto keep = [&old](const QByteArray &) { return Change {QString(), true, old}; };
    if (const QString uncopied = write(backup, keep, false, copyOptions); !uncopied.isEmpty())
        return Attempt::failed(why
            + QStringLiteral(", and no backup copy could be made, because \"%1\" could not be "
                             "written: %2")
                  .arg(backupShown, uncopied));

    const qint64 oldSize = old.size();
    const qint64 newSize = data.size();
    // What lies beyond the old end goes first: a full disk stops it before
    // any byte of the old contents has changed.
    if (newSize > oldSize) {
        QString unwritten = file.writeAt(QByteArrayView(data).sliced(oldSize), oldSize);
        if (unwritten.isEmpty())
            unwritten = file.flush();
        if (!unwritten.isEmpty()) {
            const bool undone = file.resize(oldSize).isEmpty() && file.flush().isEmpty();
            if (undone)
                steps.remove(backup);
            return Attempt::failed(unwritten
                + (undone ? QStringLiteral("; the file was left as it was")
                          : QStringLiteral("; its earlier contents are kept in \"%1\"")
                                .arg(backupShown)));
        }
    }
    QString unwritten = file.writeAt(QByteArrayView(data).first(qMin(oldSize, newSize)), 0);
    if (unwritten.isEmpty() && newSize < oldSize)
        unwritten = file.resize(newSize);
    if (unwritten.isEmpty())
        unwritten = file.flush();
    if (!unwritten.isEmpty()) {
        const bool restored = file.writeAt(old, 0).isEmpty() && file.resize(oldSize).isEmpty()
            && file.flush().isEmpty();
        if (restored)
            steps.remove(backup);
        return Attempt::failed(unwritten
            + (restored ? QStringLiteral("; the file was put back as it was")
                        : QStringLiteral("; the file may be damaged, and its earlier contents "
                                         "are kept in \"%1\"")
                              .arg(backupShown)));
    }
    steps.remove(backup);
    return Attempt::done();
}

// readFirst: the new contents depend on the old, so the file is read and must
// still be what was read when it is replaced. Why the write failed, or "".
QString write(const FilePath &path, const std::function<Change(const QByteArray &)> &change,
    bool readFirst, const AtomicWriteOptions &options)
{
    const Resolved resolved = WriteSteps::resolve(path, options);
    if (!resolved.steps)
        return resolved.refused;
    const WriteSteps &steps = *resolved.steps;

    const FolderLock lock(steps.folder(), steps.file());
    if (lock.busy())
        return QStringLiteral("another program kept writing the file; try again");
    if (const QString oldCopy = steps.clearLeftovers(); !oldCopy.isEmpty())
        return QStringLiteral("an earlier write was cut short and left the old contents of a "
                              "file of this folder in \"%1\"; put that file back (or delete "
                              "it), then try again")
            .arg(oldCopy);

    for (int attempt = 0; attempt < Attempts; ++attempt) {
        const Examined examined = steps.examine();
        if (!examined.refused.isEmpty())
            return examined.refused;
        Read read;
        if (examined.exists) {
            for (int wait = 0; wait < BusyWaits; ++wait) {
                read = steps.read(examined, readFirst);
                if (!read.unread.isEmpty())
                    return read.unread;
                if (!read.busy)
                    break;
                QThread::msleep(BusyWaitMilliseconds);
            }
            if (read.busy)
                return QStringLiteral(
                    "it is being written by another program; try again when that is done");
        } else {
            read.seen = examined.seen;
        }
        const Change wanted = change(read.contents);
        if (!wanted.refused.isEmpty())
            return wanted.refused;
        if (!wanted.changed)
            return {};
        if (readFirst && beforeReplace())
            beforeReplace()();
        Attempt made = steps.replace(read, wanted.contents);
        if (made.outcome == Attempt::Outcome::InPlace)
            made = rewriteInPlace(
                steps, options, read, readFirst && examined.exists, wanted.contents, made.reason);
        switch (made.outcome) {
        case Attempt::Outcome::Done:
            return {};
        case Attempt::Outcome::Failed:
        case Attempt::Outcome::InPlace:
            return made.reason;
        case Attempt::Outcome::Retry:
            break;
        }
        QThread::msleep(20 * (attempt + 1));
    }
    return QStringLiteral("it kept changing while it was being written (another program is "
                          "writing it); try again");
}

// The write, answered in a sentence ('path' names the file in it).
WriteResult written(const FilePath &path, const std::function<Change(const QByteArray &)> &change,
    bool readFirst, const AtomicWriteOptions &options)
{
    if (path.isEmpty())
        return writeFailure(path, QString());
    const QString unwritten = write(path, change, readFirst, options);
    return unwritten.isEmpty() ? WriteResult::success() : writeFailure(path, unwritten);
}

} // namespace

WriteResult rewriteFile(const FilePath &path,
    const std::function<Change(const QByteArray &current)> &change,
    const AtomicWriteOptions &options)
{
    return written(path, change, true, options);
}

WriteResult writeAtomically(
    const FilePath &path, const QByteArray &contents, const AtomicWriteOptions &options)
{
    const auto replaced = [&contents](const QByteArray &) {
        return Change {QString(), true, contents};
    };
    return written(path, replaced, false, options);
}

void setBeforeReplaceHook(std::function<void()> hook)
{
    beforeReplace() = std::move(hook);
}

} // namespace FileIo
