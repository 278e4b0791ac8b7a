// The Windows writer under fire, as Zentaro.ini meets it: readers and other
// programs at work while it is saved, writers killed, protection that must
// stay as it was, links, and one file under two names. Under Wine a file's
// protection is its Unix mode and a Unix link shows as a plain file, so the
// rows look at the Unix side too (Wine starts Unix programs as it starts
// Windows ones).

#include "FileIo.h"
#include "INI_Files.h"
#include "support/TestFiles.h"
#include "support/TestHome.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <thread>

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

namespace {

// The file's owner, group and access list in the SDDL form.
QString protectionOf(const QString &path)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const SECURITY_INFORMATION what
        = OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
    if (GetNamedSecurityInfoW(reinterpret_cast<LPCWSTR>(path.utf16()), SE_FILE_OBJECT, what,
            nullptr, nullptr, nullptr, nullptr, &descriptor)
        != ERROR_SUCCESS)
        return QStringLiteral("<none>");
    LPWSTR text = nullptr;
    ConvertSecurityDescriptorToStringSecurityDescriptorW(
        descriptor, SDDL_REVISION_1, what, &text, nullptr);
    const QString sddl = text ? QString::fromWCharArray(text) : QStringLiteral("<unreadable>");
    LocalFree(text);
    LocalFree(descriptor);
    return sddl;
}

bool underWine()
{
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// The Unix path Wine gives a Windows one.
QString unixPath(const QString &path)
{
    using Function = char *(CDECL *)(LPCWSTR);
    const auto function = reinterpret_cast<Function>(reinterpret_cast<void *>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    char *name = function ? function(reinterpret_cast<LPCWSTR>(path.utf16())) : nullptr;
    const QString result = name ? QString::fromUtf8(name) : QString();
    HeapFree(GetProcessHeap(), 0, name);
    return result;
}

// Runs a Unix shell command (under Wine); what it printed. Wine cannot wait
// for a Unix process, so the command says when it is done by renaming its
// output into place.
QByteArray onUnix(const QString &command)
{
    static QTemporaryDir outputs;
    static int count = 0;
    const QString done = QDir::toNativeSeparators(outputs.filePath(QString::number(++count)));
    const QString output = unixPath(done);
    if (!QProcess::startDetached(QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"),
                QStringLiteral("(%1) > '%2.part' 2>&1; mv '%2.part' '%2'").arg(command, output)}))
        return {};
    QElapsedTimer clock;
    clock.start();
    while (!QFile::exists(done) && clock.elapsed() < 30000)
        QThread::msleep(5);
    return TestFiles::read(done).trimmed();
}

QString quoted(const QString &path)
{
    return QLatin1Char('\'') + unixPath(path) + QLatin1Char('\'');
}

QByteArray iniWith(const QByteArray &script, int kilobytes = 0)
{
    QByteArray text = "[ODBC]\r\nUserDBDatasource=zen\r\nUserDBPassword=secret\r\n";
    for (int section = 0; text.size() < kilobytes * 1024; ++section)
        text += "[Pool" + QByteArray::number(section) + "]\r\nAddress=10.0.0."
            + QByteArray::number(section % 250) + "\r\n";
    return text + "[Options]\r\nAccountingScript=" + script + "\r\n";
}

QString nativePath(const QTemporaryDir &dir, const QString &name)
{
    return QDir::toNativeSeparators(dir.filePath(name));
}

QStringList backups()
{
    return TestFiles::entries(INI_Files::backupFolder().display());
}

// Starts welcora-ini setting the script. Under Wine a start has been turned
// down now and then (once in some thousands here, once in CI): that says
// nothing of the writer, so it is tried again, with the reason shown and
// counted in refused.
bool startSetting(QProcess &writer, const QString &path, const QByteArray &script, int &refused)
{
    for (int attempt = 1; attempt <= 3; ++attempt) {
        writer.start(TestFiles::welcoraIni(), {"set", path, "Options", "AccountingScript", script});
        if (writer.waitForStarted())
            return true;
        qWarning(
            "start %d of welcora-ini turned down: %s", attempt, qPrintable(writer.errorString()));
        ++refused;
    }
    return false;
}

} // namespace

class TestWindowsWriter : public TestCase
{
    Q_OBJECT

private slots:
    void protectionKept_data();
    void protectionKept();
    void accessListSetThroughWindowsKept();
    void savedUnderFire_data();
    void savedUnderFire();
    void killedWriters_data();
    void killedWriters();
    void leftovers_data();
    void leftovers();
    void linksFollowedOnce();
    void oneLockWhateverTheSpelling();
    void networkPathInPlainWords();
};

void TestWindowsWriter::protectionKept_data()
{
    // mode: the file's Unix mode under Wine (on Windows, the access list
    // Wine shows for it); hidden: the hidden attribute set as well.
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("group");
    QTest::addColumn<bool>("hidden");
    QTest::newRow("owner only (600)") << "600" << QString() << false;
    QTest::newRow("the service's group may read (640 root:daemon)") << "640"
                                                                    << "daemon" << false;
    QTest::newRow("everyone may read (644), hidden") << "644" << QString() << true;
    QTest::newRow("everyone may write (666)") << "666" << QString() << false;
}

void TestWindowsWriter::protectionKept()
{
    QFETCH(QString, mode);
    QFETCH(QString, group);
    QFETCH(bool, hidden);
    if (!underWine())
        QSKIP("the Unix modes are Wine's view of a file's protection");
    if (!group.isEmpty() && onUnix("id -u") != "0")
        QSKIP("giving the file another group needs root");
    QTemporaryDir dir;
    const QString path = nativePath(dir, "Zentaro.ini");
    TestFiles::write(path, iniWith("old"));
    onUnix("chmod " + mode + " " + quoted(path)
        + (group.isEmpty() ? QString() : "; chown root:" + group + " " + quoted(path)));
    const std::wstring name = path.toStdWString();
    if (hidden)
        QVERIFY(SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    const QString before = protectionOf(path);
    const QByteArray unixBefore = onUnix("stat -c '%a %U:%G' " + quoted(path));
    QVERIFY(unixBefore.startsWith(mode.toLatin1()));

    const WriteResult result = INI_Files::WriteIniValue(path, "Options", "AccountingScript", "new");
    QVERIFY2(result.ok(), qPrintable(result.message));
    QCOMPARE(TestFiles::read(path), iniWith("new"));
    QCOMPARE(protectionOf(path), before);
    QCOMPARE(onUnix("stat -c '%a %U:%G' " + quoted(path)), unixBefore);
    QCOMPARE(bool(GetFileAttributesW(name.c_str()) & FILE_ATTRIBUTE_HIDDEN), hidden);
    QCOMPARE(TestFiles::entries(dir.path()), QStringList {"Zentaro.ini"});
    QCOMPARE(backups(), QStringList());
    qInfo("%s before and after", unixBefore.constData());
}

void TestWindowsWriter::accessListSetThroughWindowsKept()
{
    // An access list of its own, set through Windows (no inherited
    // entries, Everyone may read), and attributes, kept by a save.
    QTemporaryDir dir;
    const QString path = QDir::toNativeSeparators(dir.filePath("Zentaro.ini"));
    TestFiles::write(path, "[Options]\r\nAccountingScript=old\r\n");
    PSECURITY_DESCRIPTOR wanted = nullptr;
    QVERIFY(ConvertStringSecurityDescriptorToSecurityDescriptorW(
        L"D:P(A;;FA;;;BA)(A;;FA;;;SY)(A;;FR;;;WD)", SDDL_REVISION_1, &wanted, nullptr));
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL dacl = nullptr;
    GetSecurityDescriptorDacl(wanted, &present, &dacl, &defaulted);
    const std::wstring name = path.toStdWString();
    QCOMPARE(SetNamedSecurityInfoW(const_cast<LPWSTR>(name.c_str()), SE_FILE_OBJECT,
                 DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr,
                 dacl, nullptr),
        DWORD(ERROR_SUCCESS));
    LocalFree(wanted);
    QVERIFY(SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    // Windows keeps the list as set; Wine makes one from the file's Unix
    // permission bits, which the replace must keep as well.
    const QString before = protectionOf(path);
    QVERIFY2(before.contains("WD)"), qPrintable(before)); // Everyone may read

    const WriteResult result = INI_Files::WriteIniValue(path, "Options", "AccountingScript", "new");
    QVERIFY2(result.ok(), qPrintable(result.message));
    QCOMPARE(TestFiles::read(path), QByteArray("[Options]\r\nAccountingScript=new\r\n"));
    QCOMPARE(protectionOf(path), before);
    QVERIFY(GetFileAttributesW(name.c_str()) & FILE_ATTRIBUTE_HIDDEN);
    QCOMPARE(TestFiles::entries(dir.path()), QStringList {"Zentaro.ini"});
    SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_NORMAL);
}

void TestWindowsWriter::savedUnderFire_data()
{
    QTest::addColumn<QString>("other");
    QTest::addColumn<int>("saves");
    QTest::newRow("a reader asks the platform's INI reader in a loop") << "reader" << 40;
    QTest::newRow("a program makes the file whenever it is missing") << "recreator" << 40;
    // Windows replaces a file held open so, Wine never does: there each save
    // waits a second, then rewrites the file in place after a backup copy.
    QTest::newRow("a reader holds the file open all along, sharing delete") << "holder" << 4;
}

void TestWindowsWriter::savedUnderFire()
{
    // At no moment of a save is the file missing or partial, and nothing is
    // left beside it.
    QFETCH(QString, other);
    QFETCH(int, saves);
    QTemporaryDir dir;
    const QString path = nativePath(dir, "Zentaro.ini");
    const QByteArray versionA = iniWith("/opt/a/kovrapost $type", 64);
    const QByteArray versionB = iniWith("/opt/b/kovrapost $type", 64);
    TestFiles::write(path, versionA);
    const std::wstring name = path.toStdWString();
    const QByteArray ansiName = path.toLocal8Bit();
    HANDLE held = INVALID_HANDLE_VALUE;
    if (other == "holder") {
        held = CreateFileW(name.c_str(), GENERIC_READ,
            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
            FILE_ATTRIBUTE_NORMAL, nullptr);
        QVERIFY(held != INVALID_HANDLE_VALUE);
    }

    std::atomic<bool> saving {true};
    std::atomic<int> looks {0};
    std::atomic<int> misses {0};
    std::thread disturbance([&] {
        while (saving && other != "holder") {
            ++looks;
            if (other == "reader") {
                char value[256] = {};
                GetPrivateProfileStringA(
                    "Options", "AccountingScript", "<missing>", value, 255, ansiName.constData());
                const QByteArray seen(value);
                if (seen != "/opt/a/kovrapost $type" && seen != "/opt/b/kovrapost $type")
                    ++misses;
            } else {
                HANDLE made = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                    FILE_ATTRIBUTE_NORMAL, nullptr);
                if (made != INVALID_HANDLE_VALUE) {
                    DWORD wrote = 0;
                    WriteFile(
                        made, "[Other]\r\nwritten=by another program\r\n", 36, &wrote, nullptr);
                    CloseHandle(made);
                    ++misses;
                }
            }
        }
    });
    // Stopped and joined however the test ends (a failed check returns).
    const auto stop = [&] {
        saving = false;
        if (disturbance.joinable())
            disturbance.join();
        if (held != INVALID_HANDLE_VALUE)
            CloseHandle(held);
        held = INVALID_HANDLE_VALUE;
    };
    const auto stopped = qScopeGuard(stop);
    int failed = 0;
    QString lastFailure;
    for (int save = 0; save < saves; ++save) {
        const WriteResult result = INI_Files::WriteIniValue(path, "Options", "AccountingScript",
            save % 2 ? "/opt/a/kovrapost $type" : "/opt/b/kovrapost $type");
        if (!result.ok()) {
            ++failed;
            lastFailure = result.message;
        }
        const QByteArray now = TestFiles::read(path);
        QVERIFY2(now == versionA || now == versionB, qPrintable(QString("save %1").arg(save)));
    }
    stop();
    qInfo("%d looks at the file during %d saves, %d found it missing or not whole; %d saves "
          "failed",
        looks.load(), saves, misses.load(), failed);
    QCOMPARE(misses.load(), 0);
    QVERIFY2(failed == 0, qPrintable(lastFailure));
    QCOMPARE(TestFiles::read(path), versionA);
    QCOMPARE(TestFiles::entries(dir.path()), QStringList {"Zentaro.ini"});
    QCOMPARE(backups(), QStringList());
}

void TestWindowsWriter::killedWriters_data()
{
    QTest::addColumn<QString>("mode");
    QTest::newRow("replaced by a rename (644)") << "644";
    QTest::newRow("rewritten in place after a backup copy (600)") << "600";
}

void TestWindowsWriter::killedWriters()
{
    // welcora-ini.exe killed at random moments of its save: the file is old
    // or new, or (in place) the backup copy holds the old one whole; the next
    // write clears what was left.
    QFETCH(QString, mode);
    if (!underWine())
        QSKIP("the Unix mode chooses the way of writing under Wine");
    QTemporaryDir dir;
    const QString path = nativePath(dir, "Zentaro.ini");
    const QByteArray a(200, 'a');
    const QByteArray b(100, 'b');
    const QByteArray versionA = iniWith(a, 2048);
    const QByteArray versionB = iniWith(b, 2048);
    TestFiles::write(path, versionA);
    onUnix("chmod " + mode + " " + quoted(path));

    int refused = 0;
    const auto setWhole = [&](const QByteArray &script) {
        QProcess writer;
        return startSetting(writer, path, script, refused) && writer.waitForFinished(60000)
            && writer.exitStatus() == QProcess::NormalExit && writer.exitCode() == 0;
    };
    QElapsedTimer clock;
    clock.start();
    QVERIFY(setWhole(b));
    const qint64 oneWriteMs = qMax<qint64>(clock.elapsed(), 50);
    QCOMPARE(TestFiles::read(path), versionB);

    QRandomGenerator random(20261213);
    int old = 0;
    int made = 0;
    int restored = 0;
    QByteArray before = versionB;
    for (int round = 0; round < 40; ++round) {
        QProcess writer;
        QVERIFY(startSetting(writer, path, round % 2 ? b : a, refused));
        QThread::msleep(random.bounded(oneWriteMs * 12 / 10));
        writer.kill();
        QVERIFY(writer.waitForFinished(30000));
        const QByteArray now = TestFiles::read(path);
        const QStringList copies = TestFiles::backupCopies(INI_Files::backupFolder().display());
        if (now == before)
            ++old;
        else if (now == versionA || now == versionB)
            ++made;
        else {
            // Cut mid-way in place: the copy holds the file as it was.
            QCOMPARE(copies.size(), 1);
            QCOMPARE(TestFiles::read(INI_Files::backupFolder().display() + "/" + copies.first()),
                before);
        }
        if (!copies.isEmpty()) {
            // As the operator would: the copy back, then away.
            const QString copy = INI_Files::backupFolder().display() + "/" + copies.first();
            TestFiles::write(path, TestFiles::read(copy));
            QFile::remove(copy);
            ++restored;
        }
        before = TestFiles::read(path);
        QCOMPARE(onUnix("stat -c %a " + quoted(path)), mode.toLatin1());
    }
    qInfo("40 kills: %d left the old file, %d the new one, %d a backup copy to put back; %d "
          "starts turned down",
        old, made, restored, refused);
    QVERIFY(setWhole("final"));
    QCOMPARE(TestFiles::read(path), iniWith("final", 2048));
    QCOMPARE(TestFiles::entries(dir.path()), QStringList {"Zentaro.ini"});
    // What a writer killed while copying left among the copies is gone too.
    QCOMPARE(backups(), QStringList());
}

void TestWindowsWriter::leftovers_data()
{
    // What a killed writer may have left beside the file, and whether the
    // next write goes on (clearing it) or names it.
    QTest::addColumn<QString>("leftover");
    QTest::addColumn<bool>("olderThanTheFile");
    QTest::addColumn<bool>("cleared");
    QTest::newRow("new contents, never renamed") << ".welcora-abc.tmp" << false << true;
    QTest::newRow("an old copy the file was written after")
        << ".welcora-def.old.tmp" << true << true;
    QTest::newRow("an old copy newer than the file") << ".welcora-def.old.tmp" << false << false;
}

void TestWindowsWriter::leftovers()
{
    QFETCH(QString, leftover);
    QFETCH(bool, olderThanTheFile);
    QFETCH(bool, cleared);
    QTemporaryDir dir;
    const QString path = nativePath(dir, "Zentaro.ini");
    const QString copy = nativePath(dir, leftover);
    TestFiles::write(path, iniWith("current"));
    TestFiles::write(copy, iniWith("older"));
    // The copy's time, a minute before or after the file's.
    FILETIME written;
    GetSystemTimeAsFileTime(&written);
    ULARGE_INTEGER at {{written.dwLowDateTime, written.dwHighDateTime}};
    at.QuadPart += olderThanTheFile ? -600000000ull : 600000000ull;
    written = {at.LowPart, at.HighPart};
    HANDLE file = CreateFileW(copy.toStdWString().c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    QVERIFY(SetFileTime(file, nullptr, nullptr, &written));
    CloseHandle(file);

    const WriteResult result = INI_Files::WriteIniValue(path, "Options", "AccountingScript", "new");
    if (cleared) {
        QVERIFY2(result.ok(), qPrintable(result.message));
        QCOMPARE(TestFiles::read(path), iniWith("new"));
        QCOMPARE(TestFiles::entries(dir.path()), QStringList {"Zentaro.ini"});
        return;
    }
    QVERIFY(!result.ok());
    QVERIFY2(result.message.contains(copy), qPrintable(result.message));
    WELCORA_VERIFY_SENTENCE(result.message);
    QCOMPARE(TestFiles::read(path), iniWith("current"));
    QCOMPARE(TestFiles::read(copy), iniWith("older"));
}

void TestWindowsWriter::linksFollowedOnce()
{
    // A chain of links (Unix links under Wine, which show as plain files):
    // the file at its end is written, and the links stay links.
    if (!underWine())
        QSKIP("the links are Unix links");
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("real"));
    const QString real = nativePath(dir, "real/Zentaro.ini");
    const QString link = nativePath(dir, "Zentaro.ini");
    const QString middle = nativePath(dir, "middle.ini");
    TestFiles::write(real, iniWith("old"));
    onUnix("ln -s real/Zentaro.ini " + quoted(middle) + "; ln -s middle.ini " + quoted(link));
    // QTemporaryDir empties real/ first; Wine then cannot see the links it
    // left dangling to remove them.
    const auto unlinked
        = qScopeGuard([&] { onUnix("rm -f " + quoted(link) + " " + quoted(middle)); });
    QCOMPARE(onUnix("test -L " + quoted(link) + " && test -L " + quoted(middle) + " && echo links"),
        QByteArray("links"));

    const WriteResult result = INI_Files::WriteIniValue(link, "Options", "AccountingScript", "new");
    QVERIFY2(result.ok(), qPrintable(result.message));
    QCOMPARE(TestFiles::read(real), iniWith("new"));
    QCOMPARE(onUnix("test -L " + quoted(link) + " && test -L " + quoted(middle) + " && echo links"),
        QByteArray("links"));
    QCOMPARE(TestFiles::entries(dir.filePath("real")), QStringList {"Zentaro.ini"});
}

void TestWindowsWriter::oneLockWhateverTheSpelling()
{
    // Two writers name one file two ways (its drive letter, and Z: with the
    // Unix path): each keeps the other's changes.
    if (!underWine())
        QSKIP("the second spelling is Wine's Z: drive");
    QTemporaryDir dir;
    const QString path = nativePath(dir, "Zentaro.ini");
    QString other = "Z:" + unixPath(path);
    other.replace('/', '\\');
    QVERIFY(other != path);
    TestFiles::write(path, iniWith("old"));
    QCOMPARE(TestFiles::read(other), iniWith("old"));

    constexpr int Writes = 40;
    auto writeKeys = [](const QString &spelling, const QByteArray &prefix) {
        for (int i = 0; i < Writes; ++i)
            INI_Files::WriteIniValue(spelling, "Keys", prefix + QByteArray::number(i), "1");
    };
    std::thread first(writeKeys, path, "a");
    std::thread second(writeKeys, other, "b");
    first.join();
    second.join();
    int lost = 0;
    for (int i = 0; i < Writes; ++i) {
        for (const QByteArray &prefix : {QByteArray("a"), QByteArray("b")}) {
            if (INI_Files::ReadIniValue(path, "Keys", prefix + QByteArray::number(i)) != "1")
                ++lost;
        }
    }
    QCOMPARE(lost, 0);
}

void TestWindowsWriter::networkPathInPlainWords()
{
    const QString path = QStringLiteral("\\\\server\\share\\Zentaro.ini");
    QCOMPARE(INI_Files::ReadIniValue(path, "ODBC", "UserDBDatasource"), QByteArray());
    const WriteResult result = INI_Files::WriteIniValue(path, "Options", "AccountingScript", "v");
    QVERIFY(!result.ok());
    QVERIFY2(result.message.contains("network"), qPrintable(result.message));
    WELCORA_VERIFY_SENTENCE(result.message);
}

QTEST_GUILESS_MAIN(TestWindowsWriter)
#include "tst_windowswriter.moc"
