// The Windows side of FileIo in words: the system's errors as reasons that
// complete a sentence, and the paths that name devices.

#include "WindowsFiles.h"

namespace FileIo::Windows {

std::wstring wide(const QString &text)
{
    // Converts to std::wstring, which holds UTF-16 on Windows, as the W functions expect.
    return text.toStdWString();
}

QString reasonFor(unsigned long error)
{
    // Common errors get fixed wording that completes a sentence. Any other error falls through to
    // the system's own message.
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
        return Reason::noSuchFile();
    case ERROR_PATH_NOT_FOUND:
        return Reason::folderMissing();
    case ERROR_ACCESS_DENIED:
        return Reason::permissionDenied();
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return QStringLiteral("another program has the file open");
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return Reason::diskFull();
    case ERROR_WRITE_PROTECT:
        return QStringLiteral("the disk is write-protected");
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
        return QStringLiteral("the path is not a valid file name");
    case ERROR_FILENAME_EXCED_RANGE:
        return Reason::pathTooLong();
    case ERROR_NOT_READY:
        return QStringLiteral("the drive is not ready");
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_BAD_DEV_TYPE:
        return QStringLiteral("the network path cannot be reached");
    case ERROR_CRC:
    case ERROR_IO_DEVICE:
        return Reason::diskError();
    default:
        break;
    }
    wchar_t *text = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text, which is why it is freed
    // with LocalFree. Language 0 lets the system choose.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, DWORD(error), 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    const QString reason
        = Reason::fromSystem(length ? QString::fromWCharArray(text, int(length)) : QString());
    LocalFree(text);
    // When neither a mapping nor the system's message gives words, only the code is shown, e.g.
    // "Windows error 1117".
    return reason.isEmpty() ? QStringLiteral("Windows error %1").arg(error) : reason;
}

bool isDevicePath(const QString &path)
{
    // \\.\PhysicalDrive0, \\.\COM1, \\.\pipe\x; \\?\ is a device too unless a
    // drive or a share follows.
    QString slashes = path;
    // Forward slashes and backslashes are treated alike from here on.
    slashes.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (slashes.startsWith(QLatin1String("//./")))
        return true;
    // "\\?\C:\x" and "\\?\UNC\srv\share" are ordinary paths. Anything else after "\\?\" counts as
    // a device.
    if (slashes.startsWith(QLatin1String("//?/"))) {
        const QString rest = slashes.mid(4);
        const bool drive = rest.size() >= 3 && rest[0].isLetter() && rest[1] == QLatin1Char(':')
            && rest[2] == QLatin1Char('/');
        return !drive && !rest.startsWith(QLatin1String("UNC/"), Qt::CaseInsensitive);
    }
    // CON, NUL, COM1, LPT1 ... name the device in every folder, whatever
    // extension or trailing blanks and dots follow.
    QString name = slashes.mid(slashes.lastIndexOf(QLatin1Char('/')) + 1);
    // Takes the last component, then what follows its last colon, then what precedes its first
    // dot. Trailing blanks are trimmed and the name is uppercased. For example, "C:\dir\com1.log"
    // gives "COM1", a device.
    name = name.mid(name.lastIndexOf(QLatin1Char(':')) + 1);
    name = name.left(name.indexOf(QLatin1Char('.')));
    while (name.endsWith(QLatin1Char(' ')))
        name.chop(1);
    name = name.toUpper();
    static const QStringList devices = {QStringLiteral("CON"), QStringLiteral("PRN"),
        QStringLiteral("AUX"), QStringLiteral("NUL"), QStringLiteral("CONIN$"),
        QStringLiteral("CONOUT$"), QStringLiteral("CLOCK$")};
    if (devices.contains(name))
        return true;
    // Only COM or LPT with one digit from 1 to 9 counts: "COM0" and "COM10" do not.
    return name.size() == 4
        && (name.startsWith(QLatin1String("COM")) || name.startsWith(QLatin1String("LPT")))
        && name[3] >= QLatin1Char('1') && name[3] <= QLatin1Char('9');
}

QString readReason(ReadStatus status, DWORD error)
{
    // The system's error text is added only when the status is Unreadable; other statuses carry no
    // error code to explain.
    return Reason::ofRead(status, QStringLiteral("it is a device, not an ordinary file"),
        status == ReadStatus::Unreadable ? reasonFor(error) : QString());
}

} // namespace FileIo::Windows
