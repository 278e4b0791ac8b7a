#include "RegistrySettingsStore.h"

#include "WindowsFiles.h"

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <string>

namespace {

using FileIo::Windows::reasonFor;
using FileIo::Windows::wide;

// Each name is one key of the path: no empty name, no backslash, no NUL.
bool isKeyName(const QString &name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

// The services' own accounts, whose parts of the registry are always loaded.
bool isServiceAccount(const QString &sid)
{
    return sid == QLatin1String("S-1-5-18") || sid == QLatin1String("S-1-5-19")
        || sid == QLatin1String("S-1-5-20");
}

// The root key of a store, and the place's words for it.
HKEY rootOf(const std::optional<NativeAccount::Type> &account)
{
    return account ? HKEY_USERS : HKEY_CURRENT_USER;
}

QString rootName(const std::optional<NativeAccount::Type> &account)
{
    return account ? QStringLiteral("HKEY_USERS") : QStringLiteral("HKEY_CURRENT_USER");
}

// Gives the program's key in another account's part of the registry its
// own access list (RegistryStore::protectionFor), made with it where
// missing, and passed on to the sections already there; the reason where
// that cannot be done.
QString protect(const QString &sid, const QString &key)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(
            wide(RegistryStore::protectionFor(sid)).c_str(), SDDL_REVISION_1, &descriptor, nullptr))
        return reasonFor(GetLastError());
    SECURITY_ATTRIBUTES attributes {sizeof attributes, descriptor, FALSE};
    HKEY opened = nullptr;
    LSTATUS status = RegCreateKeyExW(HKEY_USERS, wide(key).c_str(), 0, nullptr,
        REG_OPTION_NON_VOLATILE, KEY_READ | WRITE_DAC, &attributes, &opened, nullptr);
    if (status == ERROR_SUCCESS) {
        BOOL present = FALSE;
        BOOL defaulted = FALSE;
        PACL dacl = nullptr;
        GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted);
        status = LSTATUS(SetSecurityInfo(opened, SE_REGISTRY_KEY,
            DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr, dacl,
            nullptr));
        RegCloseKey(opened);
    }
    LocalFree(descriptor);
    return status == ERROR_SUCCESS ? QString() : reasonFor(DWORD(status));
}

} // namespace

QString RegistryStore::hiveOf(const QString &sid)
{
    // LocalSystem's settings are the default profile's: HKEY_USERS\.DEFAULT
    // is the same hive as HKEY_USERS\S-1-5-18.
    return sid == QLatin1String("S-1-5-18") ? QStringLiteral(".DEFAULT") : sid;
}

QString RegistryStore::protectionFor(const QString &sid)
{
    // Protected (nothing inherited from the hive, which may let every user
    // read it), and inherited by the sections and their values: full
    // access for the account and for the administrators, none for anyone
    // else.
    return QStringLiteral("D:P(A;OICI;KA;;;%1)(A;OICI;KA;;;BA)").arg(sid);
}

std::unique_ptr<SettingsStore> SettingsStore::forAccount(
    const NativeAccount::Type &account, QString &whyNot)
{
    const QString hive = RegistryStore::hiveOf(account);
    HKEY loaded = nullptr;
    if (account.isEmpty()
        || (!isServiceAccount(account)
            && RegOpenKeyExW(HKEY_USERS, wide(hive).c_str(), 0, KEY_READ, &loaded)
                != ERROR_SUCCESS)) {
        whyNot = noPlaceFor(account.isEmpty() ? QStringLiteral("?") : account);
        return {};
    }
    if (loaded)
        RegCloseKey(loaded);
    auto store = std::make_unique<SettingsStore>(FilePath(hive).inside(defaultPlace().native()));
    store->m_account = account;
    return store;
}

QString RegistryStore::keyOf(
    const QString &base, const QString &application, const QString &section)
{
    if (!isKeyName(application) || !isKeyName(section))
        return {};
    return base + QLatin1Char('\\') + application + QLatin1Char('\\') + section;
}

FilePath SettingsStore::defaultPlace()
{
    // The base key of the application-settings functions.
    return FilePath(QStringLiteral("Software\\VB and VBA Program Settings"));
}

ReadResult<QString> SettingsStore::load(
    const QString &application, const QString &section, const QString &key) const
{
    using Result = ReadResult<QString>;
    const QString where = RegistryStore::keyOf(m_place.native(), application, section);
    if (where.isEmpty() || key.isEmpty() || key.contains(QChar(0)))
        return {};
    const std::wstring subkey = wide(where);
    const std::wstring name = wide(key);
    const QString shown
        = QStringLiteral("%1\\%2, value \"%3\"").arg(rootName(m_account), where, key);
    // The value may grow between asking its size and reading it: ask again.
    for (int attempt = 0; attempt < 5; ++attempt) {
        DWORD type = 0;
        DWORD size = 0;
        LSTATUS status = RegGetValueW(rootOf(m_account), subkey.c_str(), name.c_str(),
            RRF_RT_ANY | RRF_NOEXPAND, &type, nullptr, &size);
        if (status == ERROR_FILE_NOT_FOUND)
            return {};
        if (status != ERROR_SUCCESS)
            return unreadable(shown, reasonFor(status));
        if (type != REG_SZ)
            return notText(shown, QStringLiteral("text (REG_SZ)"));
        if (size > MaxSettingBytes + sizeof(wchar_t)) // the text and its terminator
            return tooLarge(shown);
        std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
        DWORD got = DWORD(value.size() * sizeof(wchar_t));
        status = RegGetValueW(rootOf(m_account), subkey.c_str(), name.c_str(), RRF_RT_REG_SZ,
            nullptr, value.data(), &got);
        if (status == ERROR_MORE_DATA)
            continue;
        if (status == ERROR_FILE_NOT_FOUND)
            return {};
        if (status != ERROR_SUCCESS)
            return unreadable(shown, reasonFor(status));
        value.resize(got / sizeof(wchar_t));
        while (!value.empty() && value.back() == L'\0')
            value.pop_back(); // the terminator (or terminators) of REG_SZ
        return Result::success(QString::fromStdWString(value));
    }
    return unreadable(shown, QStringLiteral("it kept changing while it was read"));
}

WriteResult SettingsStore::save(
    const QString &application, const QString &section, const QString &key, const QString &value)
{
    const QString where = RegistryStore::keyOf(m_place.native(), application, section);
    if (where.isEmpty() || key.isEmpty() || key.contains(QChar(0))) {
        return unusableName(application, section, key, QStringLiteral("registry name"));
    }
    const QString shown
        = QStringLiteral("the value \"%1\" of \"%2\\%3\"").arg(key, rootName(m_account), where);
    auto failed = [&](const QString &reason) { return notSaved(shown, reason); };
    // REG_SZ ends at the first NUL: the sender would read less than was saved.
    if (value.contains(QChar(0)))
        return failed(QStringLiteral("the text holds a NUL character, which a registry text "
                                     "value cannot carry"));
    if (qint64(value.size()) * qint64(sizeof(wchar_t)) > MaxSettingBytes)
        return failed(tooLargeToSave());
    if (m_account) {
        // Another account's part of the registry may let every user read
        // it: the program's key is given its own access list first.
        const QString reason = protect(*m_account, m_place.inside(application).native());
        if (!reason.isEmpty())
            return failed(reason);
    }
    HKEY opened = nullptr;
    LSTATUS status = RegCreateKeyExW(rootOf(m_account), wide(where).c_str(), 0, nullptr,
        REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, &opened, nullptr);
    if (status != ERROR_SUCCESS)
        return failed(reasonFor(status));
    const std::wstring data = value.toStdWString();
    // One call sets the whole value: a reader sees the old text or the new.
    status = RegSetValueExW(opened, wide(key).c_str(), 0, REG_SZ,
        reinterpret_cast<const BYTE *>(data.c_str()), DWORD((data.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(opened);
    if (status != ERROR_SUCCESS)
        return failed(reasonFor(status));
    return WriteResult::success();
}
