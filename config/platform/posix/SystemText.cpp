// The system's text on Linux: UTF-8, exactly, with a leading byte-order mark
// kept as the character it is.

#include "SystemText.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace SystemText {

qsizetype boundaryBefore(const QByteArray &text, qsizetype limit)
{
    return utf8BoundaryBefore(text, limit);
}

std::optional<QString> decode(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8,
        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return std::nullopt;
    return text;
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
