#pragma once

// The steps of one write, as each platform takes them. The loop that calls
// them (Writer.cpp) is the same everywhere, and it alone calls them: the
// lock, the sweep of leftovers, the attempts and their pauses, and the
// rewrite in place after a backup copy; it answers the reason a write failed,
// which Words.cpp makes into the sentence the operator reads. Each step answers what the next one
// needs; a step that fails answers the reason in plain words, a fragment that completes "Could not
// write
// "<path>": " (never a sentence of its own).

#include "FileAccess.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace FileIo {

// Our temporary files carry this prefix, so that a writer holding the
// folder's lock knows that any it finds were left by a writer that was killed.
inline constexpr char TemporaryPrefix[] = ".welcora-";

// What the platform saw of the file: the version it was (what tells it from
// any later one) and what a replacement must keep of it. Each platform
// defines it; the loop only hands it from one step to the next.
struct FileState;
using Seen = std::shared_ptr<const FileState>;

// What the examination of the file found.
struct Examined
{
    QString refused; // why the file may not be written; empty when it may
    bool exists = false;
    Seen seen;

    // The same file, refused for the reason given.
    Examined refusing(const QString &reason) const
    {
        Examined refusal = *this;
        refusal.refused = reason;
        return refusal;
    }
};

// What a read of the file gave: its contents (when asked for) and the
// version they are. busy: another program has it open for writing (where
// that can be seen), and nothing was read.
struct Read
{
    QString unread; // why it could not be read; empty when it was
    bool busy = false;
    QByteArray contents;
    Seen seen;
};

// The outcome of one try at putting the new contents in the file's place.
struct Attempt
{
    enum class Outcome {
        Done,
        Failed, // reason says why
        Retry, // the file changed under us: read it again
        InPlace, // a replacement cannot keep what the file needs (reason): it
                 // must be rewritten in place, after a backup copy
    };
    Outcome outcome = Outcome::Done;
    QString reason;

    static Attempt done() { return {}; }
    static Attempt failed(const QString &reason) { return {Outcome::Failed, reason}; }
    static Attempt retry() { return {Outcome::Retry, QString()}; }
    static Attempt inPlace(const QString &why) { return {Outcome::InPlace, why}; }
};

// The file, opened to be rewritten in place.
class OpenForRewrite
{
public:
    virtual ~OpenForRewrite() = default;
    virtual QString readAll(QByteArray &contents, qint64 maxSize) = 0;
    virtual QString writeAt(QByteArrayView data, qint64 offset) = 0;
    virtual QString resize(qint64 size) = 0;
    virtual QString flush() = 0;
};

// What OpenForRewrite answers: the file opened, or why not; changed: it is
// no longer the version read (nothing opened).
struct Opened
{
    QString unopened;
    bool changed = false;
    std::unique_ptr<OpenForRewrite> file;
};

class WriteSteps;

// The steps for one write to path: links resolved once, or refused where
// the options say so; a path that can never be a file is refused (refused
// says why, and steps is null).
struct Resolved
{
    QString refused;
    std::unique_ptr<const WriteSteps> steps;
};

// One write of one file, its path resolved. Declared once here; each
// platform defines it (platform/<platform>/FileWrite.cpp), with the file as
// it names it (Target).
class WriteSteps
{
public:
    static Resolved resolve(const FilePath &path, const AtomicWriteOptions &options);
    ~WriteSteps();
    WriteSteps(const WriteSteps &) = delete;
    WriteSteps &operator=(const WriteSteps &) = delete;

    // The file that is written (links resolved), and its folder, whose lock
    // keeps our writers apart.
    FilePath file() const;
    FilePath folder() const;
    // With the folder's lock held: clears away what killed writers of ours
    // left there. A leftover that may hold the only copy of a file's old
    // contents is kept, and its path given back.
    QString clearLeftovers() const;
    // Looks at the file: whether it exists, and whether it may be written.
    Examined examine() const;
    // Notes which version of the examined file this write is based on and,
    // when contentsWanted, reads it.
    Read read(const Examined &examined, bool contentsWanted) const;
    // Puts data in the file's place, all or nothing, if the file is still
    // the version read (else Retry), or answers why it must be rewritten in
    // place.
    Attempt replace(const Read &read, const QByteArray &data) const;

    // What the rewrite in place needs of the platform: the file, opened to
    // be rewritten if it is still the version read.
    Opened openForRewrite(const Read &read) const;
    // The file's name, and a path of that name in a folder.
    NativePath::Type fileName() const;
    FilePath inFolder(const FilePath &folder, const NativePath::Type &name) const;
    // The file's path as this platform tells one file from another (case
    // folded where the file system ignores case).
    QByteArray pathKey() const;
    bool exists(const FilePath &path) const;
    void remove(const FilePath &path) const;

private:
    struct Target;
    WriteSteps(std::unique_ptr<const Target> target, const AtomicWriteOptions &options);

    const std::unique_ptr<const Target> m_target;
    const AtomicWriteOptions &m_options;
};

} // namespace FileIo
