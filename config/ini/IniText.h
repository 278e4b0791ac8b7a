#pragma once

#include "Result.h"

#include <QByteArray>

// INI text as the Windows profile functions see it, in memory: a value found,
// and the contents with a value set. The system's 8-bit text on our side
// (SystemText); the contents keep their own encoding and every byte a change
// does not need.
namespace INI_Files {

// The longest value the reader hands back, in bytes, as the host program sees it.
constexpr qsizetype MaxValueBytes = 254;

// The value of key in section of these contents, or "" (as ReadIniValue).
QByteArray valueIn(const QByteArray &contents, const QByteArray &section, const QByteArray &key);

// The file with key=value set in section (a FileIo::Change: the new contents,
// nothing to change, or why it cannot be done).
FileIo::Change withValue(const QByteArray &contents, const QByteArray &section,
    const QByteArray &key, const QByteArray &value);

} // namespace INI_Files
