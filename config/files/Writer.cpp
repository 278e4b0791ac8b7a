// The one write loop: what every platform's write does around its own steps.

#include "FileAccess.h"
#include "WriteSteps.h"

#include <QThread>

namespace FileIo {

namespace WriteReason {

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

} // namespace WriteReason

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

// readFirst: the new contents depend on the old, so the file is read and must
// still be what was read when it is replaced.
WriteResult write(const FilePath &path, const std::function<Change(const QByteArray &)> &change,
    bool readFirst, const AtomicWriteOptions &options)
{
    if (path.isEmpty())
        return writeFailure(path, QString());
    const auto failure = [&path](const QString &reason) { return writeFailure(path, reason); };
    const std::unique_ptr<WriteSteps> steps = platformWriteSteps(options);
    if (const QString refused = steps->resolve(path); !refused.isEmpty())
        return failure(refused);

    const FolderLock lock(steps->folder(), steps->file());
    if (lock.busy())
        return failure(QStringLiteral("another program kept writing the file; try again"));
    if (const QString oldCopy = steps->clearLeftovers(); !oldCopy.isEmpty())
        return failure(QStringLiteral("an earlier write was cut short and left the old contents "
                                      "of a file of this folder in \"%1\"; put that file back "
                                      "(or delete it), then try again")
                           .arg(oldCopy));

    for (int attempt = 0; attempt < Attempts; ++attempt) {
        bool exists = false;
        if (const QString refused = steps->examine(exists); !refused.isEmpty())
            return failure(refused);
        QByteArray current;
        if (exists) {
            bool busy = false;
            for (int wait = 0; wait < BusyWaits; ++wait) {
                if (const QString unread = steps->read(readFirst, current, busy); !unread.isEmpty())
                    return failure(unread);
                if (!busy)
                    break;
                QThread::msleep(BusyWaitMilliseconds);
            }
            if (busy)
                return failure(QStringLiteral(
                    "it is being written by another program; try again when that is done"));
        }
        const Change wanted = change(current);
        if (!wanted.message.isEmpty())
            return failure(wanted.message);
        if (!wanted.changed)
            return WriteResult::success();
        if (readFirst && beforeReplace())
            beforeReplace()();
        const Attempt made
            = steps->replace(readFirst && exists ? &current : nullptr, wanted.contents);
        if (!made.again)
            return made.reason.isEmpty() ? WriteResult::success() : failure(made.reason);
        QThread::msleep(20 * (attempt + 1));
    }
    return failure(QStringLiteral("it kept changing while it was being written (another program "
                                  "is writing it); try again"));
}

} // namespace

// A crash, a kill or a full disk at any moment leaves the old file, the new
// one, or the old one whole in the copy; the copy is removed once the file
// is whole again.
Attempt WriteSteps::rewriteInPlace(
    const QByteArray *current, const QByteArray &data, const QString &why)
{
    if (m_options.backupFolder.isEmpty())
        return Attempt::failed(why + QStringLiteral(", and there is no folder for a backup copy"));
    const FilePath backup = backupCopy();
    const QString backupShown = backup.display();
    if (exists(backup)) {
        // Left by a rewrite that was cut short. Where the file is just as the
        // copy holds it, the copy is of no more use; else the operator decides.
        const ReadResult<QByteArray> copy
            = readRegularFile(backup, m_options.maxSize, Links::Refuse);
        if (!current || !copy.ok() || copy.value != *current)
            return Attempt::failed(
                QStringLiteral("an earlier write of it was interrupted, and its earlier "
                               "contents are kept in \"%1\": check the file, copy that "
                               "back over it if it is damaged, then delete the copy")
                    .arg(backupShown));
        remove(backup);
    }
    if (WriteResult made = createPrivateFolders(m_options.backupFolder); !made.ok())
        return Attempt::failed(
            why + QStringLiteral(", and no backup copy could be made: ") + made.message);

    std::unique_ptr<OpenForRewrite> file;
    bool changed = false;
    if (const QString unopened = openForRewrite(file, changed); !unopened.isEmpty())
        return Attempt::failed(unopened);
    if (changed)
        return Attempt::retry();
    QByteArray readNow;
    if (!current) {
        if (const QString unread = file->readAll(readNow, m_options.maxSize); !unread.isEmpty())
            return Attempt::failed(unread);
    }
    const QByteArray &old = current ? *current : readNow;

    AtomicWriteOptions copyOptions;
    copyOptions.ownerOnly = true;
    copyOptions.followLinks = false;
    if (WriteResult copied = writeAtomically(backup, old, copyOptions); !copied.ok())
        return Attempt::failed(
            why + QStringLiteral(", and no backup copy could be made: ") + copied.message);

    const qint64 oldSize = old.size();
    const qint64 newSize = data.size();
    // What lies beyond the old end goes first: a full disk stops it before
    // any byte of the old contents has changed.
    if (newSize > oldSize) {
        QString unwritten = file->writeAt(QByteArrayView(data).sliced(oldSize), oldSize);
        if (unwritten.isEmpty())
            unwritten = file->flush();
        if (!unwritten.isEmpty()) {
            const bool undone = file->resize(oldSize).isEmpty() && file->flush().isEmpty();
            if (undone)
                remove(backup);
            return Attempt::failed(unwritten
                + (undone ? QStringLiteral("; the file was left as it was")
                          : QStringLiteral("; its earlier contents are kept in \"%1\"")
                                .arg(backupShown)));
        }
    }
    QString unwritten = file->writeAt(QByteArrayView(data).first(qMin(oldSize, newSize)), 0);
    if (unwritten.isEmpty() && newSize < oldSize)
        unwritten = file->resize(newSize);
    if (unwritten.isEmpty())
        unwritten = file->flush();
    if (!unwritten.isEmpty()) {
        const bool restored = file->writeAt(old, 0).isEmpty() && file->resize(oldSize).isEmpty()
            && file->flush().isEmpty();
        if (restored)
            remove(backup);
        return Attempt::failed(unwritten
            + (restored ? QStringLiteral("; the file was put back as it was")
                        : QStringLiteral("; the file may be damaged, and its earlier contents "
                                         "are kept in \"%1\"")
                              .arg(backupShown)));
    }
    remove(backup);
    return Attempt::done();
}

WriteResult rewriteFile(const FilePath &path,
    const std::function<Change(const QByteArray &current)> &change,
    const AtomicWriteOptions &options)
{
    return write(path, change, true, options);
}

WriteResult writeAtomically(
    const FilePath &path, const QByteArray &contents, const AtomicWriteOptions &options)
{
    return write(
        path,
        [&contents](const QByteArray &) {
            return Change {QString(), true, contents};
        },
        false, options);
}

void setBeforeReplaceHook(std::function<void()> hook)
{
    beforeReplace() = std::move(hook);
}

} // namespace FileIo
