#pragma once

#include "SystemText.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <optional>

// A path as Linux takes it: bytes, which need not be valid UTF-8.
namespace NativePath {

using Type = QByteArray;

inline Type fromText(const QString &text)
{
    return QFile::encodeName(text);
}
inline QString toDisplay(const Type &native)
{
    return QFile::decodeName(native);
}
// The path's text exactly, or nothing where its bytes are not UTF-8 (the
// system's text here).
inline std::optional<QString> toText(const Type &native)
{
    return SystemText::decode(native);
}
// A name inside a folder, the folder's bytes kept as they are.
inline Type inside(const Type &folder, const QString &name)
{
    return folder + '/' + QFile::encodeName(name);
}
// The system's 8-bit text of a path or an argument: its bytes, as they are.
inline std::optional<QByteArray> toSystemText(const Type &native)
{
    return native;
}

} // namespace NativePath
