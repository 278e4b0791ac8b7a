#pragma once

#include "Result.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// What the rest of the program needs of the file system: paths, and where
// the program itself is. Each platform implements it in
// config/platform/<platform>; config/files/FileAccess.h has what only the
// INI files and the store use.

#include "NativePath.h"

// A path as the file system takes it (NativePath: bytes on Linux, which need
// not be UTF-8; UTF-16 on Windows). Made from a QString where the path came
// from the window.
class FilePath
{
public:
    FilePath(const QString &path) // NOLINT: implicit on purpose
        : m_native(NativePath::fromText(path))
    { }
    static FilePath fromNative(const NativePath::Type &native)
    {
        FilePath path {QString()};
        path.m_native = native;
        return path;
    }
    const NativePath::Type &native() const { return m_native; }
    // For the operator to read (what the system cannot show as text is
    // shown as it can be).
    QString display() const { return NativePath::toDisplay(m_native); }
    // The path's text exactly, or nothing where the system's form is not text.
    std::optional<QString> text() const { return NativePath::toText(m_native); }
    bool isEmpty() const { return m_native.isEmpty(); }
    // The file or folder of that name in this folder, this path's own form
    // kept (on Linux, bytes that are not UTF-8).
    FilePath inside(const QString &name) const
    {
        return fromNative(NativePath::inside(m_native, name));
    }

private:
    NativePath::Type m_native;
};

namespace FileIo {

// For tests: runs between reading a file and replacing it, so that a test
// can play another program that writes the file at that moment.
void setBeforeReplaceHook(std::function<void()> hook);

// The program's arguments as the system hands them over: bytes on Linux,
// UTF-16 on Windows (not the ANSI code page, which may not hold them).
QList<NativePath::Type> commandLine(int argc, char **argv);

// Part of an ordinary file: at most length bytes from offset on (fewer
// where it is shorter); nothing for anything else (a FIFO, a device, a
// folder) or where it cannot be read. Nothing else is ever opened, so
// looking never waits.
QByteArray readPart(const FilePath &path, qint64 offset, qint64 length);

// The folder that holds the running program, as the file system spells it.
FilePath programFolder();

// The file name of the program of that name on this platform: "kovrapost"
// here, "kovrapost.exe" on Windows.
QString programFileName(const QString &name);

} // namespace FileIo
