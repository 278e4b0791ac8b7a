#pragma once

#include "Result.h"

#include <QByteArray>
#include <QString>

#include <optional>

// INI text as the Windows profile functions see it, in memory: a value found,
// and the contents with a value set. The system's 8-bit text on our side
// (SystemText); the contents keep their own encoding and every byte a change
// does not need.
namespace INI_Files {

// The longest value the reader hands back, in bytes, as the host program sees it.
constexpr qsizetype MaxValueBytes = 254;

// A value exactly as the file holds it: its bytes, or in a UTF-16 file its
// 16-bit units. Two values are the same only where the file holds the same.
struct HeldValue
{
    QByteArray units;
    bool wide = false; // units of a UTF-16 file

    bool isEmpty() const { return units.isEmpty(); }
    // As the host's reader hands it over: the system's 8-bit text, at most
    // MaxValueBytes; nothing where that text cannot hold the value (a
    // character of a UTF-16 file outside the code page).
    std::optional<QByteArray> text() const;
    // The characters the file holds: a UTF-16 file's always, an 8-bit file's
    // where they are valid in the system's text.
    std::optional<QString> characters() const;
    // For the operator to read, as the file holds it: never '?' or U+FFFD
    // where a character is, bytes that are not text shown as \xNN.
    QString shown() const;
    bool operator==(const HeldValue &other) const
    {
        return wide == other.wide && units == other.units;
    }
};

// The value of key in section of these contents; empty where there is none.
HeldValue heldValueIn(const QByteArray &contents, const QByteArray &section, const QByteArray &key);

// The same as the host's reader hands it over, or "" where there is none or
// where the system's text cannot hold it (as ReadIniValue).
QByteArray valueIn(const QByteArray &contents, const QByteArray &section, const QByteArray &key);

// The file with key=value set in section (a FileIo::Change: the new contents,
// nothing to change, or why it cannot be done).
FileIo::Change withValue(const QByteArray &contents, const QByteArray &section,
    const QByteArray &key, const QByteArray &value);

} // namespace INI_Files
