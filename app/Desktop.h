#pragma once

#include <QStringList>

class QKeyEvent;

// What the window takes from the desktop it runs on; each platform folder
// (app/platform/<platform>) answers for its own.
namespace Desktop {

// Whether a window needs a display named in the environment (DISPLAY or
// WAYLAND_DISPLAY), as an X11 or Wayland desktop does.
bool displayFromEnvironment();

// Whether Browse opens the platform's own file dialog rather than Qt's.
bool nativeFileDialog();

// Font files that bring the dialog font (Tahoma) where the system does not
// have it; empty where the system has it.
QStringList tahomaFiles();

// Which of the two Shift keys a key event is of, where the system says.
enum class ShiftKey { None, Left, Right };
ShiftKey shiftKeyOf(const QKeyEvent &event);

// Lets the installer see that the program runs, until it ends (on Windows a
// named mutex, which the installer looks for; elsewhere nothing).
void markRunning();

// Ends the process at once with this status: no destructor, no handler at
// exit, no library's clean-up runs (one may wait for a thread that never
// returns from a driver).
[[noreturn]] void endNow(int status);

} // namespace Desktop
