#pragma once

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

} // namespace NativePath
