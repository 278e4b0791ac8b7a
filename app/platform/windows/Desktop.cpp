#include "Desktop.h"

#include <QKeyEvent>

#include <cstdio>
#include <cstdlib>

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

// The virtual key is VK_SHIFT for both: their scan codes tell them apart.
ShiftKey shiftKeyOf(const QKeyEvent &event)
{
    constexpr quint32 ShiftL = 0x2A, ShiftR = 0x36;
    if (event.key() != Qt::Key_Shift)
        return ShiftKey::None;
    if (event.nativeScanCode() == ShiftL)
        return ShiftKey::Left;
    if (event.nativeScanCode() == ShiftR)
        return ShiftKey::Right;
    return ShiftKey::None;
}

void markRunning()
{
    // The installer (packaging/windows) refuses to replace welcora.exe while
    // this exists: for every session, and gone with the process.
    CreateMutexW(nullptr, FALSE, L"Global\\Welcora-running");
}

void endNow(int status)
{
    std::fflush(nullptr);
    // Not ExitProcess: that tells every library the process detaches, and
    // the driver manager's may wait for the thread still inside it.
    TerminateProcess(GetCurrentProcess(), UINT(status));
    std::_Exit(status); // not reached: TerminateProcess ends the calling process
}

} // namespace Desktop
