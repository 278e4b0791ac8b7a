// The INI functions against the platform's own profile functions
// (GetPrivateProfileStringA, WritePrivateProfileStringA) on the same files,
// in one process; then welcora-ini.exe as a program, against a start of it
// that does nothing, to show what the program's start costs.
//
//   ini_profile_bench.exe [--quick]        (bench/run-windows runs it)

#include "BenchSupport.h"
#include "INI_Files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Each run starts the program and waits for it without a time limit. Its output and errors are
// discarded, so writing to a console never enters the time.
double programMs(int runs, const QString &program, const QStringList &arguments)
{
    return medianMs(runs, [&](int) {
        QProcess process;
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        process.start(program, arguments);
        process.waitForFinished(-1);
    });
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bool quick = app.arguments().contains("--quick");
    const QString tool = QCoreApplication::applicationDirPath() + "/welcora-ini.exe";
    QTemporaryDir dir;

    std::printf("| size | GetPrivateProfileStringA | ReadIniValue | ratio | "
                "WritePrivateProfileStringA | WriteIniValue | ratio | welcora-ini.exe get | "
                "welcora-ini.exe set |\n|---|---|---|---|---|---|---|---|---|\n");
    // This start-only time is measured once and printed at the end, to be set against the get and
    // set columns.
    const int startRuns = quick ? 3 : 20;
    // welcora-ini.exe without arguments: it starts, says how to use it, ends.
    const double start = programMs(startRuns, tool, {});

    struct Size
    {
        const char *name;
        qint64 bytes;
        int runs;
    };
    for (const Size &size :
        {Size {"10 KB", 10 << 10, 100}, Size {"1 MB", 1 << 20, 20}, Size {"10 MB", 10 << 20, 5}}) {
        const int runs = quick ? 3 : size.runs;
        const QString path = dir.filePath(QString("Zentaro-%1.ini").arg(size.bytes));
        // The profile functions take a path in the local 8-bit code page with backslashes; this
        // names the same file that the INI functions are given as path.
        const QByteArray native = QDir::toNativeSeparators(path).toLocal8Bit();
        {
            // The scope closes the file before the first timed read.
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write(generatedIni(size.bytes));
        }
        const double profileRead = medianMs(runs, [&](int) {
            // With "" as the default, an empty buffer means the key was not found, and the run
            // aborts. The values written here are about 34 characters, well within the 255.
            char value[255];
            GetPrivateProfileStringA(
                "Options", "AccountingScript", "", value, sizeof value, native.constData());
            if (!value[0])
                std::abort();
        });
        const double read = medianMs(runs, [&](int) {
            if (INI_Files::ReadIniValue(path, "Options", "AccountingScript").isEmpty())
                std::abort();
        });
        // Both functions write the same two alternating values, of equal length, to the same file,
        // so each write changes it and its size stays fixed.
        const auto value = [](int i) {
            return i % 2 ? "C:\\a\\kovrapost  $type $user $nas"
                         : "C:\\b\\kovrapost  $type $user $nas";
        };
        const double profileWrite = medianMs(runs, [&](int i) {
            // A zero return from WritePrivateProfileStringA is its failure.
            if (!WritePrivateProfileStringA(
                    "Options", "AccountingScript", value(i), native.constData()))
                std::abort();
        });
        const double write = medianMs(runs, [&](int i) {
            if (!INI_Files::WriteIniValue(path, "Options", "AccountingScript", value(i)).ok())
                std::abort();
        });
        // These times include starting the process, which the start figure measured above shows on
        // its own.
        const double toolGet = programMs(runs, tool, {"get", path, "Options", "AccountingScript"});
        const double toolSet = programMs(runs, tool,
            {"set", path, "Options", "AccountingScript", "C:\\c\\kovrapost  $type $user $nas"});
        // A ratio below 1.00x means the INI function was faster than the platform's, e.g. 0.5 ms
        // against 1.0 ms prints 0.50x.
        std::printf("| %s | %.3f ms | %.3f ms | %.2fx | %.3f ms | %.3f ms | %.2fx | %.1f ms | "
                    "%.1f ms |\n",
            size.name, profileRead, read, read / profileRead, profileWrite, write,
            write / profileWrite, toolGet, toolSet);
        // Flushing shows each row as it is finished.
        std::fflush(stdout);
    }
    std::printf("\nwelcora-ini.exe that only starts and ends (no arguments): %.1f ms.\n", start);
    return 0;
}
