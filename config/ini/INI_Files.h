#pragma once

#include "FileIo.h"
#include "IniText.h"
#include "Result.h"

#include <QByteArray>
#include <QString>

// Reading and writing single entries of another program's INI file, exactly
// as the Windows profile functions see them. Text is the system's 8-bit text
// on our side (SystemText: UTF-8 on Linux, the ANSI code page on Windows); the
// file keeps its own encoding and every byte a change does not need.
namespace INI_Files {

// The value of key in section, or "" when the file, section or key is missing
// or the file cannot be read. Never changes anything.
QByteArray ReadIniValue(const FilePath &path, const QByteArray &section, const QByteArray &key);

// Sets key=value in section, adding the section or key where missing and
// creating the file in an existing folder. All or nothing; a failure names the
// file and the reason and leaves the file exactly as it was. Where the file
// must be rewritten in place, its backup copy goes into backupFolder().
WriteResult WriteIniValue(const FilePath &path, const QByteArray &section, const QByteArray &key,
    const QByteArray &value);

// As WriteIniValue, but only while the file still holds expected as key in
// section (what the operator was shown before deciding): a value that
// another program has written since is left as it is, and the write refused.
WriteResult ReplaceIniValue(const FilePath &path, const QByteArray &section, const QByteArray &key,
    const QByteArray &value, const HeldValue &expected);

// Where backup copies of files rewritten in place are kept while they are
// rewritten: FileIo::stateFolder()/backups.
FilePath backupFolder();

// Whether a file that is not there is a failure to read, or reads as a file
// that holds nothing (as the host's reader takes it).
enum class Missing { Fails, IsEmpty };

// The whole file, for several lookups with valueIn, or why it cannot be read.
ReadResult<QByteArray> readIniFile(const FilePath &path, Missing missing = Missing::Fails);

} // namespace INI_Files
