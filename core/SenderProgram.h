#pragma once

#include "FileIo.h"

// What kind of Windows program the sender is, as its file's header says: a
// 32-bit sender sees only the data sources defined for 32-bit programs.
namespace SenderProgram {

enum class Kind {
    Unknown, // no such file, or not a Windows program (the sender on Linux)
    Windows32,
    Windows64,
};
// Looked at without opening anything but an ordinary file (a FIFO of that
// name never holds the window).
Kind kindOf(const FilePath &path);

} // namespace SenderProgram
