#include "Desktop.h"

#include <QKeyEvent>

#include <cstdio>

#include <unistd.h>

namespace Desktop {

// An X11 or Wayland session names its display in the environment.
bool displayFromEnvironment()
{
    return true;
}

// Qt's own dialog behaves the same on every Linux desktop.
bool nativeFileDialog()
{
    return false;
}

// Wine's Tahoma, a free font of the same metrics (fonts-wine).
QStringList tahomaFiles()
{
    return {QStringLiteral("/usr/share/wine/fonts/tahoma.ttf")};
}

// X11 tells the two apart by their key symbols.
ShiftKey shiftKeyOf(const QKeyEvent &event)
{
    constexpr quint32 ShiftL = 0xffe1, ShiftR = 0xffe2;
    if (event.key() != Qt::Key_Shift)
        return ShiftKey::None;
    if (event.nativeVirtualKey() == ShiftL)
        return ShiftKey::Left;
    if (event.nativeVirtualKey() == ShiftR)
        return ShiftKey::Right;
    return ShiftKey::None;
}

void markRunning()
{
    // A package manager replaces a running program's file safely here.
}

void endNow(int status)
{
    std::fflush(nullptr);
    _exit(status);
}

} // namespace Desktop
