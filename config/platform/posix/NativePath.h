#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringDecoder>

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
// The path's text exactly, or nothing where its bytes are not UTF-8.
inline std::optional<QString> toText(const Type &native)
{
    QStringDecoder utf8(QStringDecoder::Utf8,
        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = utf8.decode(native);
    if (utf8.hasError())
        return std::nullopt;
    return text;
}

} // namespace NativePath
