// welcora-ini: reads and writes one entry of an INI file with the same code
// the program uses.
//   welcora-ini get PATH SECTION KEY
//   welcora-ini set PATH SECTION KEY VALUE

#include "FileIo.h"
#include "INI_Files.h"
#include "SystemText.h"

#include <QFile>

#include <cstdio>
#include <cstdlib>

namespace {

// For benchmarks: WELCORA_INI_REPORT_PEAK=1 prints the peak resident memory
// (VmHWM) to stderr on the way out.
void reportPeakMemory()
{
    if (!std::getenv("WELCORA_INI_REPORT_PEAK"))
        return;
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            std::fprintf(stderr, "%s\n", line.constData());
    }
}

} // namespace

int main(int argc, char **argv)
{
    std::atexit(reportPeakMemory);
    const QList<NativePath::Type> arguments = FileIo::commandLine(argc, argv);
    const auto command = [&](const char *name, qsizetype count) {
        return arguments.size() == count
            && arguments[0] == NativePath::fromText(QLatin1String(name));
    };
    // Section, key and value go into the file as the system's 8-bit text.
    QList<QByteArray> texts;
    for (qsizetype i = 2; i < arguments.size(); ++i) {
        const std::optional<QByteArray> text = NativePath::toSystemText(arguments[i]);
        if (!text) {
            std::fprintf(stderr, "%s\n",
                QStringLiteral("\"%1\" holds a character that %2 cannot hold.")
                    .arg(NativePath::toDisplay(arguments[i]), SystemText::name())
                    .toLocal8Bit()
                    .constData());
            return 1;
        }
        texts.append(*text);
    }
    if (command("get", 4)) {
        // A missing file reads as one that holds nothing, as it does for
        // Zentaro; one that is there and cannot be read is a failure.
        const ReadResult<QByteArray> file = INI_Files::readIniFile(
            FilePath::fromNative(arguments[1]), INI_Files::Missing::IsEmpty);
        if (!file.ok()) {
            std::fprintf(stderr, "%s\n", file.message.toLocal8Bit().constData());
            return 1;
        }
        const QByteArray value = INI_Files::valueIn(file.value, texts[0], texts[1]);
        std::fwrite(value.constData(), 1, size_t(value.size()), stdout);
        std::fputc('\n', stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (command("set", 5)) {
        const WriteResult result = INI_Files::WriteIniValue(
            FilePath::fromNative(arguments[1]), texts[0], texts[1], texts[2]);
        if (!result.ok()) {
            std::fprintf(stderr, "%s\n", result.message.toLocal8Bit().constData());
            return 1;
        }
        return 0;
    }
    std::fprintf(stderr,
        "usage: welcora-ini get PATH SECTION KEY\n"
        "       welcora-ini set PATH SECTION KEY VALUE\n");
    return 2;
}
