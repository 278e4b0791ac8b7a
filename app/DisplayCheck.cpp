/*
 * Checks, before the window opens, whether a display can be reached, and if not ends with a
 * message on standard error instead of Qt's own fatal output. displayUsable runs first. It refuses
 * when the desktop needs a display named in the environment and none of DISPLAY, WAYLAND_DISPLAY
 * or QT_QPA_PLATFORM is set. Otherwise it installs onMessage, which keeps the handler it replaced
 * and passes every other message on to it.
 */
#include "DisplayCheck.h"

#include "Desktop.h"

#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

namespace {

const char *const VirtualDisplay
    = "Start it from a desktop session, or in a virtual display: xvfb-run welcora "
      "(Debian package xvfb).";

QtMessageHandler previousHandler = nullptr;

void onMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // A fatal message about the platform plugin means the display could not be opened. std::_Exit
    // ends the process with status 1 at once, so no handler at exit runs and the fatal path goes
    // no further.
    if (type == QtFatalMsg && message.contains(QLatin1String("platform plugin"))) {
        std::fprintf(stderr,
            "welcora: cannot open its window on the display \"%s\": the display is not running "
            "or may not be used by this user. %s\n",
            qgetenv("DISPLAY").constData(), VirtualDisplay);
        std::fflush(stderr);
        std::_Exit(1);
    }
    if (previousHandler)
        previousHandler(type, context, message);
}

} // namespace

namespace DisplayCheck {

bool displayUsable()
{
    // Qt picks its own platform when one is named.
    if (Desktop::displayFromEnvironment() && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        std::fprintf(stderr,
            "welcora: needs a graphical display to open its window, and none is set (DISPLAY "
            "is empty). %s\n",
            VirtualDisplay);
        return false;
    }
    previousHandler = qInstallMessageHandler(onMessage);
    return true;
}

} // namespace DisplayCheck
