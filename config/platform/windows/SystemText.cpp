// The system's text on Windows: the ANSI code page, refusing what it cannot
// hold rather than fitting it best.

#include "SystemText.h"

#include <windows.h>

#include <string>

namespace SystemText {

qsizetype boundaryBefore(const QByteArray &text, qsizetype limit)
{
    if (text.size() <= limit)
        return text.size();
    if (GetACP() == CP_UTF8)
        return utf8BoundaryBefore(text, limit);
    // A double-byte code page: a lead byte and the byte after it go together.
    qsizetype at = 0;
    while (at < limit) {
        const qsizetype length = IsDBCSLeadByte(BYTE(text[at])) ? 2 : 1;
        if (at + length > limit)
            break;
        at += length;
    }
    return at;
}

std::optional<QString> decode(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return QString();
    const int size = MultiByteToWideChar(
        CP_ACP, MB_ERR_INVALID_CHARS, bytes.constData(), int(bytes.size()), nullptr, 0);
    if (size <= 0)
        return std::nullopt;
    std::wstring text(size_t(size), L'\0');
    MultiByteToWideChar(
        CP_ACP, MB_ERR_INVALID_CHARS, bytes.constData(), int(bytes.size()), text.data(), size);
    return QString::fromStdWString(text);
}

std::optional<QByteArray> encode(const QString &text)
{
    if (text.isEmpty())
        return QByteArray();
    const std::wstring wideText = text.toStdWString();
    // UTF-8 as the ANSI code page takes no best-fit flag and has no default character.
    const bool utf8 = GetACP() == CP_UTF8;
    const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    BOOL *replaced = utf8 ? nullptr : &usedDefault;
    const int size = WideCharToMultiByte(
        CP_ACP, flags, wideText.data(), int(wideText.size()), nullptr, 0, nullptr, replaced);
    if (size <= 0 || usedDefault)
        return std::nullopt;
    QByteArray bytes(size, Qt::Uninitialized);
    WideCharToMultiByte(CP_ACP, flags, wideText.data(), int(wideText.size()), bytes.data(), size,
        nullptr, replaced);
    // Nothing may come back different: a code page that maps some characters
    // without a default character would otherwise pass unnoticed.
    if (usedDefault || decode(bytes) != text)
        return std::nullopt;
    return bytes;
}

QString name()
{
    return QStringLiteral("the Windows code page %1").arg(GetACP());
}

} // namespace SystemText
