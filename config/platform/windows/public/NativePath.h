#pragma once

#include "SystemText.h"

#include <QString>

#include <optional>

// A path as Windows takes it: UTF-16, handed to the wide functions as it is.
namespace NativePath {

using Type = QString;

inline Type fromText(const QString &text)
{
    return text;
}
inline QString toDisplay(const Type &native)
{
    return native;
}
inline std::optional<QString> toText(const Type &native)
{
    return native;
}
// A name inside a folder.
inline Type inside(const Type &folder, const QString &name)
{
    return folder + QLatin1Char('\\') + name;
}
// The system's 8-bit text (the ANSI code page) of a path or an argument;
// nothing where it holds a character the code page cannot.
inline std::optional<QByteArray> toSystemText(const Type &native)
{
    return SystemText::encode(native);
}

} // namespace NativePath
