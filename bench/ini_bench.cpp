// Times ReadIniValue and WriteIniValue on generated INI files of 10 KB, 1 MB
// and 10 MB (many sections, the key in the last one) against the floor (just
// reading the file; copying it with fsync) and against crudini, and measures
// the peak memory of welcora-ini doing the same.
//
//   ini_bench [--quick]        (bench/run-ini builds and runs it)

#include "BenchSupport.h"
#include "INI_Files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Runs welcora-ini and returns its peak resident memory in KiB, as it
// reports it itself (a child's rusage would include this process's memory).
long peakKiB(const QString &tool, const QStringList &arguments)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("WELCORA_INI_REPORT_PEAK", "1");
    process.setProcessEnvironment(environment);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(tool, arguments);
    process.waitForFinished(-1);
    const QByteArray err = process.readAllStandardError();
    const qsizetype at = err.indexOf("VmHWM:");
    if (at < 0)
        return -1;
    return err.mid(at + 6).trimmed().split(' ').first().toLong();
}

bool run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, arguments);
    return process.waitForFinished(-1) && process.exitCode() == 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bool quick = app.arguments().contains("--quick");
    // The tool is expected in the same folder as this benchmark's own executable.
    const QString tool = QCoreApplication::applicationDirPath() + "/welcora-ini";
    // crudini is looked for only at this fixed path; without it both crudini columns stay at -1
    // and print as n/a.
    const bool haveCrudini = QFile::exists("/usr/bin/crudini");
    QTemporaryDir dir;

    std::printf("| size | plain read | ReadIniValue | ratio | crudini --get | plain copy+fsync | "
                "WriteIniValue | ratio | crudini --set | peak get | peak set | file |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    // The baseline is a run on a file that does not exist in the empty temporary folder, so it is
    // the tool's memory with no INI contents loaded. Each later peak is printed as its difference
    // from this.
    const long baseline = peakKiB(tool, {"get", dir.filePath("none.ini"), "Options", "x"});

    struct Size
    {
        const char *name;
        qint64 bytes;
        int runs;
        int crudiniRuns;
    };
    // 10 << 10 is 10240 bytes, 1 << 20 is 1048576 and 10 << 20 is 10485760. There are fewer runs
    // as files grow, and fewer still for crudini, which starts a process on every run.
    for (const Size &size : {Size {"10 KB", 10 << 10, 200, 10}, Size {"1 MB", 1 << 20, 40, 5},
             Size {"10 MB", 10 << 20, 10, 3}}) {
        const int runs = quick ? 3 : size.runs;
        const int crudiniRuns = quick ? 1 : size.crudiniRuns;
        // The byte count keeps each size's file apart, e.g. Zentaro-10240.ini.
        const QString path = dir.filePath(QString("Zentaro-%1.ini").arg(size.bytes));
        const QByteArray contents = generatedIni(size.bytes);
        {
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write(contents);
        }

        // The volatile store keeps the read's result from being discarded as unused, so the floor
        // includes the whole read.
        const double plainRead = medianMs(runs, [&](int) {
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            volatile qsizetype n = file.readAll().size();
            (void)n;
        });
        // An empty value aborts, so a lookup that fails can never pass for a fast one.
        const double read = medianMs(runs, [&](int) {
            if (INI_Files::ReadIniValue(path, "Options", "AccountingScript").isEmpty())
                std::abort();
        });
        const double plainCopy = medianMs(runs, [&](int) {
            QFile source(path);
            source.open(QIODevice::ReadOnly);
            QSaveFile copy(path + ".copy"); // temporary, write, fsync, rename
            copy.open(QIODevice::WriteOnly);
            copy.write(source.readAll());
            copy.commit();
        });
        // The two values alternate and have the same length, so every run really changes the file,
        // yet its size stays the same from run to run.
        const double write = medianMs(runs, [&](int i) {
            const QByteArray value = i % 2 ? "/opt/a/kovrapost  $type $user $nas"
                                           : "/opt/b/kovrapost  $type $user $nas";
            if (!INI_Files::WriteIniValue(path, "Options", "AccountingScript", value).ok())
                std::abort();
        });
        // -1 marks a figure that was not measured; ms() prints it as n/a.
        double crudiniGet = -1;
        double crudiniSet = -1;
        if (haveCrudini) {
            // crudini gets its own copy, so its rewrites never touch the file timed above. The old
            // copy is removed first because QFile::copy does not overwrite an existing file.
            const QString copy = path + ".crudini";
            QFile::remove(copy);
            QFile::copy(path, copy);
            crudiniGet = medianMs(crudiniRuns, [&](int) {
                run("crudini", {"--get", copy, "Options", "AccountingScript"});
            });
            crudiniSet = medianMs(crudiniRuns, [&](int i) {
                run("crudini", {"--set", copy, "Options", "AccountingScript", QString::number(i)});
            });
        }
        // The set run leaves "peak" as the value in the file; this comes after all the timings, so
        // it alters none of them.
        const long peakGet = peakKiB(tool, {"get", path, "Options", "AccountingScript"});
        const long peakSet = peakKiB(tool, {"set", path, "Options", "AccountingScript", "peak"});

        auto ms
            = [](double v) { return v < 0 ? QString("n/a") : QString::number(v, 'f', 3) + " ms"; };
        // A ratio is the function's time over its floor, e.g. 0.6 ms against 0.2 ms prints 3.0x.
        // %+ld shows whether a peak is above or below the baseline. The file column is the
        // generated size, a little over the target because the last section and [Options] are
        // finished after it.
        std::printf("| %s | %s | %s | %.1fx | %s | %s | %s | %.1fx | %s | %+ld KiB | %+ld KiB | "
                    "%lld KiB |\n",
            size.name, qPrintable(ms(plainRead)), qPrintable(ms(read)), read / plainRead,
            qPrintable(ms(crudiniGet)), qPrintable(ms(plainCopy)), qPrintable(ms(write)),
            write / plainCopy, qPrintable(ms(crudiniSet)), peakGet - baseline, peakSet - baseline,
            static_cast<long long>(contents.size() / 1024));
        // Flushing makes each row appear as soon as its size is done, even when output goes to a
        // pipe.
        std::fflush(stdout);
    }
    // A UTF-16 file is read where it lies too: one copy of it to read, two to
    // write (the old contents and the new).
    {
        const QString path = dir.filePath("Zentaro-utf16.ini");
        // fromLatin1 is enough because the generated text is plain ASCII.
        const QString text = QString::fromLatin1(generatedIni(10 << 20));
        QByteArray contents("\xFF\xFE");
        // The string's code units are appended in the host's byte order, which matches the FF FE
        // mark on a little-endian machine. There are two bytes per unit.
        contents.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(contents);
        // The file is closed before the tool opens it, so it sees all of it.
        file.close();
        const long peakGet = peakKiB(tool, {"get", path, "Options", "AccountingScript"});
        const long peakSet = peakKiB(tool, {"set", path, "Options", "AccountingScript", "peak"});
        std::printf("\n| UTF-16LE file | peak get | peak set |\n|---|---|---|\n"
                    "| %lld KiB | %+ld KiB | %+ld KiB |\n",
            static_cast<long long>(contents.size() / 1024), peakGet - baseline, peakSet - baseline);
    }
    std::printf("\nPeak memory is welcora-ini's maximum resident set less that of a run on a "
                "missing file (%ld KiB).\n",
        baseline);
    return 0;
}
