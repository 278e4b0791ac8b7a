/*
 * Moves a test's home and XDG folders to a private temporary folder before the application object
 * exists, unless WELCORA_TEST_HOME is already set. The function sets that variable itself, so a
 * second call returns early.
 */
#include "TestHome.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace TestHome {

void useOwn()
{
    QStandardPaths::setTestModeEnabled(true);
    if (qEnvironmentVariableIsSet("WELCORA_TEST_HOME"))
        return;
    // The folder is static, so it outlives this call and is removed only when the test program
    // exits.
    static QTemporaryDir home(QDir::tempPath() + QStringLiteral("/welcora-test-home-XXXXXX"));
    if (!home.isValid())
        qFatal("no private home for the test: %s", qPrintable(home.errorString()));
    const QByteArray path = QFile::encodeName(home.path());
    qputenv("WELCORA_TEST_HOME", path);
    qputenv("HOME", path);
    qputenv("XDG_CONFIG_HOME", path + "/.config");
    qputenv("XDG_CACHE_HOME", path + "/.cache");
    qputenv("XDG_DATA_HOME", path + "/.local/share");
    qputenv("XDG_STATE_HOME", path + "/.local/state");
}

} // namespace TestHome
