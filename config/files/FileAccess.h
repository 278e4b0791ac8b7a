#pragma once

// The file layer as the INI files and the settings store use it, and as each
// platform implements it (config/platform/<platform>). Nothing outside
// config/ includes this.

#include "FileIo.h"

namespace FileIo {

// The largest file that is read or changed: an INI file is a few kilobytes,
// so anything beyond this is not one.
constexpr qint64 MaxFileBytes = qint64(256) * 1024 * 1024;

enum class Links { Follow, Refuse };

enum class ReadStatus { Ok, Missing, Folder, NotRegular, Link, Unreadable, TooLarge };

// A whole file's contents, or why they could not be had (a reason).
struct Contents
{
    QByteArray bytes;
    ReadStatus status = ReadStatus::Ok;
    QString unread;
    bool ok() const { return status == ReadStatus::Ok; }
};

// Reads a whole regular file, following links unless told to refuse a path
// that is one (Link). Anything else -- a folder, a FIFO, a device, a socket --
// is never opened for reading, so a wrong path can never block or stream
// without end.
Contents readRegularFile(const FilePath &path, qint64 maxSize, Links links = Links::Follow);

// The words of the file layer (Words.cpp). Inside config/files a step that
// fails answers a reason: a fragment that completes a sentence, starting in
// lower case ("the disk is full"). Only what leaves config/ carries
// sentences, and only these compose them.
namespace Reason {

// Why a read did not give a file's contents ("" for Ok); the platform gives
// the words for what only it can tell, a file that is not an ordinary one
// and the system's own error.
QString ofRead(ReadStatus status, const QString &notRegular, const QString &unreadable);
QString folder(); // the path is a folder
QString link(); // the path is a link, and links are refused
QString readOnly();
QString noSuchFolder(const QString &folder);
QString fileInTheWay(); // a file stands where a folder is to be made
QString linkNotFollowed(); // the path is a link, which is neither read nor written through
QString anotherUsers(); // it belongs to another user
// What both systems' errors mean alike.
QString noSuchFile();
QString folderMissing();
QString permissionDenied();
QString diskFull();
QString pathTooLong();
QString diskError();
// A file only administrators may change (Windows), with what the operator
// can do about it: known only here, it ends the reason after a semicolon.
QString administratorsOnly();
// The system's own words for an error, as a reason: without its full stop,
// and in lower case where it starts with a capital; "" when there are none.
QString fromSystem(const QString &words);

} // namespace Reason

// "Could not read "<path>": <reason>." -- or, for an empty path, that none was given.
QString readFailure(const FilePath &path, const QString &reason);
// "Could not write "<path>": <reason>." -- or, for an empty path, that none was given.
WriteResult writeFailure(const FilePath &path, const QString &reason);
// "Could not use the folder "<path>": <reason>."
WriteResult folderFailure(const FilePath &folder, const QString &reason);

struct AtomicWriteOptions
{
    // Make the written file readable and writable by its owner alone; when
    // false, it keeps the access of the file it replaces (a new file gets
    // the usual access of a new file). Linux only: on Windows the file keeps
    // its ACL, and a new one inherits its folder's.
    bool ownerOnly = false;
    // Follow symbolic links and replace the file they finally point to; when
    // false, a link is refused.
    bool followLinks = true;
    // Refuse to replace a file its permissions protect. A read-only file
    // (the read-only attribute; no write bit for anyone) counts as such even
    // for root or an administrator.
    bool respectFilePermissions = true;
    // Where a replacement cannot keep what the file needs (the folder refuses
    // a new file, or a new file could not carry the file's owner or
    // permissions), the file is rewritten in place, but only after a
    // complete, flushed copy of it has been written into this folder. Empty:
    // such a write is refused.
    FilePath backupFolder {QString()};
    // The largest file that is read to be changed.
    qint64 maxSize = MaxFileBytes;
};

// Reads the file that path finally names, asks change for its new contents
// and replaces it: all or nothing. Links are resolved once, and that one
// file is locked against our other writers, read and replaced. At every
// moment, and after a kill at any moment, the file holds its old contents
// or its new ones, or the old contents are in a copy that the message names;
// what our writers leave behind when killed is cleared by the next. The
// replacement keeps what the file carries (owner and permissions or ACL,
// attributes). A file that is open for writing by another program (where
// that can be seen), or that changes between the read and the replace, is
// read again, a few times, then refused. 'path' names the file in messages.
WriteResult rewriteFile(const FilePath &path,
    const std::function<Change(const QByteArray &current)> &change,
    const AtomicWriteOptions &options);

// The same for contents that do not depend on what the file holds.
WriteResult writeAtomically(
    const FilePath &path, const QByteArray &contents, const AtomicWriteOptions &options);

// Holds an exclusive lock on a folder, so that two of our writers never
// read-modify-write a file in it at once (the second would undo the first)
// and a writer may clear away what killed writers left there. Where the
// platform's folder lock needs a folder this user may list, the file itself
// is locked as well, so that writers who may not list it keep apart too.
// Writers that do not lock are not stopped; rewriteFile notices their changes.
class FolderLock
{
public:
    FolderLock(const FilePath &folder, const FilePath &file);
    ~FolderLock();
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;
    // True when another writer held the lock for too long, and it was not taken.
    bool busy() const { return m_busy; }

private:
    qintptr m_handle = -1; // the platform's handle of the lock
    qintptr m_fileHandle = -1; // and of the file's, where it takes one
    bool m_busy = false;
};

// Why a folder could not be made: the folder that could not be (the one
// asked for, or a parent of it) and the reason; none when it was made or
// was there.
struct FolderProblem
{
    FilePath folder {QString()};
    QString reason;
    bool ok() const { return reason.isEmpty(); }
};
// Makes a folder of this program's private to this user: the one policy for
// every folder it keeps (the store's <place>/Welcora/<section>, the backup
// copies' <state>/Welcora/backups). The last OwnFolders folders of path are
// the program's own: each is made where missing, closed to others where
// open to them (Linux: 0700), and refused where it is a link or belongs to
// another user, so that no one else can read or redirect what goes in. The
// folders above them are the user's own (~/.config): made where missing,
// private, and taken as they are, links included.
constexpr int OwnFolders = 2;
FolderProblem makePrivateFolders(const FilePath &path);
// The same, answered in a sentence.
WriteResult createPrivateFolders(const FilePath &path);

// Where this user's state of the program is kept (backup copies among it):
// $XDG_STATE_HOME/Welcora, or ~/.local/state/Welcora, on Linux;
// %LOCALAPPDATA%\Welcora on Windows. Empty when the system names no such place.
FilePath stateFolder();

} // namespace FileIo
