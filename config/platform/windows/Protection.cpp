// A file's protection on Windows: its owner, group and access list, which a
// new file that replaces it must be given.

#include "WindowsFiles.h"

#include <aclapi.h>
#include <sddl.h>

namespace FileIo::Windows {

// Wine keeps a file's protection as its Unix mode. An access list set through
// Windows comes back as a wider mode there (the group gets what the owner
// has), so a new file is never given one: a file whose protection a new file
// does not have already is rewritten in place instead.
bool protectionIsUnixMode()
{
    static const bool wine
        = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
    return wine;
}

Protection::Protection(const QString &path)
{
    if (GetNamedSecurityInfoW(
            wide(path).c_str(), SE_FILE_OBJECT, What, &owner, &group, &dacl, nullptr, &descriptor)
        != ERROR_SUCCESS)
        descriptor = nullptr;
}

Protection::~Protection()
{
    LocalFree(descriptor);
}

bool Protection::isProtected() const
{
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    return GetSecurityDescriptorControl(descriptor, &control, &revision)
        && (control & SE_DACL_PROTECTED);
}

QString Protection::text() const
{
    LPWSTR text = nullptr;
    if (!ConvertSecurityDescriptorToStringSecurityDescriptorW(
            descriptor, SDDL_REVISION_1, What, &text, nullptr))
        return {};
    const QString result = QString::fromWCharArray(text);
    LocalFree(text);
    return result;
}

bool keepProtection(const QString &file, const QString &replacement)
{
    const Protection old(file);
    if (!old.known())
        return true; // a file system without access lists
    const Protection made(replacement);
    if (made.known() && made.text() == old.text())
        return true;
    if (protectionIsUnixMode())
        return false;
    const SECURITY_INFORMATION inheritance = old.isProtected()
        ? PROTECTED_DACL_SECURITY_INFORMATION
        : UNPROTECTED_DACL_SECURITY_INFORMATION;
    return SetNamedSecurityInfoW(const_cast<LPWSTR>(wide(replacement).c_str()), SE_FILE_OBJECT,
               Protection::What | inheritance, old.owner, old.group, old.dacl, nullptr)
        == ERROR_SUCCESS;
}

} // namespace FileIo::Windows
