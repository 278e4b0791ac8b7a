#include "UserDatabase.h"

namespace UserDatabase {

// unixODBC gives every program the same data sources.
std::optional<bool> definedFor32BitPrograms(const QString &)
{
    return std::nullopt;
}

} // namespace UserDatabase
