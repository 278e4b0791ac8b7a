// Finding a value in an INI file's contents, and making the edited copy:
// text in, text out, no file touched (the fuzzers link this alone).

#include "IniText.h"

#include "IniScanner.h"
#include "SystemText.h"

#include <QSysInfo>

#include <vector>

namespace INI_Files {
namespace {

const QByteArray Utf8Bom = QByteArrayLiteral("\xEF\xBB\xBF");
// UTF-16 with the high byte first: the host's reader does not understand it.
const QByteArray Utf16BeBom = QByteArrayLiteral("\xFE\xFF");
const QByteArray Utf16LeBom = QByteArrayLiteral("\xFF\xFE");

bool isUtf16Le(const QByteArray &contents)
{
    return contents.startsWith(Utf16LeBom);
}

// Spaces (but not tabs) around section and key names are not part of them.
QByteArray withoutSpaces(const QByteArray &name)
{
    qsizetype begin = 0;
    qsizetype end = name.size();
    while (begin < end && name[begin] == ' ')
        ++begin;
    while (end > begin && name[end - 1] == ' ')
        --end;
    return name.mid(begin, end - begin);
}

// At most MaxValueBytes, never splitting a character of the system's text.
QByteArray limited(QByteArray value)
{
    if (value.size() > MaxValueBytes)
        value.truncate(SystemText::boundaryBefore(value, MaxValueBytes));
    return value;
}

template<typename Unit>
using Units = std::vector<Unit>;

Units<uchar> toUnits(const QByteArray &text)
{
    return Units<uchar>(text.cbegin(), text.cend());
}

// UTF-16 units of the system's 8-bit text; false if the bytes are not valid in it.
bool toUnits(const QByteArray &text, Units<char16_t> &units)
{
    const std::optional<QString> decoded = SystemText::decode(text);
    if (!decoded)
        return false;
    units.assign(decoded->utf16(), decoded->utf16() + decoded->size());
    return true;
}

// The UTF-16 units of a file that starts with the UTF-16LE mark, where they
// lie in its contents: a file may be hundreds of megabytes, and reading it
// holds one copy. Only bytes that are not where 16-bit units can be read
// (not the case of a QByteArray's buffer) or a host that puts the high byte
// first need a copy of their own.
class Utf16LeUnits
{
public:
    explicit Utf16LeUnits(const QByteArray &contents)
        : m_size((contents.size() - Utf16LeBom.size()) / 2)
    {
        const char *bytes = contents.constData() + Utf16LeBom.size();
        if (QSysInfo::ByteOrder == QSysInfo::LittleEndian
            && quintptr(bytes) % alignof(char16_t) == 0) {
            m_units = reinterpret_cast<const char16_t *>(bytes);
            return;
        }
        m_copy.resize(size_t(m_size));
        const auto *b = reinterpret_cast<const uchar *>(bytes);
        for (size_t i = 0; i < m_copy.size(); ++i)
            m_copy[i] = char16_t(b[2 * i] | (b[2 * i + 1] << 8));
        m_units = m_copy.data();
    }
    Utf16LeUnits(const Utf16LeUnits &) = delete;
    Utf16LeUnits &operator=(const Utf16LeUnits &) = delete;

    const char16_t *data() const { return m_units; }
    qsizetype size() const { return m_size; }

private:
    qsizetype m_size;
    const char16_t *m_units = nullptr;
    Units<char16_t> m_copy;
};

HeldValue held(const uchar *text, qsizetype size)
{
    return {QByteArray(reinterpret_cast<const char *>(text), size), false};
}

HeldValue held(const char16_t *text, qsizetype size)
{
    return {
        QByteArray(reinterpret_cast<const char *>(text), size * qsizetype(sizeof(char16_t))), true};
}

template<typename Unit>
HeldValue findValue(const Unit *text, qsizetype size, qsizetype start, const Units<Unit> &section,
    const Units<Unit> &key)
{
    const IniScanner<Unit> scanner(text, size, start);
    const auto match = scanner.find(
        section.data(), qsizetype(section.size()), key.data(), qsizetype(key.size()));
    if (!match.keyFound)
        return {};
    // The value ends at a NUL; its quotes are those of what is left.
    const auto value = scanner.unquoted(scanner.cutAtNul(match.valueText));
    return held(text + value.begin, value.size());
}

// Where the new text goes: units [begin, end) are replaced by insert.
template<typename Unit>
struct Splice
{
    bool needed = true;
    qsizetype begin = 0;
    qsizetype end = 0;
    Units<Unit> insert;
};

template<typename Unit>
void append(Units<Unit> &to, const Units<Unit> &text)
{
    to.insert(to.end(), text.begin(), text.end());
}

template<typename Unit>
void append(Units<Unit> &to, const char *ascii)
{
    for (; *ascii; ++ascii)
        to.push_back(Unit(uchar(*ascii)));
}

template<typename Unit>
Splice<Unit> planSplice(const Unit *text, qsizetype size, qsizetype start, bool fileIsEmpty,
    const Units<Unit> &section, const Units<Unit> &key, const Units<Unit> &value)
{
    const IniScanner<Unit> scanner(text, size, start);
    const auto match = scanner.find(
        section.data(), qsizetype(section.size()), key.data(), qsizetype(key.size()));
    Splice<Unit> change;
    if (match.keyFound) {
        const auto &line = match.keyLine;
        if (match.equalsSign < 0) {
            // A bare key holds "": give it '=' and the value after its text.
            change.needed = !value.empty();
            change.begin = change.end = scanner.trimmed(line.begin, line.end).end;
            append(change.insert, "=");
            append(change.insert, value);
            return change;
        }
        // Everything after '=' up to a NUL is replaced; the rest of the line
        // stays. The value already there is what the reader sees, quotes kept.
        const auto region = scanner.cutAtNul({match.equalsSign + 1, line.end});
        const auto current = scanner.cutAtNul(match.valueText);
        change.needed = !(size_t(current.size()) == value.size()
            && std::equal(value.begin(), value.end(), text + current.begin));
        change.begin = region.begin;
        change.end = region.end;
        change.insert = value;
        return change;
    }

    Units<Unit> lineEnd;
    const auto firstEnd = scanner.firstLineEnd();
    if (firstEnd.size() > 0)
        lineEnd.assign(text + firstEnd.begin, text + firstEnd.end);
    else
        append(lineEnd, "\r\n");

    Units<Unit> keyLine = key;
    append(keyLine, "=");
    append(keyLine, value);
    append(keyLine, lineEnd);

    if (match.sectionFound) {
        const auto &last = match.lastLineOfSection;
        change.begin = change.end = last.next;
        if (!last.hasLineEnd())
            append(change.insert, lineEnd);
        append(change.insert, keyLine);
        return change;
    }

    change.begin = change.end = size;
    const bool endsWithLineEnd = size > start && (text[size - 1] == '\r' || text[size - 1] == '\n');
    if (!fileIsEmpty && !endsWithLineEnd)
        append(change.insert, lineEnd);
    append(change.insert, "[");
    append(change.insert, section);
    append(change.insert, "]");
    append(change.insert, lineEnd);
    append(change.insert, keyLine);
    return change;
}

bool hasLineBreakOrNul(const QByteArray &text)
{
    return text.contains('\r') || text.contains('\n') || text.contains('\0');
}

QString refusal(const QByteArray &section, const QByteArray &key, const QByteArray &value)
{
    if (hasLineBreakOrNul(section))
        return QStringLiteral("the section name contains a line break or a NUL character");
    if (hasLineBreakOrNul(key))
        return QStringLiteral("the key contains a line break or a NUL character");
    if (hasLineBreakOrNul(value))
        return QStringLiteral("the value contains a line break or a NUL character, which "
                              "would add lines to the file");
    if (section.contains(']'))
        return QStringLiteral("the section name contains \"]\"");
    // The reader trims these from names; written, the name would read as another.
    auto blankEdged = [](const QByteArray &name) {
        return !name.isEmpty()
            && (IniScanner<uchar>::isBlank(uchar(name.front()))
                || IniScanner<uchar>::isBlank(uchar(name.back())));
    };
    if (blankEdged(section) || blankEdged(key))
        return QStringLiteral("the section or key name begins or ends with a tab or another blank "
                              "that the file cannot hold");
    if (key.contains('=') || key.startsWith('[') || key.startsWith(';'))
        return QStringLiteral("the key contains \"=\" or starts with \"[\" or \";\"");
    return {};
}

// The reader trims values and strips one pair of outer quotes; a value that
// would lose characters that way is written inside quotes.
QByteArray encoded(const QByteArray &value)
{
    if (value.isEmpty())
        return value;
    const uchar first = uchar(value.front());
    const uchar last = uchar(value.back());
    const bool blankEdge = IniScanner<uchar>::isBlank(first) || IniScanner<uchar>::isBlank(last);
    const bool quoted = value.size() >= 2 && first == last && (first == '"' || first == '\'');
    return blankEdge || quoted ? '"' + value + '"' : value;
}

QByteArray joined(const QByteArray &contents, const Splice<uchar> &change)
{
    QByteArray result;
    result.reserve(contents.size() - (change.end - change.begin) + qsizetype(change.insert.size()));
    result.append(contents.constData(), change.begin);
    result.append(
        reinterpret_cast<const char *>(change.insert.data()), qsizetype(change.insert.size()));
    result.append(contents.constData() + change.end, contents.size() - change.end);
    return result;
}

QByteArray joined(const Utf16LeUnits &units, const Splice<char16_t> &change)
{
    QByteArray result = Utf16LeBom;
    result.reserve(
        2 + 2 * (units.size() - (change.end - change.begin) + qsizetype(change.insert.size())));
    auto put = [&result](const char16_t *from, const char16_t *to) {
        for (; from != to; ++from) {
            result.append(char(*from & 0xFF));
            result.append(char(*from >> 8));
        }
    };
    put(units.data(), units.data() + change.begin);
    put(change.insert.data(), change.insert.data() + change.insert.size());
    put(units.data() + change.end, units.data() + units.size());
    return result;
}

} // namespace

// A UTF-16 file's units as characters: taken as they are, since a
// conversion would drop a leading U+FEFF as a byte-order mark.
static QString fromUnits(const QByteArray &units)
{
    return QString(reinterpret_cast<const QChar *>(units.constData()),
        units.size() / qsizetype(sizeof(char16_t)));
}

std::optional<QByteArray> HeldValue::text() const
{
    if (!wide)
        return limited(units);
    std::optional<QByteArray> encoded = SystemText::encode(fromUnits(units));
    if (encoded)
        return limited(*encoded);
    return encoded;
}

std::optional<QString> HeldValue::characters() const
{
    if (wide)
        return fromUnits(units);
    return SystemText::decode(units);
}

QString HeldValue::shown() const
{
    return wide ? fromUnits(units) : SystemText::shown(units);
}

QByteArray valueIn(const QByteArray &contents, const QByteArray &section, const QByteArray &key)
{
    return heldValueIn(contents, section, key).text().value_or(QByteArray());
}

HeldValue heldValueIn(const QByteArray &contents, const QByteArray &section, const QByteArray &key)
{
    if (contents.startsWith(Utf16BeBom))
        return {};
    if (isUtf16Le(contents)) {
        Units<char16_t> sectionUnits;
        Units<char16_t> keyUnits;
        if (!toUnits(withoutSpaces(section), sectionUnits)
            || !toUnits(withoutSpaces(key), keyUnits))
            return {};
        const Utf16LeUnits units(contents);
        return findValue(units.data(), units.size(), 0, sectionUnits, keyUnits);
    }
    const qsizetype start = contents.startsWith(Utf8Bom) ? Utf8Bom.size() : 0;
    return findValue(reinterpret_cast<const uchar *>(contents.constData()), contents.size(), start,
        toUnits(withoutSpaces(section)), toUnits(withoutSpaces(key)));
}

FileIo::Change withValue(const QByteArray &contents, const QByteArray &section,
    const QByteArray &key, const QByteArray &value)
{
    FileIo::Change edit;
    const QByteArray sectionName = withoutSpaces(section);
    const QByteArray keyName = withoutSpaces(key);
    edit.refused = refusal(sectionName, keyName, value);
    if (!edit.refused.isEmpty())
        return edit;
    if (contents.startsWith(Utf16BeBom)) {
        edit.refused = QStringLiteral("the file is UTF-16 text with the high byte first, which "
                                      "Zentaro cannot read; it is left as it is");
        return edit;
    }
    const QByteArray written = encoded(value);
    // The host reads back at most MaxValueBytes, and loses one more byte of a
    // quoted value: refuse what it could not read whole.
    const qsizetype limit = written.size() == value.size() ? MaxValueBytes : MaxValueBytes - 1;
    if (value.size() > limit) {
        edit.refused
            = QStringLiteral("the value is %1 bytes long, and Zentaro reads at most %2 "
                             "bytes of it%3")
                  .arg(value.size())
                  .arg(limit)
                  .arg(limit < MaxValueBytes ? QStringLiteral(" (it must be quoted)") : QString());
        return edit;
    }

    if (isUtf16Le(contents)) {
        if (contents.size() % 2 != 0) {
            edit.refused = QStringLiteral("the file is not valid UTF-16 text");
            return edit;
        }
        Units<char16_t> sectionUnits;
        Units<char16_t> keyUnits;
        Units<char16_t> valueUnits;
        if (!toUnits(sectionName, sectionUnits) || !toUnits(keyName, keyUnits)
            || !toUnits(written, valueUnits)) {
            edit.refused = QStringLiteral("the text is not valid %1, so it cannot be stored in "
                                          "this UTF-16 file")
                               .arg(SystemText::name());
            return edit;
        }
        const Utf16LeUnits units(contents);
        const auto change
            = planSplice(units.data(), units.size(), 0, false, sectionUnits, keyUnits, valueUnits);
        edit.changed = change.needed;
        if (edit.changed)
            edit.contents = joined(units, change);
        return edit;
    }

    const qsizetype start = contents.startsWith(Utf8Bom) ? Utf8Bom.size() : 0;
    const auto change
        = planSplice(reinterpret_cast<const uchar *>(contents.constData()), contents.size(), start,
            contents.isEmpty(), toUnits(sectionName), toUnits(keyName), toUnits(written));
    edit.changed = change.needed;
    if (edit.changed)
        edit.contents = joined(contents, change);
    return edit;
}

} // namespace INI_Files
