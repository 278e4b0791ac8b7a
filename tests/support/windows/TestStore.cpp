#include "support/TestStore.h"

#include "RegistrySettingsStore.h"

#include <QUuid>

#include <windows.h>

namespace {

// Below a key of the tests' own, never the real one the sender reads.
class ScratchRegistryStore : public SettingsStore
{
public:
    explicit ScratchRegistryStore(const QString &base)
        : SettingsStore(base)
    { }
    ~ScratchRegistryStore() override
    {
        RegDeleteTreeW(HKEY_CURRENT_USER, place().native().toStdWString().c_str());
        RegDeleteKeyW(HKEY_CURRENT_USER, place().native().toStdWString().c_str());
    }
};

} // namespace

std::unique_ptr<SettingsStore> makeTestStore(const QString &)
{
    return std::make_unique<ScratchRegistryStore>(QStringLiteral("Software\\Welcora tests\\")
        + QUuid::createUuid().toString(QUuid::WithoutBraces));
}
