#include "Desktop.h"

namespace Desktop {

// Every Windows session has its desktop.
bool displayFromEnvironment()
{
    return false;
}

// Windows has a file dialog of its own, which its operators know.
bool nativeFileDialog()
{
    return true;
}

// Tahoma is part of the system.
QStringList tahomaFiles()
{
    return {};
}

} // namespace Desktop
