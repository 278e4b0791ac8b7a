#include "ConnectionAttempt.h"
#include "Desktop.h"
#include "DisplayCheck.h"
#include "SettingsStore.h"
#include "Version.h"
#include "setting.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    if (!DisplayCheck::displayUsable())
        return 1;
    Desktop::markRunning();
    QApplication app(argc, argv);
    QApplication::setApplicationName(setting::applicationName());
    QApplication::setApplicationVersion(displayVersion());

    const std::unique_ptr<SettingsStore> store = userSettingsStore();
    setting window(*store);
    window.show();
    const int status = app.exec();
    // Exit never waits for a driver: a Test Connection still under way (a
    // server that never answers, a driver that ignores its timeout) is left
    // behind with the process.
    if (ConnectionAttempt::anyRunning())
        Desktop::endNow(status);
    return status;
}
