#pragma once

#include <QString>

// Another account of this system, as Windows knows it: its SID, in the
// string form "S-1-5-20".
namespace NativeAccount {

using Type = QString;

} // namespace NativeAccount
