#pragma once

// What the Windows side of FileIo shares between its files (the reasons,
// reading and paths, protection, writing) and with the registry store.

#include "FileAccess.h"

#include <QByteArray>
#include <QString>

#include <windows.h>

#include <memory>
#include <string>

namespace FileIo::Windows {

// Reasons.cpp: the system's words, as a reason that completes a sentence.
std::wstring wide(const QString &text);
// A Windows error code (GetLastError, a registry status) in plain words.
QString reasonFor(unsigned long error);
// Why a read did not give a file's contents; "" for Ok.
QString readReason(ReadStatus status, DWORD error);
// A path that names a device rather than a file: CON, NUL, COM1, \\.\...
bool isDevicePath(const QString &path);

// Files.cpp: reading, and paths as the system spells them.
struct Handle
{
    HANDLE h = INVALID_HANDLE_VALUE;
    explicit Handle(HANDLE handle)
        : h(handle)
    { }
    ~Handle()
    {
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
    }
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
    bool ok() const { return h != INVALID_HANDLE_VALUE; }
};

// What tells one version of a file from another.
struct Identity
{
    DWORD volume = 0;
    DWORD indexHigh = 0;
    DWORD indexLow = 0;
    DWORD sizeHigh = 0;
    DWORD sizeLow = 0;
    FILETIME written = {};

    static Identity of(const BY_HANDLE_FILE_INFORMATION &info)
    {
        return {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow,
            info.nFileSizeHigh, info.nFileSizeLow, info.ftLastWriteTime};
    }
    bool operator==(const Identity &o) const
    {
        return volume == o.volume && indexHigh == o.indexHigh && indexLow == o.indexLow
            && sizeHigh == o.sizeHigh && sizeLow == o.sizeLow
            && written.dwLowDateTime == o.written.dwLowDateTime
            && written.dwHighDateTime == o.written.dwHighDateTime;
    }
};

// Opens a path for reading, never a device and never a folder.
ReadStatus openForReading(
    const QString &path, Links links, std::unique_ptr<Handle> &opened, DWORD &error);
// Reads an opened file whole, and notes the version read.
ReadStatus readOpened(
    HANDLE file, QByteArray &contents, qint64 maxSize, Identity &identity, DWORD &error);

QString folderOf(const QString &path);
QString nameOf(const QString &path);
QString inFolder(const QString &folder, const QString &name);
QString fullPath(const QString &path);
// The path the system itself gives an existing file or folder: links on the
// way resolved (under Wine, Unix symbolic links too, which show as plain
// files), and one spelling whatever drive letter or case the path used.
// Empty where it cannot be opened.
QString finalPathOf(const QString &path);

// Protection.cpp: a file's owner, group and access list.
struct Protection
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    PSID owner = nullptr;
    PSID group = nullptr;
    PACL dacl = nullptr;

    explicit Protection(const QString &path);
    ~Protection();
    Protection(const Protection &) = delete;
    Protection &operator=(const Protection &) = delete;

    bool known() const { return descriptor != nullptr; }
    bool isProtected() const;
    QString text() const;

    static constexpr SECURITY_INFORMATION What
        = OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
};

// Whether the system keeps a file's protection as a Unix mode (Wine).
bool protectionIsUnixMode();
// Gives the new file the owner, group and access list of the file it
// replaces. False where it cannot: the system refuses that owner to this
// user, or (Wine) no access list can give the file's protection exactly.
bool keepProtection(const QString &file, const QString &replacement);

} // namespace FileIo::Windows
