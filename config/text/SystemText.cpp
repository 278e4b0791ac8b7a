/*
 * Checks and cuts UTF-8 byte by byte, and applies the platform's encode and decode to single
 * characters and to raw bytes. utf8SequenceAt accepts a sequence only when its lead byte and
 * second byte lie in the ranges of well-formed UTF-8, and utf8BoundaryBefore uses it so that a cut
 * never splits a valid character. unheldCharacters and shown call the platform's encode and
 * decode, so their results follow the system's text.
 */
#include "SystemText.h"

#include <QStringDecoder>

namespace SystemText {
namespace {

// Continuation bytes are 0x80–0xBF: top two bits 10.
bool isContinuation(uchar c)
{
    return (c & 0xC0) == 0x80;
}

// Length of the valid UTF-8 sequence at text[at], or 0 if there is none.
qsizetype utf8SequenceAt(const QByteArray &text, qsizetype at)
{
    const uchar lead = uchar(text[at]);
    qsizetype length = 0;
    uchar low = 0x80;
    uchar high = 0xBF;
    // Leads 0xC0 and 0xC1 could only start overlong forms, and leads above 0xF4 code points past
    // U+10FFFF, so those and stray continuation bytes give 0.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // Narrowing the second byte rejects overlong forms after E0 and F0, the surrogates
        // D800–DFFF after ED, and anything above U+10FFFF after F4.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // A sequence cut short by the end of the bytes counts as invalid.
    if (at + length > text.size())
        return 0;
    const uchar second = uchar(text[at + 1]);
    if (second < low || second > high)
        return 0;
    for (qsizetype i = 2; i < length; ++i) {
        if (!isContinuation(uchar(text[at + i])))
            return 0;
    }
    return length;
}

} // namespace

// Encodes the whole text first, so text the system can hold costs one call. Otherwise each
// character alone, a surrogate pair kept as one, is tried in order; e.g. "aé€é" under a code page
// without € gives ["€"].
QStringList unheldCharacters(const QString &text, int most)
{
    QStringList unheld;
    if (encode(text))
        return unheld;
    for (qsizetype at = 0; at < text.size() && unheld.size() < most;) {
        const qsizetype length
            = text[at].isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate()
            ? 2
            : 1;
        const QString character = text.mid(at, length);
        if (!encode(character) && !unheld.contains(character))
            unheld.append(character);
        at += length;
    }
    return unheld;
}

qsizetype utf8BoundaryBefore(const QByteArray &text, qsizetype limit)
{
    if (text.size() <= limit)
        return text.size();
    // Looks back at most three bytes, the furthest a four-byte lead can lie before limit. For
    // bytes 61 C3 A9 and limit 2, start 1 holds the lead C3 of a two-byte sequence, and 1 + 2 > 2
    // moves the cut to 1. An invalid lead leaves the cut at limit.
    qsizetype cut = limit;
    for (qsizetype start = cut - 1; start >= 0 && start >= cut - 3; --start) {
        if (isContinuation(uchar(text[start])))
            continue;
        const qsizetype length = utf8SequenceAt(text, start);
        if (length > 0 && start + length > cut)
            cut = start;
        break;
    }
    return cut;
}

std::optional<QString> fromUtf8(const QByteArray &bytes)
{
    // ConvertInitialBom keeps a leading byte-order mark as U+FEFF instead of dropping it; hasError
    // turns any invalid byte into nothing rather than U+FFFD.
    QStringDecoder utf8(QStringDecoder::Utf8,
        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return std::nullopt;
    return text;
}

QString shown(const QByteArray &bytes)
{
    if (const std::optional<QString> text = decode(bytes))
        return *text;
    // When any byte fails to decode, every byte outside 0x20–0x7E is escaped, even those of valid
    // characters: bytes 41 FF give "A\xff".
    QString shown;
    for (const char c : bytes) {
        const auto byte = uchar(c);
        if (byte >= 0x20 && byte < 0x7F)
            shown += QLatin1Char(c);
        else
            shown += QStringLiteral("\\x%1").arg(byte, 2, 16, QLatin1Char('0'));
    }
    return shown;
}

} // namespace SystemText
