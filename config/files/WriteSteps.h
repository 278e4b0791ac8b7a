#pragma once

// The steps of one write, as each platform takes them; the loop that calls
// them (Writer.cpp) is the same everywhere: the lock, the sweep of leftovers,
// the attempts and their pauses, the check that the file is still the one
// read, and every sentence the operator reads about it.

#include "FileAccess.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace FileIo {

// The outcome of one try at replacing the file: done (well, or not and why),
// or try again because the file changed under us.
struct Attempt
{
    QString reason; // why the write failed, in plain words; empty when it was done
    bool again = false;

    static Attempt done() { return {}; }
    static Attempt failed(const QString &reason) { return {reason, false}; }
    static Attempt retry() { return {QString(), true}; }
};

// The file, opened to be rewritten in place. Every step answers why it
// failed, in plain words, or "".
class OpenForRewrite
{
public:
    virtual ~OpenForRewrite() = default;
    virtual QString readAll(QByteArray &contents, qint64 maxSize) = 0;
    virtual QString writeAt(QByteArrayView data, qint64 offset) = 0;
    virtual QString resize(qint64 size) = 0;
    virtual QString flush() = 0;
};

// One write on one platform. Every step that fails gives the reason in plain
// words, to follow "Could not write "<path>": "; empty when it went well.
class WriteSteps
{
public:
    explicit WriteSteps(const AtomicWriteOptions &options)
        : m_options(options)
    { }
    virtual ~WriteSteps() = default;

    // Finds the file that is written: links resolved once, or refused where
    // the options say so; a path that can never be a file is refused.
    virtual QString resolve(const FilePath &path) = 0;
    // The file that is written, and its folder, whose lock keeps our writers
    // apart.
    virtual FilePath file() const = 0;
    virtual FilePath folder() const = 0;
    // With the folder's lock held: clears away what killed writers of ours
    // left there. A leftover that may hold the only copy of a file's old
    // contents is kept, and its path given back.
    virtual QString clearLeftovers() = 0;
    // Looks at the file: whether it exists, and whether it may be written.
    virtual QString examine(bool &exists) = 0;
    // Notes which version of the existing file this write is based on and,
    // when contentsWanted, reads it. busy: another program has it open for
    // writing (where that can be seen); nothing was read.
    virtual QString read(bool contentsWanted, QByteArray &contents, bool &busy) = 0;
    // Puts data in the file's place, all or nothing, if the file is still the
    // version read (else again). current: the contents as read, when they were.
    virtual Attempt replace(const QByteArray *current, const QByteArray &data) = 0;

protected:
    // For where a replacement cannot keep what the file needs: rewrites the
    // file in place, but only after a complete, flushed copy of its old
    // contents is in the backup folder (Writer.cpp). why: what the
    // replacement could not keep, for the message when there is no copy.
    Attempt rewriteInPlace(const QByteArray *current, const QByteArray &data, const QString &why);

    // What rewriteInPlace needs of the platform. The file examined, opened to
    // be rewritten; changed: it is no longer the version read (nothing opened).
    virtual QString openForRewrite(std::unique_ptr<OpenForRewrite> &file, bool &changed) = 0;
    // The one backup copy of this file, in the backup folder.
    virtual FilePath backupCopy() const = 0;
    virtual bool exists(const FilePath &path) const = 0;
    virtual void remove(const FilePath &path) const = 0;

    const AtomicWriteOptions &m_options;
};

// The steps of this platform (platform/<platform>/), for one write.
std::unique_ptr<WriteSteps> platformWriteSteps(const AtomicWriteOptions &options);

// Sentences that more than one platform's steps give.
namespace WriteReason {
QString folder(); // the path is a folder
QString link(); // the path is a link, and links are refused
QString readOnly();
QString noSuchFolder(const QString &folder);
} // namespace WriteReason

} // namespace FileIo
