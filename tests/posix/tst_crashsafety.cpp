// All or nothing, under fire: writers killed at random moments, readers in a
// tight loop while values change, writers racing each other, and the litter
// a killed writer leaves behind. Loops are bounded in count and time.

#include "FolderSettingsStore.h"
#include "INI_Files.h"
#include "support/TestFiles.h"
#include "support/TestHome.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Each slot drives real writers: welcora-ini processes or SettingsStore objects on threads. It
// then compares the bytes on disk against the whole versions that bigIni and withScript build in
// memory.
class TestCrashSafety : public TestCase
{
    Q_OBJECT

private slots:
    void killedWriterLeavesOldOrNewFile();
    void killedInPlaceWriterLeavesABackup();
    void readersNeverSeeHalfAnIniFile();
    void readersNeverSeeHalfAValue();
    void racingWritersLoseNothing_data();
    void racingWritersLoseNothing();
    void racingStoreWritersKeepWholeValues();
    void leftoversNeverGetInTheWay();

private:
    // Produces at least the given size of text: an [ODBC] block, then [PoolN] sections of eight
    // addresses each until the size is reached, then [Options] last. A change to AccountingScript
    // therefore falls at the end of a large file.
    static QByteArray bigIni(int kilobytes)
    {
        QByteArray text = "; large Zentaro.ini\r\n[ODBC]\r\nUserDBDatasource=zen\r\n";
        for (int section = 0; text.size() < kilobytes * 1024; ++section) {
            text += "[Pool" + QByteArray::number(section) + "]\r\n";
            for (int key = 0; key < 8; ++key)
                text += "Address" + QByteArray::number(key) + "=10.0."
                    + QByteArray::number(section % 250) + "." + QByteArray::number(key) + "\r\n";
        }
        return text + "[Options]\r\nAccountingScript=start\r\n";
    }
    // Gives the exact bytes a writer is expected to leave, by making the same edit in memory. The
    // refused and changed flags are ignored.
    static QByteArray withScript(const QByteArray &contents, const QByteArray &value)
    {
        return INI_Files::withValue(contents, "Options", "AccountingScript", value).contents;
    }
};

// Kills 200 writers at random moments. The value alternates between a 200-byte and a 100-byte
// script, so the two versions differ in length. After every kill the file must equal one version
// byte for byte.
void TestCrashSafety::killedWriterLeavesOldOrNewFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Zentaro.ini");
    const QByteArray original = bigIni(4096);
    const QByteArray a(200, 'a');
    const QByteArray b(100, 'b');
    const QByteArray versionA = withScript(original, a);
    const QByteArray versionB = withScript(original, b);
    TestFiles::write(path, versionA);

    // How long one whole write takes, to spread the kills across it.
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(
        QProcess::execute(TestFiles::welcoraIni(), {"set", path, "Options", "AccountingScript", b}),
        0);
    // The timed write sets the spread of kill moments. It is floored at 1000 µs, so the spread is
    // at least 0 to 1199 µs.
    const qint64 oneWriteUs = qMax<qint64>(clock.nsecsElapsed() / 1000, 1000);
    QCOMPARE(TestFiles::read(path), versionB);

    // A fixed seed makes the kill moments repeat from run to run.
    QRandomGenerator random(20261210);
    int killedMidway = 0;
    for (int round = 0; round < 200; ++round) {
        const QByteArray next = round % 2 ? b : a;
        QProcess writer;
        writer.start(TestFiles::welcoraIni(), {"set", path, "Options", "AccountingScript", next});
        QVERIFY(writer.waitForStarted());
        // Waits up to 120% of one write, so some writers finish first and the rest die anywhere in
        // their run. For example, a 5000 µs write gives waits of 0 to 5999 µs.
        QThread::usleep(random.bounded(oneWriteUs * 12 / 10));
        writer.kill();
        QVERIFY(writer.waitForFinished(30000));
        // Only a writer that the kill actually ended reports CrashExit. One that had already
        // finished counts as a normal exit.
        if (writer.exitStatus() == QProcess::CrashExit)
            ++killedMidway;
        const QByteArray now = TestFiles::read(path);
        // Both the raw bytes and the parsed value are checked, so neither a torn file nor a whole
        // file with a wrong value passes.
        QVERIFY2(now == versionA || now == versionB, qPrintable(QString("round %1").arg(round)));
        QVERIFY(INI_Files::ReadIniValue(path, "Options", "AccountingScript") == a
            || INI_Files::ReadIniValue(path, "Options", "AccountingScript") == b);
    }
    qInfo("%d of 200 writers were killed before they finished", killedMidway);
    // With 20 or fewer kills landing mid-write, the run proved too little, and the test fails.
    QVERIFY(killedMidway > 20);
    // Unnamed until the rename: killed writers leave nothing beside the file
    // (but in the instant between naming and renaming).
    const int leftovers = int(TestFiles::entries(dir.path()).size()) - 1;
    qInfo("%d temporary files were left beside the file", leftovers);
    QVERIFY(leftovers <= 2);

    // The next write works, and clears away whatever was left.
    QCOMPARE(QProcess::execute(
                 TestFiles::welcoraIni(), {"set", path, "Options", "AccountingScript", "final"}),
        0);
    // The final file equals the in-memory edit of the original, so nothing from the killed rounds
    // remains in it.
    QCOMPARE(TestFiles::read(path), withScript(original, "final"));
    // Listing only Zentaro.ini shows that this write removed every temporary the killed writers
    // left.
    QCOMPARE(TestFiles::entries(dir.path()), QStringList {"Zentaro.ini"});
}

void TestCrashSafety::killedInPlaceWriterLeavesABackup()
{
    // A non-root operator writes a file the server's account owns: it is
    // rewritten in place. Killed at any moment, the file is old or new, or
    // else the backup copy holds the old file whole.
    if (!TestFiles::isRoot())
        QSKIP("playing the server's account and another user needs root");
    QTemporaryDir dir;
    const QString state = dir.filePath("state");
    QVERIFY(QDir().mkpath(dir.filePath("zentaro")));
    QVERIFY(QDir().mkpath(state));
    // Every folder is opened to all users, so that user 65534 can reach the file and its state
    // folder.
    for (const QString &open : {dir.path(), dir.filePath("zentaro"), state})
        ::chmod(QFile::encodeName(open).constData(), 0777);
    const QString path = dir.filePath("zentaro/Zentaro.ini");
    const QByteArray original = bigIni(4096);
    const QByteArray a(200, 'a');
    const QByteArray b(100, 'b');
    TestFiles::write(path, withScript(original, a));
    ::chmod(QFile::encodeName(path).constData(), 0666);
    // XDG_STATE_HOME points at the temporary state folder, and the loop looks for backup copies
    // under Welcora/backups there.
    const QStringList environment {"HOME=/nonexistent", "XDG_STATE_HOME=" + state};
    const QString program = TestFiles::copyForNobody(TestFiles::welcoraIni(), dir.path());
    auto setAsOperator = [&](const QByteArray &value, QProcess &writer) {
        // setpriv sets the real and effective ids to 65534 and drops supplementary groups. env
        // then adds the two variables before starting the program.
        writer.start("setpriv",
            QStringList {"--reuid=65534", "--regid=65534", "--clear-groups", "--", "env"}
                + environment
                + QStringList {program, "set", path, "Options", "AccountingScript", value});
    };

    QElapsedTimer clock;
    clock.start();
    {
        QProcess writer;
        setAsOperator(b, writer);
        QVERIFY(writer.waitForFinished(30000));
        QCOMPARE(writer.exitCode(), 0);
    }
    const qint64 oneWriteUs = qMax<qint64>(clock.nsecsElapsed() / 1000, 1000);
    QCOMPARE(TestFiles::read(path), withScript(original, b));
    // Root still owns the file after the operator's write, which shows it was rewritten in place
    // rather than replaced.
    QCOMPARE(QFileInfo(path).ownerId(), 0u);

    QRandomGenerator random(20261211);
    int recovered = 0;
    // before holds the file as each round starts, which is what any backup made in that round must
    // contain.
    QByteArray before = withScript(original, b);
    for (int round = 0; round < 60; ++round) {
        const QByteArray next = round % 2 ? b : a;
        QProcess writer;
        setAsOperator(next, writer);
        QVERIFY(writer.waitForStarted());
        QThread::usleep(random.bounded(oneWriteUs * 12 / 10));
        writer.kill();
        QVERIFY(writer.waitForFinished(30000));
        const QByteArray now = TestFiles::read(path);
        const QStringList backups = TestFiles::backupCopies(state + "/Welcora/backups");
        // A file that is neither version was cut mid-write. Exactly one backup must then exist,
        // and it must hold the whole previous file.
        if (now != withScript(original, a) && now != withScript(original, b)) {
            // Cut mid-way: the copy holds the file as it was, whole.
            QCOMPARE(backups.size(), 1);
            QCOMPARE(TestFiles::read(state + "/Welcora/backups/" + backups.first()), before);
        }
        // Any backup left behind is put back, even over a whole file. The copy is then removed, so
        // the backups folder starts each round empty.
        if (!backups.isEmpty()) {
            // As the operator would: put the copy back, then delete it.
            const QString copy = state + "/Welcora/backups/" + backups.first();
            TestFiles::write(path, TestFiles::read(copy));
            QFile::remove(copy);
            ++recovered;
        }
        // Read after any restore, so the next round compares against what its writer actually
        // started from.
        before = TestFiles::read(path);
        // Every round, killed or not, must leave the file owned by root.
        QCOMPARE(QFileInfo(path).ownerId(), 0u);
    }
    qInfo("%d of 60 killed writers left a backup copy to recover from", recovered);
    QProcess writer;
    setAsOperator("final", writer);
    QVERIFY(writer.waitForFinished(30000));
    QCOMPARE(writer.exitCode(), 0);
    QCOMPARE(TestFiles::read(path), withScript(original, "final"));
    // What a writer killed while copying left among the copies is gone too.
    QCOMPARE(TestFiles::entries(state + "/Welcora/backups"), QStringList());
}

// A bash loop runs 1000 sets, switching AccountingScript between two paths of equal length, while
// this thread reads the file as fast as it can. Every read must equal one whole version.
void TestCrashSafety::readersNeverSeeHalfAnIniFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Zentaro.ini");
    // The [Tail] section puts bytes after the changed line, so a write that shifted or dropped
    // them fails the whole-file comparison.
    const QByteArray original = bigIni(256) + "[Tail]\r\nLast=1\r\n";
    const QByteArray versionA = withScript(original, "/opt/a/kovrapost  $type $user $nas");
    const QByteArray versionB = withScript(original, "/opt/b/kovrapost  $type $user $nas");
    TestFiles::write(path, versionA);

    QProcess writers;
    // The program and the file arrive as $0 and $1 of bash -c, so neither path is spliced into the
    // script text. "|| exit 1" stops at the first failed write and sets the exit code checked
    // below.
    writers.start("bash",
        {"-c",
            QString("for i in $(seq 500); do "
                    "\"$0\" set \"$1\" Options AccountingScript '/opt/b/kovrapost  $type $user "
                    "$nas' || exit 1; "
                    "\"$0\" set \"$1\" Options AccountingScript '/opt/a/kovrapost  $type $user "
                    "$nas' || exit 1; "
                    "done"),
            TestFiles::welcoraIni(), path});
    QVERIFY(writers.waitForStarted());
    int reads = 0;
    // waitForFinished(0) polls without blocking, so reads continue exactly as long as the writers
    // run.
    while (!writers.waitForFinished(0)) {
        const QByteArray seen = TestFiles::read(path);
        QVERIFY2(seen == versionA || seen == versionB,
            qPrintable(QString("read %1: %2 bytes").arg(reads).arg(seen.size())));
        ++reads;
    }
    QCOMPARE(writers.exitCode(), 0);
    qInfo("%d whole reads during 1000 writes", reads);
    // At least one read must fall during the writes, or nothing was tested.
    QVERIFY(reads > 0);
}

// One thread writes the message setting 1000 times, switching between 300000 ASCII characters plus
// CRLF and 100000 two-byte characters. The main thread reads the stored file with plain open and
// read, and counts anything that is neither encoding as torn.
void TestCrashSafety::readersNeverSeeHalfAValue()
{
    QTemporaryDir dir;
    SettingsStore store(dir.path());
    const QString a = QString(300000, QLatin1Char('a')) + "\r\n";
    const QString b = QString(100000, QChar(0x0628)); // two bytes each in UTF-8
    QVERIFY(store.WriteSetting(Store::Message, a).ok());
    // The setting's file path as FolderStore lays it out, in native bytes for ::open.
    const QByteArray file
        = FolderStore::pathOf(store.place(), Store::application(), "setting", "message").native();

    std::atomic<bool> done = false;
    std::atomic<int> failures = 0;
    std::thread writer([&] {
        for (int i = 0; i < 1000; ++i) {
            if (!store.WriteSetting(Store::Message, i % 2 ? a : b).ok())
                ++failures;
        }
        done = true;
    });
    int reads = 0;
    int torn = 0;
    const QByteArray bytesA = a.toUtf8();
    const QByteArray bytesB = b.toUtf8();
    // 1 MiB holds either value whole: 300002 bytes for a, 200000 for b.
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    while (!done) {
        // The way the sender reads: open the file, read it whole.
        const int fd = ::open(file.constData(), O_RDONLY);
        // A failed open also counts as torn, because the file must exist at every moment between
        // writes.
        if (fd < 0) {
            ++torn;
            continue;
        }
        qsizetype total = 0;
        for (ssize_t got;
             (got = ::read(fd, buffer.data() + total, size_t(buffer.size() - total))) > 0;)
            total += got;
        ::close(fd);
        // fromRawData wraps the buffer without copying, only for the comparison.
        const QByteArray seen = QByteArray::fromRawData(buffer.constData(), total);
        if (seen != bytesA && seen != bytesB)
            ++torn;
        ++reads;
    }
    writer.join();
    QCOMPARE(failures.load(), 0);
    QCOMPARE(torn, 0);
    qInfo("%d whole reads during 1000 writes", reads);
}

void TestCrashSafety::racingWritersLoseNothing_data()
{
    QTest::addColumn<bool>("listable");
    QTest::newRow("a folder the writers may list") << true;
    // Mode 0733 for another user (0333 for its owner): files may be made in
    // it, but it cannot be opened to be listed, nor locked as a folder.
    QTest::newRow("a folder they may write but not list") << false;
}

void TestCrashSafety::racingWritersLoseNothing()
{
    // Two programs saving into the same Zentaro.ini at the same time, each a
    // new key of its own, three hundred times: neither undoes the other.
    QFETCH(bool, listable);
    QTemporaryDir dir;
    const QString folder = dir.filePath("zentaro");
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + "/Zentaro.ini";
    TestFiles::write(path, bigIni(1024));
    QString program = TestFiles::welcoraIni();
    QString asWriter; // the command that makes a writer of another user
    const QByteArray folderName = QFile::encodeName(folder);
    // As root, a folder mode does not stop listing, so the writers run as NobodyId, who owns the
    // file. Without root, mode 0333 takes the read bit from the test's own user.
    if (!listable && TestFiles::isRoot()) {
        // Root lists every folder: the writers are another user.
        ::chmod(QFile::encodeName(dir.path()).constData(), 0711);
        ::chmod(folderName.constData(), 0733);
        QVERIFY(
            ::chown(QFile::encodeName(path).constData(), TestFiles::NobodyId, TestFiles::NobodyId)
            == 0);
        program = TestFiles::copyForNobody(TestFiles::welcoraIni(), dir.path());
        // asWriter goes in front of each set command in the loop. It is empty when the writers are
        // this user.
        asWriter
            = QString("setpriv --reuid=%1 --regid=%1 --clear-groups -- ").arg(TestFiles::NobodyId);
    } else if (!listable) {
        ::chmod(folderName.constData(), 0333);
    }
    // Each loop sets FirstKey1 to FirstKey300 (or SecondKey…), each to "value N". The process is
    // parented to the test object, so Qt deletes it.
    auto loop = [&](const char *key) {
        auto *process = new QProcess(this);
        process->start("bash",
            {"-c",
                QString("for i in $(seq 300); do %1\"$0\" set \"$1\" Options %2$i \"value $i\" || "
                        "exit 1; done")
                    .arg(asWriter, key),
                program, path});
        return process;
    };
    QProcess *first = loop("FirstKey");
    QProcess *second = loop("SecondKey");
    QVERIFY(first->waitForFinished(120000) && second->waitForFinished(120000));
    ::chmod(folderName.constData(), 0755);
    for (QProcess *writer : {first, second})
        QVERIFY2(writer->exitCode() == 0, writer->readAllStandardError().constData());
    QStringList lost;
    // All 600 keys must read back with their own values. A key lost because one writer saved over
    // the other's change is listed.
    for (int i = 1; i <= 300; ++i) {
        for (const QByteArray key : {"FirstKey", "SecondKey"}) {
            if (INI_Files::ReadIniValue(path, "Options", key + QByteArray::number(i))
                != "value " + QByteArray::number(i))
                lost.append(key + QByteArray::number(i));
        }
    }
    QCOMPARE(lost, QStringList());
    // The entry bigIni put first must survive all 600 rewrites as well.
    QCOMPARE(INI_Files::ReadIniValue(path, "ODBC", "UserDBDatasource"), QByteArray("zen"));
    QCOMPARE(TestFiles::entries(folder), QStringList {"Zentaro.ini"});
}

// Two SettingsStore objects on one folder write the three ODBC settings 300 times each from two
// threads, 50000 a's against 70000 b's. Each setting must end as one value whole, and the folder
// must hold only the three files, in name order.
void TestCrashSafety::racingStoreWritersKeepWholeValues()
{
    QTemporaryDir dir;
    SettingsStore one(dir.path());
    SettingsStore two(dir.path());
    const QString a = QString(50000, QLatin1Char('a'));
    const QString b = QString(70000, QLatin1Char('b'));
    std::atomic<int> failures = 0;
    auto save = [&](SettingsStore &store, const QString &value) {
        for (int i = 0; i < 300; ++i) {
            for (const char *key : {"UserDBDatasource", "UserDBLoginUser", "UserDBLoginPasswd"}) {
                if (!store.WriteSetting("Welcora", "ODBC", key, value).ok())
                    ++failures;
            }
        }
    };
    std::thread first([&] { save(one, a); });
    std::thread second([&] { save(two, b); });
    first.join();
    second.join();
    QCOMPARE(failures.load(), 0);
    for (const char *key : {"UserDBDatasource", "UserDBLoginUser", "UserDBLoginPasswd"}) {
        // Either writer may have been last, so either value passes, as long as it is whole.
        const QString value = one.ReadSetting("Welcora", "ODBC", key);
        QVERIFY2(value == a || value == b, key);
    }
    QCOMPARE(TestFiles::entries(dir.filePath("Welcora/ODBC")),
        (QStringList {"UserDBDatasource", "UserDBLoginPasswd", "UserDBLoginUser"}));
}

// Plants what killed writers could leave, then writes. The write must succeed; the .Zentaro.ini.*
// files stay, and the .welcora-* temporary is removed.
void TestCrashSafety::leftoversNeverGetInTheWay()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Zentaro.ini");
    TestFiles::write(path, "[Options]\r\nAccountingScript=old\r\n");
    // What writers killed mid-way leave: half-written temporaries, one of
    // them read-only, one a link to somewhere else.
    TestFiles::write(dir.filePath(".Zentaro.ini.abc123"), "[Options]\r\nAccountingScript=half");
    TestFiles::write(dir.filePath(".Zentaro.ini.XXXXXX"), "");
    QFile::setPermissions(dir.filePath(".Zentaro.ini.XXXXXX"), QFileDevice::ReadOwner);
    // The link to /etc/passwd must not be removed; it is one of the four entries counted below.
    QVERIFY(QFile::link("/etc/passwd", dir.filePath(".Zentaro.ini.zzzzzz")));
    // Ours, named for the rename when the writer was killed: cleared away.
    TestFiles::write(dir.filePath(".welcora-q1w2e3"), "[Options]\r\nAccountingScript=half");
    QVERIFY(INI_Files::WriteIniValue(path, "Options", "AccountingScript", "new").ok());
    QCOMPARE(TestFiles::read(path), QByteArray("[Options]\r\nAccountingScript=new\r\n"));
    // The four entries are Zentaro.ini and the three .Zentaro.ini leftovers, which the write
    // leaves in place.
    QCOMPARE(TestFiles::entries(dir.path()).size(), 4);
    QVERIFY(!QFile::exists(dir.filePath(".welcora-q1w2e3")));

    // The same check for the store: a stray file named after the setting, and a .welcora-
    // temporary, beside the message file.
    SettingsStore store(dir.filePath("config"));
    QVERIFY(store.WriteSetting(Store::Message, "first").ok());
    TestFiles::write(dir.filePath("config/Welcora/setting/.message.q1w2e3"), "half");
    TestFiles::write(dir.filePath("config/Welcora/setting/.welcora-a1b2c3"), "half");
    // The leftovers do not change what is read before the next write.
    QCOMPARE(store.ReadSetting(Store::Message), QString("first"));
    QVERIFY(store.WriteSetting(Store::Message, "second").ok());
    QCOMPARE(store.ReadSetting(Store::Message), QString("second"));
    // The write clears the .welcora- temporary; what happens to .message.q1w2e3 is not checked.
    QVERIFY(!QFile::exists(dir.filePath("config/Welcora/setting/.welcora-a1b2c3")));
}

// QTEST_GUILESS_MAIN runs the tests on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestCrashSafety)
#include "tst_crashsafety.moc"
