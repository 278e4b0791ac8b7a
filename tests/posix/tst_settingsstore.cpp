// The settings store the sender reads: one file per value, exact bytes,
// private permissions, whole writes, and plain errors.

#include "FolderSettingsStore.h"
#include "support/TestFiles.h"
#include "support/TestHome.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

#include <sys/stat.h>
#include <unistd.h>

// Each case builds SettingsStore over a fresh QTemporaryDir, so every row starts from an empty
// root and leaves the user's real configuration alone. Each case checks both the returned result
// and what is left on disk.
class TestSettingsStore : public TestCase
{
    Q_OBJECT

private slots:
    void firstRunReadsEmpty();
    void roundTripExactBytes_data();
    void roundTripExactBytes();
    void namesAreCaseSensitive();
    void privatePermissions_data();
    void privatePermissions();
    void defaultRootFollowsXdg();
    void aHomeWhoseNameIsNotUtf8();
    void unsafeNamesRefused_data();
    void unsafeNamesRefused();
    void neverThroughALinkNorAnotherUsersFolder_data();
    void neverThroughALinkNorAnotherUsersFolder();
    void unusableValuesAreNotLoaded_data();
    void unusableValuesAreNotLoaded();
    void failedWriteKeepsOldValue_data();
    void failedWriteKeepsOldValue();

private:
    // Masks the mode to its permission bits (07777) so that it compares directly with octal
    // literals such as 0700. A failed stat yields -1, which never equals an expected mode, so the
    // comparison fails instead of passing by accident.
    static int modeOf(const QString &path)
    {
        struct stat st;
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    }
};

// A store over an empty folder answers every lookup with an empty string, whether by
// application/section/key names or by a Store constant.
void TestSettingsStore::firstRunReadsEmpty()
{
    QTemporaryDir dir;
    SettingsStore store(dir.path());
    for (const char *key : {"message", "IniFilePath", "ISPName"})
        QCOMPARE(store.ReadSetting("Welcora", "setting", key), QString());
    QCOMPARE(store.ReadSetting(Store::LoginPassword), QString());
    // Reading must not create the application or section folders; the root stays empty.
    QCOMPARE(TestFiles::entries(dir.path()), QStringList());
}

// Each row holds a value that a text-mode, trimming or re-encoding write would alter: CRLF pairs
// with padding spaces, non-Latin text, a single space, a leading byte-order mark, and bare CR, LF
// and NUL. The last row is 1 << 20 = 1048576 characters, exactly the largest size
// unusableValuesAreNotLoaded still loads.
void TestSettingsStore::roundTripExactBytes_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("crlf template") << QStringLiteral("\r\n\r\n   Hi\r\n   Dear  %username%\r\n");
    QTest::newRow("arabic") << QStringLiteral(
        "\u0634\u0628\u0643\u0629 \u0627\u0644\u0625\u0646\u062A\u0631\u0646\u062A");
    QTest::newRow("one space") << QStringLiteral(" ");
    QTest::newRow("a leading byte-order mark") << QStringLiteral("\uFEFFHi");
    // The explicit length 7 keeps the NUL and the "d" after it in the string.
    QTest::newRow("lone cr, lf and nul") << QString::fromUtf8("a\rb\nc\0d", 7);
    QTest::newRow("large") << QString(1 << 20, QLatin1Char('m'));
}

void TestSettingsStore::roundTripExactBytes()
{
    QFETCH(QString, value);
    QTemporaryDir dir;
    SettingsStore store(dir.path());
    const WriteResult result = store.WriteSetting(Store::Message, value);
    QVERIFY2(result.ok(), qPrintable(result.message));
    // The file is compared with value.toUtf8() rather than read back through the store, so an
    // added newline, BOM or quoting would show.
    QCOMPARE(TestFiles::read(dir.filePath("Welcora/setting/message")), value.toUtf8());
    QCOMPARE(store.ReadSetting(Store::Message), value);
    // Only "message" may remain in the section folder; no temporary or backup file may be left
    // beside it.
    QCOMPARE(TestFiles::entries(dir.filePath("Welcora/setting")), QStringList {"message"});
}

// Store::LoginUser lands in Welcora/ODBC/UserDBLoginUser. A lookup that differs only in letter
// case must find nothing.
void TestSettingsStore::namesAreCaseSensitive()
{
    QTemporaryDir dir;
    SettingsStore store(dir.path());
    QVERIFY(store.WriteSetting(Store::LoginUser, "sa").ok());
    QCOMPARE(store.ReadSetting("Welcora", "odbc", "UserDBLoginUser"), QString());
    QCOMPARE(store.ReadSetting("Welcora", "ODBC", "userdbloginuser"), QString());
    QCOMPARE(TestFiles::read(dir.filePath("Welcora/ODBC/UserDBLoginUser")), QByteArray("sa"));
}

// Each row pairs the umask in force during both writes with a mode that both folders are forced to
// between the writes. The 0500 row removes the owner's own write bit, so the second write can
// succeed only if the store restores it.
void TestSettingsStore::privatePermissions_data()
{
    QTest::addColumn<int>("umask");
    QTest::addColumn<int>("folderMode"); // what the folders were changed to in between
    QTest::newRow("umask 000, folders opened to all") << 0 << 0777;
    QTest::newRow("umask 022, folders readable") << 022 << 0755;
    QTest::newRow("umask 077, folders closed to their owner") << 077 << 0500;
}

void TestSettingsStore::privatePermissions()
{
    QFETCH(int, umask);
    QFETCH(int, folderMode);
    QTemporaryDir dir;
    // The umask applies to the whole process. It is restored before the first QVERIFY, so a
    // failing check cannot return early and leave later tests with a changed mask.
    const mode_t old = ::umask(mode_t(umask));
    SettingsStore store(dir.filePath("config"));
    const bool written = store.WriteSetting(Store::LoginPassword, "secret").ok();
    // An existing value and folders that lost their protection get it back.
    const QString file = dir.filePath("config/Welcora/ODBC/UserDBLoginPasswd");
    ::chmod(QFile::encodeName(file).constData(), 0644);
    for (const char *folder : {"config/Welcora/ODBC", "config/Welcora"})
        ::chmod(QFile::encodeName(dir.filePath(folder)).constData(), mode_t(folderMode));
    const bool rewritten = store.WriteSetting(Store::LoginPassword, "new").ok();
    ::umask(old);
    QVERIFY(written && rewritten);
    // Whatever the umask (000 would normally give 0777 folders), both folders end at 0700 and the
    // password file at 0600.
    QCOMPARE(modeOf(dir.filePath("config/Welcora")), 0700);
    QCOMPARE(modeOf(dir.filePath("config/Welcora/ODBC")), 0700);
    QCOMPARE(modeOf(file), 0600);
}

// defaultPlace uses XDG_CONFIG_HOME when it is set, otherwise HOME followed by "/.config".
void TestSettingsStore::defaultRootFollowsXdg()
{
    QTemporaryDir dir;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path()));
    QCOMPARE(SettingsStore::defaultPlace().display(), dir.path());
    qunsetenv("XDG_CONFIG_HOME");
    QCOMPARE(SettingsStore::defaultPlace().display(), QDir::homePath() + "/.config");

    // With neither, there is no store: it says so rather than use /Welcora.
    const QByteArray home = qgetenv("HOME");
    // HOME is put back right after defaultPlace is called and before any check, so a failure here
    // cannot leave later tests without a home.
    qunsetenv("HOME");
    const FilePath root = SettingsStore::defaultPlace();
    qputenv("HOME", home);
    QVERIFY(root.isEmpty());
    // A store over an empty root can still be built. Its write fails with a message, and its read
    // returns empty rather than resolving paths against the file system root.
    SettingsStore nowhere(root);
    const WriteResult result = nowhere.WriteSetting(Store::IspName, "x");
    QVERIFY2(result.message.contains("no configuration folder (neither XDG_CONFIG_HOME nor HOME"),
        qPrintable(result.message));
    WELCORA_VERIFY_SENTENCE(result.message);
    QCOMPARE(nowhere.ReadSetting(Store::IspName), QString());
}

void TestSettingsStore::aHomeWhoseNameIsNotUtf8()
{
    // A home named in Latin-1 bytes ("caf\xE9") is that home: the values go
    // into its .config, not into a folder named after how it is shown.
    QTemporaryDir dir;
    // The name is appended as raw bytes to the encoded temporary path, so the folder exists on
    // disk as exactly those bytes.
    const QByteArray home = QFile::encodeName(dir.path()) + "/caf\xE9";
    QCOMPARE(::mkdir(home.constData(), 0700), 0);
    const QByteArray oldHome = qgetenv("HOME"), oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", home);
    qunsetenv("XDG_CONFIG_HOME");
    // userSettingsStore takes its root from the environment. The read uses a second, freshly built
    // store, so the value must be found again through HOME.
    const std::unique_ptr<SettingsStore> store = userSettingsStore();
    const WriteResult written = store->WriteSetting(Store::IspName, "Example Net");
    const QString readBack = userSettingsStore()->ReadSetting(Store::IspName);
    qputenv("HOME", oldHome);
    qputenv("XDG_CONFIG_HOME", oldConfig);
    QVERIFY2(written.ok(), qPrintable(written.message));
    QCOMPARE(readBack, QString("Example Net"));
    struct stat st;
    // The check uses the raw byte path; 11 is the byte length of "Example Net".
    QCOMPARE(::stat((home + "/.config/Welcora/setting/ISPName").constData(), &st), 0);
    QCOMPARE(st.st_size, off_t(11));
    // No second home beside it, named after how the first is shown.
    QVERIFY(::stat((QFile::encodeName(dir.path()) + "/caf\xEF\xBF\xBD").constData(), &st) != 0);
    // QDir cannot name what is not UTF-8 to remove it.
    QProcess::execute("rm", {"-rf", "--", dir.path()});
}

// A row either replaces one level of the stored path with a symbolic link into "elsewhere" or,
// when link is empty, hands the section folder to another owner. The reason column is the text the
// refusal must contain.
void TestSettingsStore::neverThroughALinkNorAnotherUsersFolder_data()
{
    QTest::addColumn<QString>("link"); // made a link to a file or folder elsewhere
    QTest::addColumn<bool>("foreignFolder"); // the section folder given to another user
    QTest::addColumn<QString>("reason");
    QTest::newRow("the value file is a link")
        << "Welcora/ODBC/UserDBLoginPasswd" << false << "symbolic link";
    QTest::newRow("the section folder is a link") << "Welcora/ODBC" << false << "symbolic link";
    QTest::newRow("the application folder is a link") << "Welcora" << false << "symbolic link";
    QTest::newRow("another user's folder (root: chown)")
        << QString() << true << "belongs to another user";
}

void TestSettingsStore::neverThroughALinkNorAnotherUsersFolder()
{
    // Another local user who can put a link into the store must get neither
    // the password nor a way to overwrite a file of ours.
    QFETCH(QString, link);
    QFETCH(bool, foreignFolder);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    SettingsStore store(dir.filePath("config"));
    QVERIFY(store.WriteSetting(Store::LoginPassword, "old").ok());
    QVERIFY(QDir().mkpath(dir.filePath("elsewhere/ODBC")));
    TestFiles::write(dir.filePath("elsewhere/victim"), "victim");
    if (!link.isEmpty()) {
        const QString at = dir.filePath("config/" + link);
        // The real entry is removed first because QFile::link fails when the new name already
        // exists.
        QVERIFY(QFileInfo(at).isDir() ? QDir(at).removeRecursively() : QFile::remove(at));
        // The value file points at elsewhere/victim, the section folder at elsewhere/ODBC, and the
        // application folder at elsewhere itself. A write that followed any of these links would
        // land under elsewhere.
        const QString to = link.endsWith("Passwd") ? "victim"
            : link.endsWith("ODBC")                ? "ODBC"
                                                   : ".";
        QVERIFY(QFile::link(dir.filePath("elsewhere/" + to), at));
    }
    if (foreignFolder) {
        if (!TestFiles::isRoot())
            QSKIP("giving a folder to another user needs root");
        // Changing a folder's owner to other ids needs root; a nonzero return fails the row.
        QCOMPARE(::chown(QFile::encodeName(dir.filePath("config/Welcora/ODBC")).constData(), 65534,
                     65534),
            0);
    }
    const WriteResult result = store.WriteSetting(Store::LoginPassword, "secret");
    QVERIFY(!result.ok());
    QVERIFY2(result.message.contains(reason), qPrintable(result.message));
    WELCORA_VERIFY_SENTENCE(result.message);
    // The victim keeps its content and elsewhere/ODBC stays empty, which shows nothing was written
    // through a link.
    QCOMPARE(TestFiles::read(dir.filePath("elsewhere/victim")), QByteArray("victim"));
    QCOMPARE(TestFiles::entries(dir.filePath("elsewhere/ODBC")), QStringList());
    const ReadResult<QString> read = store.read(Store::LoginPassword);
    // Only when the value file itself is the link must reading refuse and explain why; the read is
    // not checked for the folder-link rows.
    if (link.endsWith("Passwd")) {
        QCOMPARE(read.value, QString());
        QVERIFY2(read.message.contains("symbolic link"), qPrintable(read.message));
        WELCORA_VERIFY_SENTENCE(read.message);
    }
}

// The rows sit on both sides of the size limit: 1048577 bytes is refused and 1048576 bytes loads
// whole. A lone 0xE4 followed by "ss" is not valid UTF-8.
void TestSettingsStore::unusableValuesAreNotLoaded_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("problem");
    QTest::newRow("larger than 1 MB") << QByteArray(1024 * 1024 + 1, 'm') << "larger than 1 MB";
    QTest::newRow("not UTF-8") << QByteArray("p\xE4ss") << "not UTF-8 text";
    QTest::newRow("1 MB is loaded") << QByteArray(1024 * 1024, 'm') << QString();
}

void TestSettingsStore::unusableValuesAreNotLoaded()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, problem);
    QTemporaryDir dir;
    SettingsStore store(dir.path());
    // The first write creates Welcora/setting, so the raw bytes can then be put in place without
    // going through the store.
    QVERIFY(store.WriteSetting(Store::Message, "x").ok());
    TestFiles::write(dir.filePath("Welcora/setting/message"), bytes);
    const ReadResult<QString> read = store.read(Store::Message);
    const QString &value = read.value;
    const QString &said = read.message;
    // An empty problem marks the row that must load; its message must then be empty too.
    if (problem.isEmpty()) {
        QCOMPARE(value.toUtf8(), bytes);
        QCOMPARE(said, QString());
    } else {
        QCOMPARE(value, QString());
        // A refusal must name the full path of the offending file.
        QVERIFY2(said.contains(problem) && said.contains(dir.filePath("Welcora/setting/message")),
            qPrintable(said));
    }
}

// Each row has one name part that is empty, is "." or "..", holds a slash, or holds a NUL. Any of
// these would collapse the application/section/key layout or lead outside it.
void TestSettingsStore::unsafeNamesRefused_data()
{
    QTest::addColumn<QString>("application");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::newRow("empty key") << "Welcora"
                               << "setting"
                               << "";
    QTest::newRow("dot") << "Welcora"
                         << "."
                         << "message";
    QTest::newRow("dot dot") << "Welcora"
                             << "setting"
                             << "..";
    QTest::newRow("escaping section") << "Welcora"
                                      << "../../escape"
                                      << "message";
    QTest::newRow("absolute key") << "Welcora"
                                  << "setting"
                                  << "/tmp/escape";
    // The explicit length 3 keeps the NUL inside the key.
    QTest::newRow("nul") << "Welcora"
                         << "setting" << QString::fromUtf8("a\0b", 3);
    QTest::newRow("empty application") << ""
                                       << "setting"
                                       << "message";
}

void TestSettingsStore::unsafeNamesRefused()
{
    QFETCH(QString, application);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QTemporaryDir dir;
    const QString root = dir.filePath("root");
    SettingsStore store(root);
    const WriteResult result = store.WriteSetting(application, section, key, "value");
    QVERIFY(!result.ok());
    QVERIFY2(result.message.contains("cannot be used as a file name"), qPrintable(result.message));
    WELCORA_VERIFY_SENTENCE(result.message);
    // Even the "root" folder must not exist afterwards, so names are refused before any folder is
    // made.
    QCOMPARE(TestFiles::entries(dir.path()), QStringList());
    QCOMPARE(store.ReadSetting(application, section, key), QString());
}

// What stands in a write's way. Each case is set up in one switch, so a row
// cannot name an obstacle that nothing builds.
enum class Obstacle { FullDisk, ReadOnlyMount, FileInTheWay };

// The full-disk and read-only rows need root and skip otherwise; the blocking-file row runs for
// any user.
void TestSettingsStore::failedWriteKeepsOldValue_data()
{
    QTest::addColumn<Obstacle>("obstacle");
    QTest::addColumn<QString>("reason");
    QTest::newRow("full disk (root: a tiny tmpfs)") << Obstacle::FullDisk << "disk is full";
    QTest::newRow("read-only file system (root: a read-only mount)")
        << Obstacle::ReadOnlyMount << "read-only";
    QTest::newRow("folder blocked by a file") << Obstacle::FileInTheWay << "in the way";
}

void TestSettingsStore::failedWriteKeepsOldValue()
{
    QFETCH(Obstacle, obstacle);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    // The optional holds a mount only for the obstacles that need one, and the mount lasts to the
    // end of the test.
    std::optional<TestFiles::ScopedMount> mount;
    if (obstacle == Obstacle::FullDisk) {
        // The tiny tmpfs is mounted before the first write, so "old template" fits and the disk is
        // filled only afterwards.
        mount.emplace(TestFiles::ScopedMount::tinyTmpfs(dir.path(), 64));
        if (!mount->ok())
            QSKIP("a full disk needs root to mount a tiny tmpfs");
    }
    SettingsStore store(dir.filePath("config"));
    QVERIFY(store.WriteSetting(Store::Message, "old template").ok());
    // Section defaults to "setting", so the failing write targets the existing message file; only
    // the blocking-file row redirects it to ODBC.
    QString section = "setting";
    switch (obstacle) {
    case Obstacle::FullDisk:
        TestFiles::fillUp(dir.path());
        break;
    case Obstacle::ReadOnlyMount:
        if (!TestFiles::isRoot())
            QSKIP("a read-only mount needs root");
        mount.emplace(TestFiles::ScopedMount::readOnlyBind(dir.filePath("config")));
        QVERIFY(mount->ok());
        break;
    case Obstacle::FileInTheWay:
        section = "ODBC";
        // A plain file at the ODBC path stops the store from creating that section folder.
        TestFiles::write(dir.filePath("config/Welcora/ODBC"), "not a folder");
        break;
    }

    const WriteResult result
        = store.WriteSetting("Welcora", section, "message", QString(100000, QLatin1Char('n')));
    QVERIFY(!result.ok());
    QVERIFY2(result.message.contains(reason), qPrintable(result.message));
    // The message must name the section folder the write was aimed at.
    QVERIFY2(result.message.contains(dir.filePath("config/Welcora/" + section)),
        qPrintable(result.message));
    WELCORA_VERIFY_SENTENCE(result.message);
    // The old value still reads whole and the section holds only "message", so the failed write
    // left no partial or temporary file.
    QCOMPARE(store.ReadSetting(Store::Message), QString("old template"));
    QCOMPARE(TestFiles::entries(dir.filePath("config/Welcora/setting")), QStringList {"message"});
}

// QTEST_GUILESS_MAIN runs the tests without a GUI application. The moc include is needed because
// this .cpp file declares a Q_OBJECT class.
QTEST_GUILESS_MAIN(TestSettingsStore)
#include "tst_settingsstore.moc"
