// The sender reads the settings of the account Zentaro runs it as. With
// Zentaro in Zentaro.ini's folder under an account of its own (a real one,
// made for the test), every save through the window stores the values for
// that account too, as that account's own files; links that account planted
// in its store are never written through. Without root, the operator is told
// whose settings the sender reads, and the operator's own store is as ever.

#include "SenderAccount.h"
#include "StoreEntries.h"
#include "support/TestFiles.h"
#include "support/TestHome.h"
#include "support/WindowTest.h"

#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScopeGuard>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const QString Template
    = QStringLiteral("Dear %username%\r\nYour IP is %IP% \u00A0\u0633\u0644\u0627\u0645");

struct stat statOf(const QString &path)
{
    struct stat st
    {
    };
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st;
}

enum class FoundAs { Unit, Process, UnitOfRootAsNormalUser };

} // namespace

class TestSenderAccount : public TestCase
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void storedForZentarosAccount_data();
    void storedForZentarosAccount();
    void linksItPlantedAreNotFollowed_data();
    void linksItPlantedAreNotFollowed();
    void whatItsStoreHoldsIsReplaced_data();
    void whatItsStoreHoldsIsReplaced();
    void aHomeWhoseNameIsNotUtf8();
    void testConnectionAsTheSenderSeesIt();

private:
    // A real account for Zentaro, with its home in the test's folder, and
    // Zentaro's program in Zentaro.ini's folder.
    bool makeAccount();
    void startZentaro(FoundAs as);
    void typeIniPath();
    QString zentaroIni() const { return m_dir->filePath("zentaro/Zentaro.ini"); }
    QString home() const { return m_dir->filePath("home"); }
    QString sendersValue(const char *section, const char *key) const
    {
        return home() + "/.config/Welcora/" + section + "/" + key;
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<WindowFixture> m_fixture;
    QString m_account;
    uid_t m_uid = 0;
    gid_t m_gid = 0; // its primary group
    QString m_unitFile;
    QProcess m_zentaro;
};

void TestSenderAccount::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // The account reaches its home and Zentaro's folder through this one.
    ::chmod(QFile::encodeName(m_dir->path()).constData(), 0755);
    QVERIFY(QDir().mkpath(m_dir->filePath("zentaro/bin")));
    TestFiles::write(zentaroIni(),
        "[ODBC]\r\nUserDBDatasource=ZentaroUsers\r\nUserDBLoginUser=radius\r\n"
        "UserDBLoginPasswd=s3cret\r\n");
    QVERIFY(QFile::copy("/bin/sleep", m_dir->filePath("zentaro/bin/zentaro")));
    m_fixture = std::make_unique<WindowFixture>();
}

void TestSenderAccount::cleanup()
{
    QVERIFY2(!QApplication::activeModalWidget(), "a modal box was left open");
    m_fixture.reset();
    if (m_zentaro.state() != QProcess::NotRunning) {
        m_zentaro.kill();
        m_zentaro.waitForFinished();
    }
    if (!m_unitFile.isEmpty())
        QFile::remove(m_unitFile);
    m_unitFile.clear();
    if (!m_account.isEmpty())
        QProcess::execute("userdel", {m_account});
    m_account.clear();
    SenderAccounts::setPlacesForTests(
        {"/etc/systemd/system", "/run/systemd/system", "/usr/local/lib/systemd/system",
            "/usr/lib/systemd/system", "/lib/systemd/system"},
        true);
    // QDir cannot name what is not UTF-8 (a home in Latin-1 bytes) to remove it.
    QProcess::execute("rm", {"-rf", "--", m_dir->path()});
    m_dir.reset();
}

bool TestSenderAccount::makeAccount()
{
    m_account = QStringLiteral("wlc-zentaro-%1").arg(::getpid());
    QProcess::execute("userdel", {m_account}); // one a killed run left
    if (QProcess::execute("useradd",
            {"--system", "--home-dir", home(), "--create-home", "--shell", "/usr/sbin/nologin",
                m_account})
        != 0) {
        m_account.clear();
        return false;
    }
    const struct passwd *entry = ::getpwnam(m_account.toLocal8Bit().constData());
    m_uid = entry ? entry->pw_uid : 0;
    m_gid = entry ? entry->pw_gid : 0;
    return entry != nullptr;
}

void TestSenderAccount::startZentaro(FoundAs as)
{
    const QString program = m_dir->filePath("zentaro/bin/zentaro");
    switch (as) {
    case FoundAs::Unit: {
        // Where the system keeps unit files, as an operator's install puts it.
        QVERIFY(QDir().mkpath("/etc/systemd/system"));
        m_unitFile = QStringLiteral("/etc/systemd/system/%1.service").arg(m_account);
        TestFiles::write(m_unitFile,
            "[Unit]\nDescription=Zentaro, as a test plays it\n\n[Service]\nType=simple\n"
            "ExecStart=-"
                + program.toUtf8() + " --service\nUser=" + m_account.toUtf8()
                + "\n\n[Install]\nWantedBy=multi-user.target\n");
        SenderAccounts::setPlacesForTests({"/etc/systemd/system"}, false);
        break;
    }
    case FoundAs::Process: {
        SenderAccounts::setPlacesForTests({}, true);
        m_zentaro.start("setpriv",
            {"--reuid", m_account, "--regid", m_account, "--clear-groups", program, "600"});
        QVERIFY(m_zentaro.waitForStarted());
        // Running once /proc shows the program, not setpriv.
        QTRY_VERIFY(QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(m_zentaro.processId()))
            == program);
        break;
    }
    case FoundAs::UnitOfRootAsNormalUser: {
        QVERIFY(QDir().mkpath(m_dir->filePath("units")));
        TestFiles::write(m_dir->filePath("units/zentaro.service"),
            "[Service]\nExecStart=" + program.toUtf8() + "\n");
        SenderAccounts::setPlacesForTests({m_dir->filePath("units")}, false);
        break;
    }
    }
}

void TestSenderAccount::typeIniPath()
{
    m_fixture->showTab(1);
    m_fixture->type("IniFilePath", zentaroIni());
}

void TestSenderAccount::storedForZentarosAccount_data()
{
    QTest::addColumn<FoundAs>("as");
    QTest::newRow("Zentaro's service, its unit's User=") << FoundAs::Unit;
    QTest::newRow("Zentaro's running program, its account") << FoundAs::Process;
    QTest::newRow("as a normal user, a service of root's") << FoundAs::UnitOfRootAsNormalUser;
}

void TestSenderAccount::storedForZentarosAccount()
{
    QFETCH(FoundAs, as);
    const bool root = TestFiles::isRoot();
    if (as == FoundAs::UnitOfRootAsNormalUser ? root : !root)
        QSKIP(root ? "root may store for any account; run as a normal user"
                   : "making an account and acting for it needs root");
    if (as != FoundAs::UnitOfRootAsNormalUser)
        QVERIFY2(makeAccount(), "useradd could not make the account");
    startZentaro(as);
    m_fixture->open();
    typeIniPath();

    // The template, from the Message tab.
    m_fixture->showTab(0);
    auto *message = m_fixture->find<QPlainTextEdit>("message");
    message->selectAll();
    QTest::keyClick(message, Qt::Key_Delete);
    for (const QString &line : Template.split("\r\n")) {
        if (!message->toPlainText().isEmpty())
            QTest::keyClick(message, Qt::Key_Return);
        for (const QChar c : line)
            QTest::sendKeyEvent(QTest::Click, message, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    const QList<ModalBox> saved = readModals([&] { m_fixture->click("savebtn"); });
    // Then Discover and Save Configuration, from the Setting tab.
    m_fixture->showTab(1);
    const QList<ModalBox> discovered = readModals([&] { m_fixture->click("update"); });
    m_fixture->type("Text9", QString::fromUtf8("Pars \u0627\u06cc\u0646\u062a\u0631\u0646\u062a"));
    const QList<ModalBox> configured = readModals([&] { m_fixture->click("save"); });

    // This account's store, as ever.
    SettingsStore &own = m_fixture->store();
    QCOMPARE(own.ReadSetting(Store::Message), Template);
    QCOMPARE(own.ReadSetting(Store::LoginPassword), QString("s3cret"));

    if (as == FoundAs::UnitOfRootAsNormalUser) {
        // Every save says whose settings the sender reads, and what to do.
        for (const QList<ModalBox> &boxes : {saved, discovered, configured}) {
            QCOMPARE(boxes.size(), 1);
            QCOMPARE(boxes.first().icon, QMessageBox::Warning);
            QVERIFY2(boxes.first().text.startsWith(
                         "Zentaro runs as the service \"zentaro.service\" under root, and the "
                         "sender reads that account's settings, not yours")
                    && boxes.first().text.contains("sudo welcora"),
                qPrintable(boxes.first().text));
        }
        return;
    }
    // Told once, naming the account and where Zentaro was found.
    QCOMPARE(saved.size(), 1);
    QCOMPARE(saved.first().icon, QMessageBox::Information);
    const QString zentaro = as == FoundAs::Unit
        ? QStringLiteral("the service \"%1.service\" under %1").arg(m_account)
        : QStringLiteral("the program \"%1\" under %2")
              .arg(m_dir->filePath("zentaro/bin/zentaro"), m_account);
    QCOMPARE(saved.first().text,
        "Zentaro runs as " + zentaro
            + ", and the sender reads that account's settings: they were stored for it too.");
    QCOMPARE(discovered.size(), 0);
    QCOMPARE(configured.size(), 0);

    // Every value in that account's store, byte for byte, as its own files.
    const QList<QPair<StoreEntry, QByteArray>> values {{Store::Message, Template.toUtf8()},
        {Store::IniFilePath, zentaroIni().toUtf8()}, {Store::DataSource, "ZentaroUsers"},
        {Store::LoginUser, "radius"}, {Store::LoginPassword, "s3cret"},
        {Store::IspName,
            QString::fromUtf8("Pars \u0627\u06cc\u0646\u062a\u0631\u0646\u062a").toUtf8()}};
    for (const auto &[entry, bytes] : values) {
        const QString file = sendersValue(entry.section, entry.key);
        QCOMPARE(TestFiles::read(file), bytes);
        const struct stat st = statOf(file);
        QCOMPARE(st.st_uid, m_uid);
        QCOMPARE(st.st_mode & 07777, mode_t(0600));
    }
    for (const QString &folder : {home() + "/.config/Welcora", home() + "/.config/Welcora/setting",
             home() + "/.config/Welcora/ODBC"}) {
        const struct stat st = statOf(folder);
        QVERIFY(S_ISDIR(st.st_mode));
        QCOMPARE(st.st_uid, m_uid);
        QCOMPARE(st.st_mode & 07777, mode_t(0700));
    }
    // Nothing of the operator's went there, nor anything else.
    QCOMPARE(TestFiles::entries(home() + "/.config/Welcora"), (QStringList {"ODBC", "setting"}));

    // The next start shows no difference: both hold the same.
    const auto start = [this] {
        return readModal([this] {
            m_fixture->open();
            QTRY_VERIFY(m_fixture->window().property("senderCompared").toBool());
            QTest::qWait(50); // a box shown then has been read
        });
    };
    QVERIFY(!start().shown);
    // One that differs is named at start, never shown.
    QVERIFY(own.WriteSetting(Store::LoginPassword, "changed elsewhere").ok());
    const ModalBox atStart = start();
    QVERIFY2(atStart.text.contains("other values than yours for: User DB Login PWD.")
            && !atStart.text.contains("changed elsewhere"),
        qPrintable(atStart.text));
}

void TestSenderAccount::linksItPlantedAreNotFollowed_data()
{
    QTest::addColumn<QString>("link"); // in the account's store
    QTest::addColumn<QString>("trigger");
    QTest::newRow("a section's folder") << "setting"
                                        << "savebtn";
    QTest::newRow("the password's file") << "ODBC/UserDBLoginPasswd"
                                         << "save";
    // Its ~/.config is the account's to point anywhere: what it points to
    // is written with the account's rights alone, here none (a folder of
    // root's that root's group may write: this program's groups are not
    // the account's).
    QTest::newRow("its ~/.config, to a folder of root's") << ".config"
                                                          << "savebtn";
}

void TestSenderAccount::linksItPlantedAreNotFollowed()
{
    // Zentaro's account points its store elsewhere; Welcora, acting for it,
    // never writes there, and says so.
    QFETCH(QString, link);
    QFETCH(QString, trigger);
    if (!TestFiles::isRoot())
        QSKIP("making an account and acting for it needs root");
    QVERIFY2(makeAccount(), "useradd could not make the account");
    startZentaro(FoundAs::Unit);
    const QString elsewhere = m_dir->filePath("elsewhere");
    QVERIFY(QDir().mkpath(elsewhere));
    TestFiles::write(elsewhere + "/UserDBLoginPasswd", "untouched");
    const bool config = link == ".config";
    const QString planted = config ? home() + "/.config" : home() + "/.config/Welcora/" + link;
    QVERIFY(QDir().mkpath(QFileInfo(planted).path()));
    QDir(planted).removeRecursively();
    QVERIFY(
        QFile::link(link.contains('/') ? elsewhere + "/UserDBLoginPasswd" : elsewhere, planted));
    QProcess::execute("chown", {"-R", "-h", m_account, home()});
    // Root's, open to root's group, which this program has among its own
    // groups (not the account's).
    std::vector<gid_t> groups(size_t(qMax(0, ::getgroups(0, nullptr))));
    groups.resize(size_t(qMax(0, ::getgroups(int(groups.size()), groups.data()))));
    const auto restoreGroups = qScopeGuard([&] { ::setgroups(groups.size(), groups.data()); });
    if (config) {
        ::chmod(QFile::encodeName(elsewhere).constData(), 0775);
        const gid_t rootGroup = 0;
        QCOMPARE(::setgroups(1, &rootGroup), 0);
    }

    m_fixture->open();
    typeIniPath();
    m_fixture->showTab(trigger == "save" ? 1 : 0);
    const QList<ModalBox> boxes = readModals([&] { m_fixture->click(trigger.toLatin1()); });
    QVERIFY(!boxes.isEmpty());
    QCOMPARE(boxes.first().icon, QMessageBox::Critical);
    QVERIFY2(boxes.first().text.contains("was not saved for the sender")
            && boxes.first().text.contains(config ? "permission denied" : "symbolic link"),
        qPrintable(boxes.first().text));
    QCOMPARE(TestFiles::entries(elsewhere), QStringList {"UserDBLoginPasswd"});
    QCOMPARE(TestFiles::read(elsewhere + "/UserDBLoginPasswd"), QByteArray("untouched"));
    QVERIFY(QFileInfo(planted).isSymLink());
}

void TestSenderAccount::whatItsStoreHoldsIsReplaced_data()
{
    QTest::addColumn<QString>("left"); // what the account's store holds before the save
    // After usermod -g, a chgrp or a restore from a backup: a group this
    // program, acting as the account, cannot give a new file.
    QTest::newRow("a value file of a group not the account's") << "group";
    // Where no unnamed temporary file can be made (NFS), a write cut short
    // leaves a named one, the account's own.
    QTest::newRow("a temporary file a write cut short left") << "leftover";
}

void TestSenderAccount::whatItsStoreHoldsIsReplaced()
{
    QFETCH(QString, left);
    if (!TestFiles::isRoot())
        QSKIP("making an account and acting for it needs root");
    QVERIFY2(makeAccount(), "useradd could not make the account");
    startZentaro(FoundAs::Unit);
    const QString folder = home() + "/.config/Welcora/setting";
    QVERIFY(QDir().mkpath(folder));
    TestFiles::write(folder + "/message", "the template stored before");
    const QString leftover = folder + "/.welcora-k2x9a1";
    if (left == "leftover")
        TestFiles::write(leftover, "half a templ");
    QProcess::execute("chown", {"-R", "-h", m_account + ":" + m_account, home()});
    for (const QString &own : {home() + "/.config/Welcora", folder})
        ::chmod(QFile::encodeName(own).constData(), 0700);
    ::chmod(QFile::encodeName(folder + "/message").constData(), 0600);
    const gid_t daemonGroup = 1;
    if (left == "group")
        QCOMPARE(
            ::chown(QFile::encodeName(folder + "/message").constData(), uid_t(-1), daemonGroup), 0);

    m_fixture->open();
    typeIniPath();
    m_fixture->showTab(0);
    const QString shown = m_fixture->find<QPlainTextEdit>("message")->toPlainText();
    const QList<ModalBox> boxes = readModals([&] { m_fixture->click("savebtn"); });
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes.first().icon == QMessageBox::Information
            && boxes.first().text.endsWith("they were stored for it too."),
        qPrintable(boxes.first().text));
    QCOMPARE(QString::fromUtf8(TestFiles::read(folder + "/message")),
        QString(shown).replace("\n", "\r\n"));
    const struct stat st = statOf(folder + "/message");
    QCOMPARE(st.st_uid, m_uid);
    QCOMPARE(st.st_gid, m_gid);
    QCOMPARE(st.st_mode & 07777, mode_t(0600));
    QCOMPARE(TestFiles::entries(folder), QStringList {"message"});
}

void TestSenderAccount::aHomeWhoseNameIsNotUtf8()
{
    // Its home as the password database names it, in Latin-1 bytes: the
    // values go into that home, not into a folder named after how it shows.
    if (!TestFiles::isRoot())
        QSKIP("making an account and acting for it needs root");
    m_account = QStringLiteral("wlc-zentaro-%1").arg(::getpid());
    QProcess::execute("userdel", {m_account});
    const QByteArray home = QFile::encodeName(m_dir->path()) + "/caf\xE9";
    QCOMPARE(QProcess::execute("sh",
                 {"-c",
                     "useradd --system --create-home --shell /usr/sbin/nologin --home-dir "
                     "\"$(printf '%s/caf\\351' \"$1\")\" \"$2\"",
                     "sh", m_dir->path(), m_account}),
        0);
    const struct passwd *entry = ::getpwnam(m_account.toLocal8Bit().constData());
    QVERIFY(entry && QByteArray(entry->pw_dir) == home);
    m_uid = entry->pw_uid;
    startZentaro(FoundAs::Unit);

    m_fixture->open();
    typeIniPath();
    m_fixture->showTab(0);
    const QList<ModalBox> boxes = readModals([&] { m_fixture->click("savebtn"); });
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes.first().text.endsWith("they were stored for it too."),
        qPrintable(boxes.first().text));
    const QByteArray file = home + "/.config/Welcora/setting/message";
    struct stat st;
    QCOMPARE(::lstat(file.constData(), &st), 0);
    QCOMPARE(st.st_uid, m_uid);
    QCOMPARE(qint64(st.st_size),
        qint64(m_fixture->find<QPlainTextEdit>("message")
                   ->toPlainText()
                   .replace("\n", "\r\n")
                   .toUtf8()
                   .size()));
}

void TestSenderAccount::testConnectionAsTheSenderSeesIt()
{
    // A data source of the operator's own (a user data source) is one the
    // sender, run as Zentaro's account, does not see: said first.
    if (!TestFiles::isRoot())
        QSKIP("making an account and acting for it needs root");
    QVERIFY2(makeAccount(), "useradd could not make the account");
    startZentaro(FoundAs::Unit);
    // The operator's data sources and the system's, of this test's own.
    const QString odbc = m_dir->filePath("odbc");
    QVERIFY(QDir().mkpath(odbc));
    QVERIFY(QFile::copy("/etc/odbcinst.ini", odbc + "/odbcinst.ini"));
    TestFiles::write(odbc + "/odbc.ini",
        "[EveryonesUsers]\nDriver=PostgreSQL Unicode\nServername=" + odbc.toUtf8()
            + "/no-server\nDatabase=zentaro\n");
    TestFiles::write(odbc + "/user.ini",
        "[OperatorsOwn]\nDriver=PostgreSQL Unicode\nServername=" + odbc.toUtf8()
            + "/no-server\nDatabase=zentaro\n");
    const QByteArray sysIni = qgetenv("ODBCSYSINI"), userIni = qgetenv("ODBCINI");
    qputenv("ODBCSYSINI", QFile::encodeName(odbc));
    qputenv("ODBCINI", QFile::encodeName(odbc + "/user.ini"));
    const auto restore = qScopeGuard([&] {
        qputenv("ODBCSYSINI", sysIni);
        qputenv("ODBCINI", userIni);
    });

    m_fixture->open();
    typeIniPath();
    m_fixture->type("Text6", "OperatorsOwn");
    m_fixture->type("Text7", "radius");
    m_fixture->type("Text8", "s3cret");
    const QList<ModalBox> boxes = m_fixture->testConnection();
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes.first().text.startsWith(
                 QStringLiteral("The sender cannot see the data source \"OperatorsOwn\": it is "
                                "defined for your account only (a user data source), and Zentaro "
                                "runs the sender as the service \"%1.service\" under %1.")
                     .arg(m_account))
            && boxes.first().text.contains(
                "The sender sees the system data sources: EveryonesUsers."),
        qPrintable(boxes.first().text));
}

QTEST_MAIN(TestSenderAccount)
#include "tst_senderaccount.moc"
