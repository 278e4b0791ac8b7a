#pragma once

// What the POSIX side of FileIo shares between its files (the reasons,
// reading and paths, protection, writing) and with the folder store.

#include "FileAccess.h"

#include <QByteArray>

#include <sys/stat.h>
#include <sys/types.h>

namespace FileIo {

// The system's error number in plain words ("the disk is full").
QString reasonFor(int error);
// Why a read did not give a file's contents, in plain words; "" for Ok.
QString readReason(ReadStatus status, int error);

// $VARIABLE when it holds an absolute path, else $HOME/underHome; "" when
// neither is set. The per-user folders of the XDG base directories.
QByteArray userFolder(const char *variable, const char *underHome);

} // namespace FileIo

namespace FileIo::Posix {

// The user and group the file system sees this thread as: this program's,
// or, while a store writes for another account, that account's.
uid_t actingUid();
gid_t actingGid();

QByteArray folderOf(const QByteArray &path);
QByteArray nameOf(const QByteArray &path);

// Follows a chain of symbolic links to the file it finally names (which
// need not exist). Relative link targets are taken from the link's folder.
bool resolveLinks(QByteArray path, QByteArray &resolved, int &error);

bool writeAll(int fd, QByteArrayView data, off_t offset, int &error);
void syncFolder(const QByteArray &folder);
// Protection.cpp: gives a new file what the file it replaces carries (old;
// null for a new file), or 0600 when ownerOnly. cannotKeep: the file
// carries something this writer may not give a new file.
bool keepAttributes(int fd, const QByteArray &file, const struct stat *old, bool ownerOnly,
    bool &cannotKeep, int &error);

// Reads what an open regular file holds (expectedSize as fstat gave it, and
// whatever it has grown by since), never more than maxSize.
ReadStatus readOpenFile(
    int fd, qint64 expectedSize, QByteArray &contents, qint64 maxSize, int &error);

} // namespace FileIo::Posix
