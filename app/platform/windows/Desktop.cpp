#include "Desktop.h"

#include <windows.h>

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

void markRunning()
{
    // The installer (packaging/windows) refuses to replace welcora.exe while
    // this exists: for every session, and gone with the process.
    CreateMutexW(nullptr, FALSE, L"Global\\Welcora-running");
}

} // namespace Desktop
