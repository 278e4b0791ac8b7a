// The welcora-ini command: the reader and writer for scripts, with honest
// exit codes.

#include "SystemText.h"
#include "support/TestFiles.h"
#include "support/TestHome.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestWelcoraIni : public TestCase
{
    Q_OBJECT

private slots:
    void commands_data();
    void commands();
};

void TestWelcoraIni::commands_data()
{
    // Each row lists the arguments, the exit code, the exact standard output, a piece that
    // standard error must contain (empty means standard error must be empty) and the file's bytes
    // afterwards; commands() replaces "@", "@folder" and "@unreadable" in the arguments with real
    // paths.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QString>("errContains");
    QTest::addColumn<QByteArray>("fileAfter");

    // Every row starts from these bytes, which commands() writes; a row that must leave the file
    // untouched expects them back exactly, CRLF and the space after "sa" included.
    const QByteArray file = "[ODBC]\r\nUserDBLoginUser = sa \r\n";
    // Section and key are found whatever their case ("odbc" finds [ODBC]), and the value is
    // printed without the spaces around it, followed by a single "\n".
    QTest::newRow("get") << QStringList {"get", "@", "odbc", "userdbloginuser"} << 0
                         << QByteArray("sa\n") << QString() << file;
    QTest::newRow("get missing prints an empty line") << QStringList {"get", "@", "ODBC", "nothing"}
                                                      << 0 << QByteArray("\n") << QString() << file;
    // A file that does not exist reads as empty and exits 0, unlike the failures below that exit
    // 1.
    QTest::newRow("get from a missing file")
        << QStringList {"get", "/nonexistent/Zentaro.ini", "ODBC", "x"} << 0 << QByteArray("\n")
        << QString() << file;
    // A file that is there but cannot be read is a failure, never a value
    // that happens to be empty.
    QTest::newRow("get from a folder")
        << QStringList {"get", "@folder", "ODBC", "x"} << 1 << QByteArray() << "folder" << file;
    QTest::newRow("get from a file this user may not read")
        << QStringList {"get", "@unreadable", "ODBC", "UserDBLoginUser"} << 1 << QByteArray()
        << "permission" << file;
    // A section that is not there is appended after the existing text as "key=value" lines with
    // CRLF; the double space and "$type" survive because QProcess passes arguments with no shell
    // in between.
    QTest::newRow("set") << QStringList {"set", "@", "Options", "AccountingScript",
        "/a/kovrapost  $type"}
                         << 0 << QByteArray() << QString()
                         << file + "[Options]\r\nAccountingScript=/a/kovrapost  $type\r\n";
    // A value with a line break is refused with exit 1 and the file keeps its old bytes.
    QTest::newRow("set fails with a reason")
        << QStringList {"set", "@", "Options", "AccountingScript", "a\nb"} << 1 << QByteArray()
        << "line break" << file;
    // The missing folder is not created; the command exits 1 and names the reason.
    QTest::newRow("set into a missing folder")
        << QStringList {"set", "/nonexistent/Zentaro.ini", "Options", "k", "v"} << 1 << QByteArray()
        << "does not exist" << file;
    // Arguments reach the program whole, in whatever the system's text is;
    // a value that text cannot hold is refused, never written as '?'.
    const QString cyrillic
        = QString::fromUtf8("\u041a\u0438\u0440\u0438\u043b\u043b\u0438\u0446\u0430");
    // The expected result depends on the machine: if SystemText::encode can represent the text,
    // the write must succeed with exactly those encoded bytes; otherwise it must fail with "cannot
    // hold" and leave the file alone.
    const std::optional<QByteArray> held = SystemText::encode(cyrillic);
    QTest::newRow("set a value beyond the system's text")
        << QStringList {"set", "@", "Options", "AccountingScript", cyrillic} << (held ? 0 : 1)
        << QByteArray() << (held ? QString() : QString("cannot hold"))
        << (held ? file + "[Options]\r\nAccountingScript=" + *held + "\r\n" : file);
    // Usage errors exit 2, kept apart from the 1 of a failed read or write; "set" needs five
    // arguments, so four give usage.
    QTest::newRow("no command") << QStringList {} << 2 << QByteArray() << "usage" << file;
    QTest::newRow("unknown command")
        << QStringList {"del", "@", "a", "b"} << 2 << QByteArray() << "usage" << file;
    QTest::newRow("too few arguments")
        << QStringList {"set", "@", "a", "b"} << 2 << QByteArray() << "usage" << file;
}

void TestWelcoraIni::commands()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, out);
    QFETCH(QString, errContains);
    QFETCH(QByteArray, fileAfter);

    QTemporaryDir dir;
    // In a folder whose name is not ASCII.
    QVERIFY(QDir(dir.path()).mkdir(QString::fromUtf8("caf\u00e9")));
    const QString path = dir.filePath(QString::fromUtf8("caf\u00e9/Zentaro.ini"));
    TestFiles::write(path, "[ODBC]\r\nUserDBLoginUser = sa \r\n");
    // Permissions are changed before the "@" replacements below, while the arguments still hold
    // the "@unreadable" token this check looks for.
    if (arguments.contains("@unreadable")) {
#ifdef Q_OS_WIN
        QSKIP("Wine runs every program with the rights of the Unix user that started it");
#else
        if (TestFiles::isRoot())
            QSKIP("root reads every file whatever its permissions; run as a normal user");
        // Leaving only WriteOwner makes the file unreadable to its owner while it still exists.
        QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
#endif
    }
    arguments.replaceInStrings("@folder", QFileInfo(path).path());
    arguments.replaceInStrings("@unreadable", path);
    // "@" is replaced last, because replacing it first would also rewrite the "@" inside "@folder"
    // and "@unreadable".
    arguments.replaceInStrings("@", path);

    QProcess process;
    process.start(TestFiles::welcoraIni(), arguments);
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), exitCode);
#ifdef Q_OS_WIN
    out.replace("\n", "\r\n"); // the console's text mode
#endif
    QCOMPARE(process.readAllStandardOutput(), out);
    const QString err = QString::fromLocal8Bit(process.readAllStandardError());
    if (errContains.isEmpty())
        QCOMPARE(err, QString());
    else
        QVERIFY2(err.contains(errContains), qPrintable(err));
    // Read rights are restored first so the unreadable row can still compare its bytes, and so the
    // temporary folder can be removed.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QCOMPARE(TestFiles::read(path), fileAfter);
}

QTEST_GUILESS_MAIN(TestWelcoraIni)
#include "tst_welcoraini.moc"
