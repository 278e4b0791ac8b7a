#include "RegistrySettingsStore.h"

#include "WindowsFiles.h"

#include <windows.h>

#include <string>

namespace {

using FileIo::Windows::reasonFor;
using FileIo::Windows::wide;

// Each name is one key of the path: no empty name, no backslash, no NUL.
bool isKeyName(const QString &name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

} // namespace

QString RegistryStore::keyOf(
    const QString &base, const QString &application, const QString &section)
{
    if (!isKeyName(application) || !isKeyName(section))
        return {};
    return base + QLatin1Char('\\') + application + QLatin1Char('\\') + section;
}

QString SettingsStore::defaultPlace()
{
    // The base key of the application-settings functions.
    return QStringLiteral("Software\\VB and VBA Program Settings");
}

ReadResult<QString> SettingsStore::load(
    const QString &application, const QString &section, const QString &key) const
{
    using Result = ReadResult<QString>;
    const QString where = RegistryStore::keyOf(m_place, application, section);
    if (where.isEmpty() || key.isEmpty() || key.contains(QChar(0)))
        return {};
    const std::wstring subkey = wide(where);
    const std::wstring name = wide(key);
    const QString shown = QStringLiteral("HKEY_CURRENT_USER\\%1, value \"%2\"").arg(where, key);
    // The value may grow between asking its size and reading it: ask again.
    for (int attempt = 0; attempt < 5; ++attempt) {
        DWORD type = 0;
        DWORD size = 0;
        LSTATUS status = RegGetValueW(HKEY_CURRENT_USER, subkey.c_str(), name.c_str(),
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
        status = RegGetValueW(HKEY_CURRENT_USER, subkey.c_str(), name.c_str(), RRF_RT_REG_SZ,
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
    const QString where = RegistryStore::keyOf(m_place, application, section);
    if (where.isEmpty() || key.isEmpty() || key.contains(QChar(0))) {
        return unusableName(application, section, key, QStringLiteral("registry name"));
    }
    const QString shown
        = QStringLiteral("the value \"%1\" of \"HKEY_CURRENT_USER\\%2\"").arg(key, where);
    auto failed = [&](const QString &reason) { return notSaved(shown, reason); };
    // REG_SZ ends at the first NUL: the sender would read less than was saved.
    if (value.contains(QChar(0)))
        return failed(QStringLiteral("the text holds a NUL character, which a registry text "
                                     "value cannot carry"));
    if (qint64(value.size()) * qint64(sizeof(wchar_t)) > MaxSettingBytes)
        return failed(tooLargeToSave());
    HKEY opened = nullptr;
    LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, wide(where).c_str(), 0, nullptr,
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
