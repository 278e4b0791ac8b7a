// The system's text on Linux: UTF-8, exactly, with a leading byte-order mark
// kept as the character it is.

#include "SystemText.h"

#include <QStringEncoder>

namespace SystemText {

qsizetype boundaryBefore(const QByteArray &text, qsizetype limit)
{
    return utf8BoundaryBefore(text, limit);
}

std::optional<QString> decode(const QByteArray &bytes)
{
    return fromUtf8(bytes);
}

std::optional<QByteArray> encode(const QString &text)
{
    QStringEncoder utf8(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    QByteArray bytes = utf8.encode(text);
    if (utf8.hasError())
        return std::nullopt; // a lone surrogate
    return bytes;
}

QString name()
{
    return QStringLiteral("UTF-8");
}

} // namespace SystemText
