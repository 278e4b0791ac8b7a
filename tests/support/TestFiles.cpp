/*
 * Helpers the tests share for working with files and messages. They read and write whole files as
 * bytes, encode text as UTF-16LE, and name the first differing line for failure output. They also
 * check that an operator message is one sentence, list a folder's entries in sorted order, and
 * give the path of a program built beside the test. Each function stands alone, and none keeps
 * state between calls apart from the constant list of names in sentenceFault.
 */
#include "TestFiles.h"

#include "FileIo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace TestFiles {

QByteArray read(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as the non-empty marker "<unreadable>", so it never
    // matches an expected empty file.
    if (!file.open(QIODevice::ReadOnly))
        return QByteArrayLiteral("<unreadable>");
    return file.readAll();
}

void write(const QString &path, const QByteArray &contents)
{
    QFile file(path);
    // A failed open is silent: nothing is written and nothing is reported.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(contents);
}

QByteArray utf16le(const QString &text)
{
    // The byte-order mark FF FE comes first, and then each UTF-16 code unit goes low byte first,
    // so "A" (0x0041) becomes 41 00.
    QByteArray bytes("\xFF\xFE", 2);
    for (const QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

QString firstDifference(const QByteArray &actual, const QByteArray &expected)
{
    const QList<QByteArray> a = actual.split('\n');
    const QList<QByteArray> e = expected.split('\n');
    for (qsizetype i = 0; i < qMax(a.size(), e.size()); ++i) {
        const QByteArray left = i < a.size() ? a[i] : QByteArray("<end of file>");
        const QByteArray right = i < e.size() ? e[i] : QByteArray("<end of file>");
        if (left != right) {
            // Characters outside the unreserved set and the listed ones are percent-encoded, so
            // "x\r" shows as x%0D and hidden bytes become visible.
            return QStringLiteral("line %1: got %2, expected %3")
                .arg(i + 1)
                .arg(QString::fromLatin1(left.toPercentEncoding(" =[];\"'")),
                    QString::fromLatin1(right.toPercentEncoding(" =[];\"'")));
        }
    }
    return QStringLiteral("no difference");
}

QString sentenceFault(const QString &message)
{
    if (message.isEmpty())
        return QStringLiteral("there is no message");
    // The words around the quoted names, each name left as "N".
    QString words;
    // Each double quote toggles inName, and the opening quote is kept with N for the name; 'Could
    // not read "a. b".' becomes 'Could not read "N".', so a full stop inside a path is never seen.
    bool inName = false;
    for (const QChar c : message) {
        if (c == QLatin1Char('"')) {
            inName = !inName;
            words += inName ? QStringLiteral("\"N") : QStringLiteral("\"");
        } else if (!inName) {
            words += c;
        }
    }
    // The checks run in a fixed order, so a message without a final stop reports that before
    // anything found inside it.
    if (!words.endsWith(QLatin1Char('.')))
        return QStringLiteral("it does not end with a full stop");
    if (words.endsWith(QLatin1String("..")))
        return QStringLiteral("it ends with two full stops");
    // A full stop followed by white space anywhere before the end starts a second sentence; "Done.
    // Saved." fails here.
    for (qsizetype i = 0; i + 1 < words.size(); ++i) {
        if (words[i] == QLatin1Char('.') && words[i + 1].isSpace())
            return QStringLiteral("a sentence ends before the end");
    }
    // The names a reason may start with.
    static const QStringList names = {QStringLiteral("Windows"), QStringLiteral("Zentaro"),
        QStringLiteral("Welcora"), QStringLiteral("HKEY_CURRENT_USER")};
    // A colon or semicolon, one space and then a capital must start an allowed name; "Failed: Disk
    // full." is refused, while "Failed: Windows said no." passes because its first word is in the
    // list.
    for (qsizetype i = 0; i + 2 < words.size(); ++i) {
        if ((words[i] != QLatin1Char(':') && words[i] != QLatin1Char(';'))
            || words[i + 1] != QLatin1Char(' ') || !words[i + 2].isUpper())
            continue;
        const QString next = words.mid(i + 2).section(QLatin1Char(' '), 0, 0);
        if (!names.contains(next))
            return QStringLiteral("a sentence starts after \"%1\"").arg(words[i]);
    }
    return {};
}

QStringList entries(const QString &folder)
{
    // Hidden and system entries are included, so a leftover dot-file is listed too.
    QStringList names = QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    // Sorting makes two listings of the same folder equal whatever order the file system returns
    // them in.
    std::sort(names.begin(), names.end());
    return names;
}

QStringList backupCopies(const QString &folder)
{
    // Only names that end in ".backup" pass, so a temporary file with any other name beside them
    // is left out.
    return entries(folder).filter(QRegularExpression(QStringLiteral("\\.backup$")));
}

QString welcoraIni()
{
    // The program is looked for in the test binary's own folder, not in the working folder, so it
    // is found however the test is started.
    return QCoreApplication::applicationDirPath() + QLatin1Char('/')
        + FileIo::programFileName(QStringLiteral("welcora-ini"));
}

} // namespace TestFiles
