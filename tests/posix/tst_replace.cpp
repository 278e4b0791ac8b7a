// How Zentaro.ini is replaced on a real server: it keeps what the file
// carries (ACL, attributes, owner, set-id bits); where a rename cannot keep
// that, it is rewritten in place only after a backup copy; a full disk on a
// file system without fallocate changes nothing; and another program that
// writes the file at the same moment is noticed, not overwritten.

#include "FileIo.h"
#include "INI_Files.h"
#include "support/TestFiles.h"
#include "support/TestHome.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// The bytes init writes into Zentaro.ini, with CRLF line ends; Replaced is the same text with
// AccountingScript=new added as the last line of [Options], so an exact comparison also checks
// that the writer kept the CRLF ends and the order of lines.
const QByteArray Original = "[ODBC]\r\nUserDBDatasource=zen\r\n\r\n[Options]\r\nLogging=1\r\n";
const QByteArray Replaced
    = "[ODBC]\r\nUserDBDatasource=zen\r\n\r\n[Options]\r\nLogging=1\r\nAccountingScript=new\r\n";

// Sets AccountingScript in section Options; with the default value, a successful write over
// Original gives exactly Replaced.
WriteResult setScript(const QString &path, const QByteArray &value = "new")
{
    return INI_Files::WriteIniValue(path, "Options", "AccountingScript", value);
}

// Uses lstat, so for a symbolic link it describes the link itself, not what it names; the struct
// starts zeroed.
struct stat statOf(const QString &path)
{
    struct stat st = {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st;
}

// Reads the attribute into a 4096-byte buffer without following links; a missing attribute, or a
// value longer than the buffer, gives a negative size and so an empty result, which then fails the
// comparison with the expected bytes.
QByteArray attribute(const QString &path, const char *name)
{
    QByteArray value(4096, '\0');
    const ssize_t size = ::lgetxattr(
        QFile::encodeName(path).constData(), name, value.data(), size_t(value.size()));
    return size < 0 ? QByteArray() : value.left(size);
}

// A POSIX ACL as the kernel stores it: the owner rw, user nobody r, group r,
// mask r, others nothing.
QByteArray aclGivingNobodyRead()
{
    QByteArray acl;
    // Appends v low byte first: put32(2) appends 02 00 00 00.
    auto put32 = [&acl](quint32 v) {
        for (int i = 0; i < 4; ++i)
            acl.append(char((v >> (8 * i)) & 0xFF));
    };
    // Each entry is 8 bytes: a 16-bit tag, 16-bit permissions and a 32-bit id, all low byte first;
    // with the version that makes 4 + 5 × 8 = 44 bytes.
    auto entry = [&](quint16 tag, quint16 permissions, quint32 id) {
        acl.append(char(tag & 0xFF)).append(char(tag >> 8));
        acl.append(char(permissions & 0xFF)).append(char(permissions >> 8));
        put32(id);
    };
    put32(2); // version
    // Only the named-user entry carries a real id (NobodyId); the others carry 0xFFFFFFFF.
    entry(0x01, 6, 0xFFFFFFFF); // owner
    entry(0x02, 4, TestFiles::NobodyId); // user nobody
    entry(0x04, 4, 0xFFFFFFFF); // group
    entry(0x10, 4, 0xFFFFFFFF); // mask
    entry(0x20, 0, 0xFFFFFFFF); // others
    return acl;
}

// The backup copy a rewrite in place makes of a file (no links in its path).
QString backupOf(const QString &state, const QString &path)
{
    // The first 8 hex digits of the SHA-1 of the path's bytes, so two files with the same name in
    // different folders get different backup names; the path must be given exactly as the writer
    // hashes it.
    const QByteArray tag
        = QCryptographicHash::hash(QFile::encodeName(path), QCryptographicHash::Sha1)
              .toHex()
              .left(8);
    return state + "/Welcora/backups/" + QFileInfo(path).fileName() + "." + tag + ".backup";
}

// A file at a path given as bytes (which need not be UTF-8), with its folders.
bool writeAtBytes(const QByteArray &path, const QByteArray &contents)
{
    // Creates each parent folder in turn: for "/t/caf\xE9/x" it makes "/t", then "/t/caf\xE9".
    // Starting at index 1 skips the leading slash. mkdir errors (a folder that already exists) are
    // ignored, so a folder that really could not be made shows up as a failing open.
    for (qsizetype slash = path.indexOf('/', 1); slash > 0; slash = path.indexOf('/', slash + 1))
        ::mkdir(path.left(slash).constData(), 0700);
    // Raw bytes go straight to open, so a name that is not UTF-8 reaches the kernel unchanged.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // A single write call; a short write counts as a failure, and close runs either way so the
    // descriptor is not left open.
    const bool written
        = ::write(fd, contents.constData(), size_t(contents.size())) == contents.size();
    return ::close(fd) == 0 && written;
}

// Makes a folder refuse new files for whoever runs the tests: an immutable
// attribute for root (who ignores permission bits), no write bit otherwise.
class FolderRefusingNewFiles
{
public:
    // m_ok records whether the folder was really locked; each user checks ok() before relying on
    // it.
    explicit FolderRefusingNewFiles(const QString &folder)
        : m_folder(folder)
    {
        if (TestFiles::isRoot())
            m_ok = QProcess::execute("chattr", {"+i", folder}) == 0;
        else
            m_ok = ::chmod(QFile::encodeName(folder).constData(), 0555) == 0;
    }
    // Clears the immutable attribute when root, then restores 0755 in either case, so the test's
    // checks and QTemporaryDir's removal can work in the folder again.
    ~FolderRefusingNewFiles()
    {
        if (TestFiles::isRoot())
            QProcess::execute("chattr", {"-i", m_folder});
        ::chmod(QFile::encodeName(m_folder).constData(), 0755);
    }
    bool ok() const { return m_ok; }

private:
    QString m_folder;
    bool m_ok = false;
};

} // namespace

class TestReplace : public TestCase
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void keepsAclAndExtendedAttributes();
    void keepsOwnerGroupAndSetIdBits();
    void inPlaceOnlyAfterABackup_data();
    void inPlaceOnlyAfterABackup();
    void fullDiskWithoutFallocate_data();
    void fullDiskWithoutFallocate();
    void waitsForAWriterThatHasTheFileOpen();
    void readsAgainWhenTheFileChangesUnderIt();
    void refusesAFileThatKeepsChanging();
    void oneTargetWhenTheLinkMoves();
    void longestFileName();

private:
    // Each test gets its own copy under a fresh temporary folder.
    QString zentaroIni() const { return m_dir->filePath("zentaro/Zentaro.ini"); }
    // Exported as XDG_STATE_HOME by init, so backup copies land under the test's folder; it is not
    // created until a test or the writer needs it.
    QString state() const { return m_dir->filePath("state"); }
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Runs before each test function and each data row: fresh folder, Zentaro.ini holding Original,
// and the state location reset, even if a row unset it.
void TestReplace::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir().mkpath(m_dir->filePath("zentaro")));
    TestFiles::write(zentaroIni(), Original);
    qputenv("XDG_STATE_HOME", QFile::encodeName(state()));
}

void TestReplace::cleanup()
{
    // Clears the hook so a lambda that captured a finished test's locals is never called again.
    FileIo::setBeforeReplaceHook({});
    m_dir.reset();
}

void TestReplace::keepsAclAndExtendedAttributes()
{
    const QByteArray path = QFile::encodeName(zentaroIni());
    const QByteArray acl = aclGivingNobodyRead();
    // Needs both a user attribute and an ACL; if either cannot be set, the test is skipped and the
    // reason from errno is named.
    if (::lsetxattr(path.constData(), "user.welcora.note", "kept", 4, 0) != 0
        || ::lsetxattr(
               path.constData(), "system.posix_acl_access", acl.constData(), size_t(acl.size()), 0)
            != 0)
        QSKIP(qPrintable(QString("this file system keeps no ACL or attributes: ")
            + QString::fromLocal8Bit(strerror(errno))));
    const struct stat before = statOf(zentaroIni());

    const WriteResult result = setScript(zentaroIni());
    QVERIFY2(result.ok(), qPrintable(result.message));
    QCOMPARE(TestFiles::read(zentaroIni()), Replaced);
    const struct stat after = statOf(zentaroIni());
    QVERIFY(after.st_ino != before.st_ino); // replaced, not rewritten
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(attribute(zentaroIni(), "user.welcora.note"), QByteArray("kept"));
    QCOMPARE(attribute(zentaroIni(), "system.posix_acl_access"), acl);

    // The user the ACL lets read the file still can.
    if (TestFiles::isRoot()) {
        // 0711 lets nobody pass through the folders without listing them; without it the ACL check
        // below would fail on the path, not on the file.
        for (const QString &folder : {m_dir->path(), m_dir->filePath("zentaro")})
            ::chmod(QFile::encodeName(folder).constData(), 0711);
        // cat exits 0 only if nobody could open and read the file, which the copied ACL allows.
        QCOMPARE(TestFiles::runAsNobody("cat", {zentaroIni()}), 0);
    }
}

void TestReplace::keepsOwnerGroupAndSetIdBits()
{
    if (!TestFiles::isRoot())
        QSKIP("giving a file to another user needs root");
    const QByteArray path = QFile::encodeName(zentaroIni());
    // chmod comes after chown, so the set-group-id bit is present when the writer replaces the
    // file.
    QCOMPARE(::chown(path.constData(), TestFiles::NobodyId, TestFiles::NobodyId), 0);
    QCOMPARE(::chmod(path.constData(), 02664), 0);
    const struct stat before = statOf(zentaroIni());
    const WriteResult result = setScript(zentaroIni());
    QVERIFY2(result.ok(), qPrintable(result.message));
    const struct stat after = statOf(zentaroIni());
    QVERIFY(after.st_ino != before.st_ino);
    QCOMPARE(after.st_uid, uid_t(TestFiles::NobodyId));
    QCOMPARE(after.st_gid, gid_t(TestFiles::NobodyId));
    // The new inode must carry nobody's owner and group and the setgid bit, all of which a plain
    // new file would lose.
    QCOMPARE(after.st_mode & 07777, mode_t(02664));
}

// Why a rename cannot be used, and what the writer has to work with.
enum class InPlace {
    OwnerCannotBeKept,
    FolderRefusesNewFiles,
    NoBackupFolder,
    FileWhereTheBackupFolderGoes,
    BackupFolderRefusesNewFolders,
    EarlierWriteInterrupted,
    EarlierWriteInterruptedInAHomeNotUtf8,
    EarlierCopyAsTheFileIs
};

void TestReplace::inPlaceOnlyAfterABackup_data()
{
    QTest::addColumn<InPlace>("why");
    QTest::addColumn<QString>("refusal"); // empty: the write goes through
    QTest::newRow("another user writes a file the server's account owns (root: setpriv)")
        << InPlace::OwnerCannotBeKept << QString();
    QTest::newRow("the folder refuses new files") << InPlace::FolderRefusesNewFiles << QString();
    QTest::newRow("no folder for the backup copy")
        << InPlace::NoBackupFolder << "there is no folder for a backup copy";
    // The reason for the refusal completes the sentence that names the file.
    QTest::newRow("a file where the backup folder goes")
        << InPlace::FileWhereTheBackupFolderGoes
        << "the folder does not allow a new file in it, and no backup copy could be made, "
           "because the folder";
    QTest::newRow("the backup folder cannot be made")
        << InPlace::BackupFolderRefusesNewFolders
        << "the folder does not allow a new file in it, and no backup copy could be made, "
           "because the folder";
    QTest::newRow("a copy left by an interrupted write")
        << InPlace::EarlierWriteInterrupted << "an earlier write of it was interrupted";
    // The copy is looked for where it was made, in the home's own bytes.
    QTest::newRow("a copy left in a home whose name is not UTF-8")
        << InPlace::EarlierWriteInterruptedInAHomeNotUtf8
        << "an earlier write of it was interrupted";
    // Cut short before it changed a byte: the copy is of no more use.
    QTest::newRow("a copy of the file just as it is")
        << InPlace::EarlierCopyAsTheFileIs << QString();
}

void TestReplace::inPlaceOnlyAfterABackup()
{
    // Each row sets up one reason a rename cannot be used; an empty refusal means the file must be
    // rewritten in place, and a non-empty one is text that the error message must contain.
    QFETCH(InPlace, why);
    QFETCH(QString, refusal);
    const struct stat before = statOf(zentaroIni());
    // Reset before the checks so the folder takes new files again.
    std::optional<FolderRefusingNewFiles> folder;
    WriteResult result;
    switch (why) {
    case InPlace::OwnerCannotBeKept: {
        if (!TestFiles::isRoot())
            QSKIP("playing the server's account and another user needs root");
        // World-writable folders and file let nobody write, but a new file made by nobody could
        // not keep the server account's ownership, so only an in-place rewrite keeps the owner,
        // which is checked at the end of this case.
        for (const QString &open : {m_dir->path(), m_dir->filePath("zentaro")})
            ::chmod(QFile::encodeName(open).constData(), 0777);
        ::chmod(QFile::encodeName(zentaroIni()).constData(), 0666);
        // Nobody must be able to make the backup copy under the state folder.
        QVERIFY(QDir().mkpath(state()));
        ::chmod(QFile::encodeName(state()).constData(), 0777);
        const int status = TestFiles::runAsNobody(
            TestFiles::copyForNobody(TestFiles::welcoraIni(), m_dir->path()),
            {"set", zentaroIni(), "Options", "AccountingScript", "new"},
            {"HOME=/nonexistent", "XDG_STATE_HOME=" + state()});
        // Turns the exit status into a WriteResult so the checks shared by all rows apply.
        result = status == 0 ? WriteResult::success()
                             : WriteResult::failure(QString("exit status %1").arg(status));
        QCOMPARE(statOf(zentaroIni()).st_uid, before.st_uid);
        break;
    }
    case InPlace::FolderRefusesNewFiles:
    case InPlace::NoBackupFolder:
    case InPlace::FileWhereTheBackupFolderGoes:
    case InPlace::BackupFolderRefusesNewFolders:
    case InPlace::EarlierWriteInterrupted:
    case InPlace::EarlierWriteInterruptedInAHomeNotUtf8:
    case InPlace::EarlierCopyAsTheFileIs:
        // A stale copy that differs from the file leads to a refusal; a copy equal to Original is
        // of no more use and the write goes through.
        if (why == InPlace::EarlierWriteInterrupted || why == InPlace::EarlierCopyAsTheFileIs) {
            QVERIFY(QDir().mkpath(state() + "/Welcora/backups"));
            TestFiles::write(backupOf(state(), zentaroIni()),
                why == InPlace::EarlierCopyAsTheFileIs ? Original : "an older copy");
        }
        std::optional<FolderRefusingNewFiles> stateFolder;
        if (why == InPlace::FileWhereTheBackupFolderGoes) {
            QVERIFY(QDir().mkpath(state()));
            // A plain file named Welcora stands where the backup folder must be made.
            TestFiles::write(state() + "/Welcora", "not a folder");
        } else if (why == InPlace::BackupFolderRefusesNewFolders) {
            QVERIFY(QDir().mkpath(state()));
            // The state folder refuses new entries, so Welcora cannot be created in it;
            // stateFolder lasts until the switch ends.
            stateFolder.emplace(state());
            QVERIFY(stateFolder->ok());
        }
        // In every row but the first, the file's own folder refuses new files, so a temporary file
        // cannot be renamed over it.
        folder.emplace(m_dir->filePath("zentaro"));
        QVERIFY(folder->ok());
        // With neither XDG_STATE_HOME nor HOME set there is nowhere for a backup; in the other
        // row, HOME is set to bytes that are not UTF-8, with the old copy already under its
        // .local/state.
        if (why == InPlace::NoBackupFolder
            || why == InPlace::EarlierWriteInterruptedInAHomeNotUtf8) {
            const QByteArray home = qgetenv("HOME");
            qunsetenv("XDG_STATE_HOME");
            qunsetenv("HOME");
            if (why == InPlace::EarlierWriteInterruptedInAHomeNotUtf8) {
                const QByteArray foreignHome = QFile::encodeName(m_dir->path()) + "/caf\xE9";
                const QByteArray copy = foreignHome + "/.local/state/Welcora/backups/"
                    + QFile::encodeName(QFileInfo(backupOf(state(), zentaroIni())).fileName());
                QVERIFY(writeAtBytes(copy, "an older copy"));
                qputenv("HOME", foreignHome);
            }
            result = setScript(zentaroIni());
            // Restores HOME; XDG_STATE_HOME stays unset until the next init sets it again.
            qputenv("HOME", home);
        } else {
            result = setScript(zentaroIni());
        }
        break;
    }
    folder.reset();

    if (refusal.isEmpty()) {
        QVERIFY2(result.ok(), qPrintable(result.message));
        QCOMPARE(TestFiles::read(zentaroIni()), Replaced);
        // Same inode: the file was rewritten, not renamed over, and no backup copy is left
        // afterwards.
        QCOMPARE(statOf(zentaroIni()).st_ino, before.st_ino); // in place
        QCOMPARE(TestFiles::entries(state() + "/Welcora/backups"), QStringList());
    } else {
        QVERIFY2(result.message.contains(refusal), qPrintable(result.message));
        WELCORA_VERIFY_SENTENCE(result.message);
        // A refusal leaves the file's bytes untouched.
        QCOMPARE(TestFiles::read(zentaroIni()), Original);
    }
    // The message points the operator to the backup left by the interrupted write, and that copy
    // is not overwritten.
    if (why == InPlace::EarlierWriteInterrupted) {
        QVERIFY2(
            result.message.contains(backupOf(state(), zentaroIni())), qPrintable(result.message));
        QCOMPARE(TestFiles::read(backupOf(state(), zentaroIni())), QByteArray("an older copy"));
    }
    // No temporary file is left beside Zentaro.ini in any row.
    QCOMPARE(TestFiles::entries(m_dir->filePath("zentaro")), QStringList {"Zentaro.ini"});
}

void TestReplace::fullDiskWithoutFallocate_data()
{
    QTest::addColumn<bool>("inPlace");
    QTest::newRow("replaced (root: an ext2 image)") << false;
    QTest::newRow("rewritten in place (root: an ext2 image)") << true;
}

void TestReplace::fullDiskWithoutFallocate()
{
    QFETCH(bool, inPlace);
    const QString disk = m_dir->filePath("disk");
    QVERIFY(QDir().mkpath(disk));
    // ext2 has no fallocate, so space cannot be reserved before writing.
    TestFiles::ScopedMount mount
        = TestFiles::ScopedMount::ext2(disk, m_dir->filePath("disk.img"), 1024);
    if (!mount.ok())
        QSKIP("an ext2 image needs root, mkfs.ext2 and a loop device");
    QVERIFY(QDir().mkpath(disk + "/zentaro"));
    const QString path = disk + "/zentaro/Zentaro.ini";
    // Whole 1 KB blocks: one more byte needs a block the disk does not have.
    QByteArray contents = "[Options]\r\n;";
    // "[Options]\r\n;" is 12 bytes, then 8192 − 12 − 2 = 8178 x's and "\r\n": exactly 8192 bytes,
    // eight whole blocks.
    contents += QByteArray(8 * 1024 - contents.size() - 2, 'x') + "\r\n";
    TestFiles::write(path, contents);
    // Fills the disk, so a ninth block is not available.
    TestFiles::fillUp(disk);
    std::optional<FolderRefusingNewFiles> folder;
    if (inPlace) {
        folder.emplace(disk + "/zentaro");
        QVERIFY(folder->ok());
    }

    // A 200-byte value makes the file longer than 8192 bytes, so the write needs a block the disk
    // lacks.
    const WriteResult result = setScript(path, QByteArray(200, 'v'));
    folder.reset();
    QVERIFY(!result.ok());
    QVERIFY2(result.message.contains("the disk is full") && result.message.contains(path),
        qPrintable(result.message));
    WELCORA_VERIFY_SENTENCE(result.message);
    if (inPlace)
        QVERIFY2(result.message.contains("left as it was"), qPrintable(result.message));
    QCOMPARE(TestFiles::read(path), contents);
    QCOMPARE(TestFiles::entries(disk + "/zentaro"), QStringList {"Zentaro.ini"});
    // The backup folder is under state(), off the full disk, and is still empty: nothing was kept
    // or left there.
    QCOMPARE(TestFiles::entries(state() + "/Welcora/backups"), QStringList());
}

void TestReplace::waitsForAWriterThatHasTheFileOpen()
{
    // Zentaro writes its file in place; while another program has it open
    // for writing, what we read may be half of it.
    QProcess writer;
    // The shell opens the file for appending on descriptor 3, prints "open" and then blocks in
    // read until its stdin closes; $0 is the path passed after the script.
    writer.start("sh", {"-c", "exec 3>>\"$0\"; echo open; read line", zentaroIni()});
    // Waiting for "open" makes sure the file is already held open before setScript runs.
    QVERIFY(writer.waitForReadyRead(10000));
    QElapsedTimer waited;
    waited.start();
    const WriteResult refused = setScript(zentaroIni());
    QVERIFY2(refused.message.contains("being written by another program; try again"),
        qPrintable(refused.message));
    WELCORA_VERIFY_SENTENCE(refused.message);
    QVERIFY(waited.elapsed() >= 1000); // it waited a little first
    QCOMPARE(TestFiles::read(zentaroIni()), Original);

    // Closing stdin ends the read, so the shell exits and the file is no longer open.
    writer.closeWriteChannel();
    QVERIFY(writer.waitForFinished(10000));
    const WriteResult result = setScript(zentaroIni());
    QVERIFY2(result.ok(), qPrintable(result.message));
    QCOMPARE(TestFiles::read(zentaroIni()), Replaced);
}

void TestReplace::readsAgainWhenTheFileChangesUnderIt()
{
    // Zentaro rewrites its file between our read and our replace: its change
    // and ours both stay.
    int calls = 0;
    // The hook runs before each replace attempt; only the first call adds a [Host] section, so
    // calls == 2 shows exactly one new read.
    FileIo::setBeforeReplaceHook([&] {
        if (calls++ == 0)
            TestFiles::write(zentaroIni(), Original + "[Host]\r\nWritten=1\r\n");
    });
    const WriteResult result = setScript(zentaroIni());
    QVERIFY2(result.ok(), qPrintable(result.message));
    QCOMPARE(calls, 2);
    // The new key goes at the end of [Options], ahead of the [Host] section that was added.
    QCOMPARE(TestFiles::read(zentaroIni()),
        QByteArray("[ODBC]\r\nUserDBDatasource=zen\r\n\r\n[Options]\r\nLogging=1\r\n"
                   "AccountingScript=new\r\n[Host]\r\nWritten=1\r\n"));
}

void TestReplace::refusesAFileThatKeepsChanging()
{
    int calls = 0;
    // Every attempt finds the file changed again, so the writer must give up.
    FileIo::setBeforeReplaceHook([&] {
        TestFiles::write(
            zentaroIni(), Original + "; change " + QByteArray::number(++calls) + "\r\n");
    });
    const WriteResult result = setScript(zentaroIni());
    QVERIFY2(result.message.contains("kept changing while it was being written"),
        qPrintable(result.message));
    WELCORA_VERIFY_SENTENCE(result.message);
    // The file still holds the last change, number calls, so the writer never wrote over it.
    QCOMPARE(
        TestFiles::read(zentaroIni()), Original + "; change " + QByteArray::number(calls) + "\r\n");
    QCOMPARE(TestFiles::entries(m_dir->filePath("zentaro")), QStringList {"Zentaro.ini"});
}

void TestReplace::oneTargetWhenTheLinkMoves()
{
    // The link is followed once: the file it named is locked, read and
    // replaced, even if the link is pointed elsewhere in between.
    const QString link = m_dir->filePath("zentaro/link.ini");
    const QString other = m_dir->filePath("zentaro/other.ini");
    TestFiles::write(other, "[Other]\r\n");
    QVERIFY(QFile::link(zentaroIni(), link));
    // Before the replace, the link is pointed at other.ini.
    FileIo::setBeforeReplaceHook([&] {
        QFile::remove(link);
        QFile::link(other, link);
    });
    const WriteResult result = setScript(link);
    QVERIFY2(result.ok(), qPrintable(result.message));
    QCOMPARE(TestFiles::read(zentaroIni()), Replaced);
    QCOMPARE(TestFiles::read(other), QByteArray("[Other]\r\n"));
    // The link itself is left as the hook set it.
    QCOMPARE(QFileInfo(link).symLinkTarget(), other);
}

void TestReplace::longestFileName()
{
    // A temporary name made from the file's own would be too long.
    const QString path = m_dir->filePath("zentaro/" + QString(251, 'z') + ".ini");
    TestFiles::write(path, Original);
    const WriteResult result = setScript(path);
    QVERIFY2(result.ok(), qPrintable(result.message));
    QCOMPARE(TestFiles::read(path), Replaced);
}

// No GUI application is needed, because these tests only write files.
QTEST_GUILESS_MAIN(TestReplace)
#include "tst_replace.moc"
