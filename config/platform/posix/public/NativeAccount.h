#pragma once

#include <QtGlobal>

// Another account of this system, as Linux knows it.
namespace NativeAccount {

struct Type
{
    quint32 uid = 0;
    quint32 gid = 0; // its primary group
};

} // namespace NativeAccount
