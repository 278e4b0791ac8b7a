// The decisions of Discover, Save Configuration and Test Connection, made on
// the configuration alone: no window, a store of the platform's own kind, and
// real Zentaro.ini files. The window tests prove the wiring and what the
// operator sees and hears.

#include "Configuration.h"
#include "ConnectionReport.h"
#include "SettingsStore.h"
#include "SystemText.h"
#include "UserDatabase.h"
#include "support/TestFiles.h"
#include "support/TestHome.h"
#include "support/TestStore.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The captions of the message box, the INI path box, the three database boxes and the ISP name
// box, in that order; the expected messages below quote them word for word.
const BoxNames Names {QStringLiteral("Welcome message"), QStringLiteral("Zentaro.ini Path:"),
    {QStringLiteral("User DB Data Source:"), QStringLiteral("User DB Login User:"),
        QStringLiteral("User DB Login PWD:")},
    QStringLiteral("ISP Name")};

QByteArray native(const QString &text)
{
    // Text in the system's 8-bit encoding; text it cannot encode becomes an empty array.
    return SystemText::encode(text).value_or(QByteArray());
}

} // namespace

// init() gives each test function, and each data row, a fresh folder, store and configuration, and
// cleanup() destroys them in reverse order.
class TestConfiguration : public TestCase
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void discover_data();
    void discover();
    void planSave_data();
    void planSave();
    void save_data();
    void save();
    void sendersStore_data();
    void sendersStore();
    void differencesFromSender();
    void connectionReports_data();
    void connectionReports();
    void connectionNotTried();
    void connectionAsTheSenderSeesIt_data();
    void connectionAsTheSenderSeesIt();

private:
    // The INI file lives in a subfolder, so a row can pass that subfolder as the path to make the
    // target a folder.
    QString zentaroIni() const { return m_dir->filePath("zentaro/Zentaro.ini"); }
    // The sender's folder, with the sender in it (as the installer puts it).
    QString programFolder() const { return QDir::toNativeSeparators(m_dir->filePath("program")); }
    QString senderLine() const;
    QString stored(const StoreEntry &entry) const { return m_store->ReadSetting(entry); }

    // Held in unique_ptrs so that init() can make them anew for every row and cleanup() can drop
    // them before the next row.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<SettingsStore> m_store;
    std::unique_ptr<Configuration> m_configuration;
};

void TestConfiguration::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir().mkpath(m_dir->filePath("zentaro")));
    QVERIFY(QDir().mkpath(m_dir->filePath("program")));
    // The sender only needs to exist and be executable for its owner; a one-line shell script is
    // enough.
    const QString sender = m_dir->filePath("program/" + FileIo::programFileName("kovrapost"));
    TestFiles::write(sender, "#!/bin/sh\n");
    QFile::setPermissions(sender, QFile::permissions(sender) | QFileDevice::ExeOwner);
    // On POSIX the store lives in this folder; the Windows store ignores the folder and uses a
    // registry key under a fresh UUID.
    m_store = makeTestStore(m_dir->filePath("store"));
    m_configuration = std::make_unique<Configuration>(*m_store, Names);
}

void TestConfiguration::cleanup()
{
    // The configuration goes before the store it was given, and the store before the folder it may
    // write in.
    m_configuration.reset();
    m_store.reset();
    m_dir.reset();
}

QString TestConfiguration::senderLine() const
{
    // The folder, a separator, the sender's name, then two spaces before $type $user $nas;
    // planSave must produce exactly this line.
    return programFolder() + QDir::separator() + "kovrapost  $type $user $nas";
}

void TestConfiguration::discover_data()
{
    // Rows without a file pass "-", so nothing is written and discover meets a missing file.
    QTest::addColumn<QByteArray>("file"); // Zentaro.ini; "-" for none
    QTest::addColumn<bool>("emptyPath");
    QTest::addColumn<QStringList>("found"); // data source, user, password
    QTest::addColumn<QString>("errors"); // what the errors begin with
    QTest::addColumn<QString>("unread");
    QTest::addColumn<bool>("asksForPassword");

    // The [ODBC] lines up to the password, with CRLF line ends; each row appends its own password
    // line.
    const QByteArray odbc = "[ODBC]\r\nUserDBDatasource=zen\r\nUserDBLoginUser=radius\r\n";
    QTest::newRow("the values") << odbc + "UserDBLoginPasswd=secret\r\n"
                                << false << QStringList {"zen", "radius", "secret"} << QString()
                                << QString() << false;
    // A password of "+@" must come back empty and make discover ask for the password, with a hint.
    QTest::newRow("the password hidden")
        << odbc + "UserDBLoginPasswd=+@\r\n"
        << false << QStringList {"zen", "radius", ""} << QString() << QString() << true;
    QTest::newRow("no [ODBC] section")
        << QByteArray("[Options]\r\nPort=1812\r\n") << false << QStringList {"", "", ""}
        << QString() << QString() << false;
    // An "@" in an expected message is replaced by the path in discover(), so the message names
    // the exact file.
    QTest::newRow("no such file") << QByteArray("-") << false << QStringList {"", "", ""}
                                  << QString() << "Could not read \"@\": there is no such file."
                                  << false;
    // An empty path is an error of its own, not a missing file.
    QTest::newRow("no path") << QByteArray("-") << true << QStringList {"", "", ""} << QString()
                             << "The \"Zentaro.ini Path:\" box is empty: there is no file to read."
                             << false;
    // Shown with replacement characters, a password would be saved wrongly.
    if (!SystemText::decode("p\xE4\xFFss")) {
        // The row exists only where the system's text cannot decode these bytes; where they decode
        // it is left out rather than expected to fail.
        QTest::newRow("a value that is not the system's text")
            << odbc + "UserDBLoginPasswd=p\xE4\xFFss\r\n"
            << false << QStringList {"zen", "radius", ""}
            << "The value of UserDBLoginPasswd in \"@\" is not " << QString() << false;
    }
    // Nor with '?' for what the code page cannot hold (a UTF-16 file's
    // Cyrillic under code page 1252 or 1256).
    const QString cyrillic = QString::fromUtf8("\u043f\u0430\u0440\u043e\u043b\u044c");
    // The row exists only where the system encoding cannot hold the string; the file is UTF-16LE,
    // so the reader still receives the characters intact.
    if (!SystemText::encode(cyrillic)) {
        QTest::newRow("a value the system's text cannot hold")
            << TestFiles::utf16le("[ODBC]\r\nUserDBDatasource=zen\r\nUserDBLoginUser=radius\r\n"
                                  "UserDBLoginPasswd="
                   + cyrillic + "\r\n")
            << false << QStringList {"zen", "radius", ""}
            << "The value of UserDBLoginPasswd in \"@\" holds characters that " << QString()
            << false;
    }
}

void TestConfiguration::discover()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, emptyPath);
    QFETCH(QStringList, found);
    QFETCH(QString, errors);
    QFETCH(QString, unread);
    QFETCH(bool, asksForPassword);
    // The row's bytes are written unchanged, so the encoding and the CRLF line ends are exactly
    // what discover reads.
    if (file != "-")
        TestFiles::write(zentaroIni(), file);
    const QString path = emptyPath ? QString() : zentaroIni();

    const Configuration::Discovery discovery = m_configuration->discover(path);
    const DatabaseLogin &read = discovery.database;
    QCOMPARE((QStringList {read.dataSource, read.user, read.password}), found);
    // Each "@" becomes the path used; for the missing-file row the expected text names the full
    // path under the temporary folder.
    errors.replace('@', path);
    unread.replace('@', path);
    // Only the start of each message is compared, so the rest of the sentence may change without
    // breaking these rows.
    QVERIFY2(errors.isEmpty() ? discovery.errors.isEmpty() : discovery.errors.startsWith(errors),
        qPrintable(discovery.errors));
    QVERIFY2(unread.isEmpty() ? discovery.unread.isEmpty() : discovery.unread.startsWith(unread),
        qPrintable(discovery.unread));
    // Empty boxes never pass for empty values read from the file.
    if (!unread.isEmpty())
        QVERIFY(discovery.unread.endsWith("they hold nothing read from Zentaro.ini."));
    // The request and the hint come as a pair: both empty or both set.
    QCOMPARE(discovery.passwordRequest.isEmpty(), !asksForPassword);
    QCOMPARE(discovery.passwordHint.isEmpty(), !asksForPassword);
    // Discover stores the path alone; the values wait for Save Configuration.
    QCOMPARE(stored(Store::IniFilePath), path);
    for (const StoreEntry &entry : {Store::DataSource, Store::LoginUser, Store::LoginPassword})
        QCOMPARE(stored(entry), QString());
    // Discover must leave the file byte for byte as it was written.
    if (file != "-")
        QCOMPARE(TestFiles::read(zentaroIni()), file);
}

void TestConfiguration::planSave_data()
{
    QTest::addColumn<QByteArray>("file"); // Zentaro.ini; "-" for none
    QTest::addColumn<QString>("path"); // "@": Zentaro.ini's
    QTest::addColumn<QString>("folder"); // the program's; "@": the one with the sender
    QTest::addColumn<bool>("asks");
    QTest::addColumn<QString>("notWritten");

    // No question is expected where the line is absent or empty, or already runs the sender from
    // some folder; any other command, even the sender with other arguments, must be asked about.
    QTest::newRow("no line") << QByteArray("[ODBC]\r\n") << "@"
                             << "@" << false << QString();
    QTest::newRow("an empty line") << QByteArray("[Options]\r\nAccountingScript=\r\n") << "@"
                                   << "@" << false << QString();
    QTest::newRow("the sender in another folder") << QByteArray(
        "[Options]\r\nAccountingScript=\"C:\\Program Files\\Welcora\\kovrapost\"  "
        "$type $user $nas\r\n") << "@"
                                                  << "@" << false << QString();
    QTest::newRow("another program's command")
        << QByteArray("[Options]\r\nAccountingScript=/opt/hook.sh $user\r\n") << "@"
        << "@" << true << QString();
    QTest::newRow("the sender with other arguments")
        << QByteArray("[Options]\r\nAccountingScript=/opt/w/kovrapost $user\r\n") << "@"
        << "@" << true << QString();
    QTest::newRow("a file that cannot be read asks nothing") << QByteArray("-") << "@"
                                                             << "@" << false << QString();
    // A UTF-16 file may hold characters the system's 8-bit text cannot
    // (Cyrillic in the code pages 1252 and 1256): still another program's
    // command, shown as the file holds it.
    QTest::newRow("another program's command in UTF-16") << TestFiles::utf16le(QString::fromUtf8(
        "[Options]\r\nAccountingScript=C:\\\u0431\u0438\u043b\u043b\u0438\u043d\u0433\\hook.exe "
        "$user\r\n")) << "@"
                                                         << "@" << true << QString();
    QTest::newRow("the sender in a UTF-16 file, in a folder of any script") << TestFiles::utf16le(
        QString::fromUtf8("[Options]\r\nAccountingScript=\"C:\\\u041f\u0440\u043e\u0433"
                          "\\kovrapost\"  $type $user $nas\r\n")) << "@"
                                                                            << "@" << false
                                                                            << QString();
    // An empty path or a folder holding a line break stops the plan: notWritten carries the reason
    // and no line is planned.
    QTest::newRow("no path") << QByteArray("-") << QString() << "@" << false
                             << "Zentaro.ini was not changed: the \"Zentaro.ini Path:\" box is "
                                "empty.";
    QTest::newRow("a program folder with a line break")
        << QByteArray("[Options]\r\nAccountingScript=/opt/hook.sh\r\n") << "@"
        << "/opt/we\nlcora" << false
        << "Zentaro.ini was not changed. The program's folder \"/opt/we\nlcora\" contains a line "
           "break, which cannot be written into Zentaro's configuration.";
}

void TestConfiguration::planSave()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, path);
    QFETCH(QString, folder);
    QFETCH(bool, asks);
    QFETCH(QString, notWritten);
    if (file != "-")
        TestFiles::write(zentaroIni(), file);
    // An "@" in the path stands for the INI file, and an "@" in the folder for the folder that
    // holds the sender.
    path.replace('@', zentaroIni());
    if (folder == "@")
        folder = programFolder();

    const Configuration::Plan plan = m_configuration->planSave(path, FilePath(folder));
    QCOMPARE(plan.notWritten, notWritten);
    // A plan has a line exactly when it has no reason for not writing.
    QCOMPARE(plan.line.has_value(), notWritten.isEmpty());
    // The line is compared in the system's 8-bit encoding, as the file will hold it.
    if (plan.line)
        QCOMPARE(*plan.line, native(senderLine()));
    QCOMPARE(!plan.question.isEmpty(), asks);
    if (asks) {
        // It names the command Zentaro runs now, as the file holds it, and
        // the one it would run.
        const QString contents = file.startsWith("\xFF\xFE")
            ? QString::fromUtf16(
                reinterpret_cast<const char16_t *>(file.constData() + 2), (file.size() - 2) / 2)
            : QString::fromLatin1(file);
        // A file starting FF FE is read as UTF-16LE, and any other as Latin-1; the command is what
        // follows the first "=" minus the CRLF, so "AccountingScript=/opt/hook.sh $user\r\n" gives
        // "/opt/hook.sh $user".
        const QString runsNow = contents.mid(contents.indexOf('=') + 1).chopped(2);
        QCOMPARE(plan.runsNow.shown(), runsNow);
        QVERIFY2(plan.question.contains(runsNow) && plan.question.contains(senderLine()),
            qPrintable(plan.question));
    }
    // Nothing is stored or written before the operator has answered.
    for (const StoreEntry &entry : Store::All)
        QCOMPARE(stored(entry), QString());
    // Planning alone must not touch the file.
    if (file != "-")
        QCOMPARE(TestFiles::read(zentaroIni()), file);
}

void TestConfiguration::save_data()
{
    QTest::addColumn<QString>("obstacle");
    QTest::addColumn<bool>("utf16"); // Zentaro.ini is UTF-16 and its command Cyrillic
    QTest::addColumn<QString>("errors"); // what the errors hold; "" for none
    QTest::addColumn<bool>("written");
    QTest::addColumn<bool>("senderThere");

    // The text the report must contain when the line changed between planning and saving.
    const QString changed
        = "AccountingScript in [Options] was changed by another program meanwhile";
    QTest::newRow("all saved") << QString() << false << QString() << true << true;
    QTest::newRow("the sender is not there") << "no sender" << false << QString() << true << false;
    QTest::newRow("Zentaro.ini is a folder")
        << "folder" << false << "Zentaro.ini was not changed. Could not write \"@\": it is a folder"
        << false << true;
    QTest::newRow("the line changed while the operator was asked")
        << "changed" << false << changed << false << true;
    // What the file holds is compared, not what the system's text makes of
    // it: two commands the code page cannot hold are still two commands.
    QTest::newRow("a UTF-16 line replaced") << QString() << true << QString() << true << true;
    QTest::newRow("a UTF-16 line changed while the operator was asked")
        << "changed" << true << changed << false << true;
}

void TestConfiguration::save()
{
    QFETCH(QString, obstacle);
    QFETCH(bool, utf16);
    QFETCH(QString, errors);
    QFETCH(bool, written);
    QFETCH(bool, senderThere);
    // Builds the file as it would hold a given command: UTF-16LE with its mark, or the system's
    // 8-bit text.
    const auto inFile = [utf16](const QString &line) {
        const QString contents = "[Options]\r\nAccountingScript=" + line + "\r\n";
        return utf16 ? TestFiles::utf16le(contents) : native(contents);
    };
    const QString hook
        = QString::fromUtf8(utf16 ? "C:\\\u0445\u0443\u043a\\hook.exe" : "/opt/hook.sh");
    QString path = zentaroIni();
    TestFiles::write(path, inFile(hook));
    // The path now points at the subfolder, so the write meets a folder while the INI file itself
    // keeps its contents.
    if (obstacle == "folder") {
        path = m_dir->filePath("zentaro");
    } else if (obstacle == "no sender") {
        // With the sender gone, the line is still expected to be written, and a separate notice
        // names the missing file.
        QVERIFY(QFile::remove(m_dir->filePath("program/" + FileIo::programFileName("kovrapost"))));
    }
    // The plan is made before the change, so the "changed" rows check that save compares the file
    // with what the plan saw.
    const Configuration::Plan plan = m_configuration->planSave(path, FilePath(programFolder()));
    // Replacing "hook" with "other" changes only the command's name; /opt/hook.sh becomes
    // /opt/other.sh.
    if (obstacle == "changed")
        TestFiles::write(path, inFile(QString(hook).replace("hook", "other")));
    // The bytes before save, so a row that must not write can compare the file with them
    // afterwards.
    const QByteArray file = TestFiles::read(zentaroIni());

    Settings settings;
    settings.iniFilePath = path;
    settings.database = {"zen", "radius", "secret"};
    settings.ispName = "Example Net";
    const Configuration::Saved report = m_configuration->save(plan, settings);

    errors.replace('@', path);
    QVERIFY2(errors.isEmpty() ? report.errors.isEmpty() : report.errors.contains(errors),
        qPrintable(report.errors));
    // Whatever else failed, every value was stored, and the box says so.
    if (!errors.isEmpty())
        QVERIFY2(report.errors.endsWith("User DB Data Source, User DB Login User, User DB Login "
                                        "PWD and ISP Name were saved."),
            qPrintable(report.errors));
    QCOMPARE(stored(Store::DataSource), QString("zen"));
    QCOMPARE(stored(Store::LoginUser), QString("radius"));
    QCOMPARE(stored(Store::LoginPassword), QString("secret"));
    QCOMPARE(stored(Store::IspName), QString("Example Net"));
    // After a written save the file holds only the sender line, in the encoding it had before;
    // otherwise it keeps the bytes read before save.
    QCOMPARE(TestFiles::read(zentaroIni()), written ? inFile(senderLine()) : file);
    // The missing-sender notice appears only when the line was written and the sender is absent.
    QCOMPARE(report.senderMissing.isEmpty(), !written || senderThere);
    if (!report.senderMissing.isEmpty())
        QVERIFY2(report.senderMissing.contains("there is no such file"),
            qPrintable(report.senderMissing));
}

// How the sender's account relates to this one: the same account, another that can be written to,
// another this program lacks the rights for, and another whose store fails to write.
enum class SenderCase { SameAccount, Other, OtherWithoutRights, OtherStoreRefuses };

void TestConfiguration::sendersStore_data()
{
    QTest::addColumn<SenderCase>("sender");
    QTest::newRow("the sender reads this account's settings") << SenderCase::SameAccount;
    QTest::newRow("another account, whose store is written") << SenderCase::Other;
    QTest::newRow("another account, which Welcora may not act for")
        << SenderCase::OtherWithoutRights;
    QTest::newRow("another account, whose store refuses") << SenderCase::OtherStoreRefuses;
}

void TestConfiguration::sendersStore()
{
    // Every save stores for this account as ever, and for the sender's
    // account too where that is another; the two never differ without a
    // word.
    QFETCH(SenderCase, sender);
    const QString zentaro = "the service \"ZentaroSvc\" under NetworkService";
    // The other account's store, kept apart from m_store.
    const std::unique_ptr<SettingsStore> senders = makeTestStore(m_dir->filePath("senders"));
    if (sender == SenderCase::OtherStoreRefuses) {
#ifdef Q_OS_WIN
        QSKIP("a registry key of one's own cannot be made to refuse a write under Wine");
#else
        // In this row, a plain file where the store's folder belongs is what makes writes to that
        // store fail.
        TestFiles::write(m_dir->filePath("senders"), "a file where the store's folder goes");
#endif
    }
    // The lambda decides, per INI path, which store the sender reads; only the test's own INI file
    // gets another account, so any other path acts as the same account.
    Configuration configuration(*m_store, Names, [&](const QString &path) {
        SendersStore found;
        if (sender == SenderCase::SameAccount || path != zentaroIni())
            return found;
        found.zentaro = zentaro;
        if (sender == SenderCase::OtherWithoutRights)
            found.whyNot = "Welcora may store settings for the account \"NetworkService\" only "
                           "when it runs with the rights of an administrator (root on Linux). "
                           "Start Welcora as root (sudo welcora) or as an administrator (Run as "
                           "administrator), and save again.";
        else
            found.store = senders.get();
        return found;
    });
    TestFiles::write(zentaroIni(), "[ODBC]\r\nUserDBDatasource=zen\r\n");

    // The three saves run in order (message, discover, save), so the test can check which of them
    // reports the other account.
    const Configuration::MessageSaved message
        = configuration.saveMessage("Dear %username%\r\n", {}, zentaroIni());
    const Configuration::Discovery discovery = configuration.discover(zentaroIni());
    Settings settings;
    settings.iniFilePath = zentaroIni();
    settings.database = {"zen", "radius", "secret"};
    settings.ispName = "Example Net";
    const Configuration::Saved saved = configuration.save(
        configuration.planSave(zentaroIni(), FilePath(programFolder())), settings);

    // This account's store, as ever.
    QCOMPARE(stored(Store::Message), QString("Dear %username%\r\n"));
    QCOMPARE(stored(Store::IniFilePath), zentaroIni());
    QCOMPARE(stored(Store::LoginPassword), QString("secret"));
    const QList<SenderNotice> notices {message.sender, discovery.sender, saved.sender};
    switch (sender) {
    case SenderCase::SameAccount:
        for (const SenderNotice &n : notices)
            QVERIFY(n.stored.isEmpty() && n.notStored.isEmpty());
        QVERIFY(message.errors.isEmpty() && saved.errors.isEmpty());
        break;
    case SenderCase::Other:
        // Told once, naming the account and the service.
        QCOMPARE(message.sender.stored,
            "Zentaro runs as " + zentaro
                + ", and the sender reads that account's settings: they were stored for it "
                  "too.");
        QCOMPARE(discovery.sender.stored, QString());
        QCOMPARE(saved.sender.stored, QString());
        // After the three saves every entry, the password included, matches in both stores.
        for (const StoreEntry &entry : Store::All)
            QCOMPARE(senders->ReadSetting(entry), stored(entry));
        QVERIFY(message.errors.isEmpty() && saved.errors.isEmpty());
        break;
    case SenderCase::OtherWithoutRights:
        // Every save says whose settings the sender reads, why they could
        // not be stored there, and what to do.
        for (const SenderNotice &n : notices) {
            QVERIFY2(n.notStored.startsWith("Zentaro runs as " + zentaro
                         + ", and the sender reads that account's settings, not yours")
                    && n.notStored.contains("only when it runs with the rights of an administrator")
                    && n.notStored.contains("Start Welcora as root"),
                qPrintable(n.notStored));
            QCOMPARE(n.stored, QString());
        }
        // Without the rights, nothing at all reaches the other store.
        for (const StoreEntry &entry : Store::All)
            QCOMPARE(senders->ReadSetting(entry), QString());
        break;
    case SenderCase::OtherStoreRefuses:
        // A failed write for the sender's account is told like any failed write.
        QVERIFY2(message.errors.startsWith("Welcome message was not saved for the sender, which "
                                           "reads the settings of "
                     + zentaro),
            qPrintable(message.errors));
        // The save's failure names the password box's caption among the entries not stored.
        QVERIFY2(saved.errors.contains("User DB Login PWD was not saved for the sender"),
            qPrintable(saved.errors));
        for (const SenderNotice &n : notices)
            QCOMPARE(n.stored, QString());
        break;
    }
}

void TestConfiguration::differencesFromSender()
{
    // At start: which values the sender reads differ from this account's,
    // by name, never a value (one is the password).
    const std::unique_ptr<SettingsStore> senders = makeTestStore(m_dir->filePath("senders"));
    SendersStore sender;
    sender.zentaro = "the program \"/opt/zentaro/zentaro\" under zentaro";
    sender.store = senders.get();
    // Two empty stores differ in nothing, so the text is empty.
    QCOMPARE(m_configuration->differencesFromSender(sender), QString());
    // The password differs in both stores and the message exists only here, so exactly those two
    // names are expected.
    QVERIFY(m_store->WriteSetting(Store::LoginPassword, "s3cret-value").ok());
    QVERIFY(senders->WriteSetting(Store::LoginPassword, "older-value").ok());
    QVERIFY(m_store->WriteSetting(Store::Message, "Hi").ok());
    const QString said = m_configuration->differencesFromSender(sender);
    QVERIFY2(said.startsWith("Zentaro runs as " + sender.zentaro)
            && said.contains("other values than yours for: Welcome message, User DB Login PWD."),
        qPrintable(said));
    QVERIFY(!said.contains("s3cret") && !said.contains("older"));
    // None where the sender reads this account's store, or its own cannot be read.
    QCOMPARE(m_configuration->differencesFromSender(SendersStore()), QString());
}

void TestConfiguration::connectionReports_data()
{
    using Kind = UserDatabase::Outcome::Kind;
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<bool>("passwordEmpty");
    QTest::addColumn<QString>("said");

    // The report is built from the outcome alone; the data source and user come from the call, and
    // "zen, other" comes from outcome.dataSources.
    QTest::newRow("connected") << Kind::Connected << false
                               << "Connected to the data source \"zen\" as the user \"radius\", "
                                  "with the password in the \"User DB Login PWD:\" box.";
    QTest::newRow("refused, with a password")
        << Kind::LoginRefused << false
        << "the database refused the login.\nCheck the user and the password.";
    // With the password box empty, a refused login is put down to the missing password rather than
    // to the user and password.
    QTest::newRow("refused, without one")
        << Kind::LoginRefused << true
        << "The \"User DB Login PWD:\" box is empty, and the data source asks for a password";
    QTest::newRow("no answer") << Kind::TimedOut << false << "did not answer within 10 seconds";
    QTest::newRow("no driver manager")
        << Kind::NoDriverManager << false << "the ODBC driver manager could not be started";
    QTest::newRow("no such data source")
        << Kind::NoSuchDataSource << false
        << "there is no data source of that name on this machine.\nThe data sources here are: "
           "zen, other.";
}

void TestConfiguration::connectionReports()
{
    QFETCH(UserDatabase::Outcome::Kind, kind);
    QFETCH(bool, passwordEmpty);
    QFETCH(QString, said);
    UserDatabase::Outcome outcome;
    outcome.kind = kind;
    outcome.dataSources = {"zen", "other"};
    const ConnectionReport::Report report
        = ConnectionReport::of(outcome, "zen", "radius", passwordEmpty, Names.database.password);
    QCOMPARE(report.connected, kind == UserDatabase::Outcome::Kind::Connected);
    QVERIFY2(report.text.contains(said), qPrintable(report.text));
    // Every failure starts with the same clause naming the data source and the user, followed by
    // the row's reason.
    if (!report.connected)
        QVERIFY(report.text.startsWith(
            "Could not connect to the data source \"zen\" as the user \"radius\": "));
}

void TestConfiguration::connectionNotTried()
{
    // No connection is tried where the values cannot work: no data source,
    // or a password Zentaro.ini does not show.
    const auto notTried = [](const QString &dataSource, const QString &password, bool asking) {
        // asking says whether discover asked for the password; when it is true, even an empty
        // password is not tried.
        return ConnectionReport::whyNotTried(
            dataSource, password, asking, Names.database.dataSource, Names.database.password)
            .text;
    };
    const auto wantsPassword = [](const QString &dataSource, const QString &password) {
        return ConnectionReport::whyNotTried(
            dataSource, password, false, Names.database.dataSource, Names.database.password)
            .passwordWanted;
    };
    QVERIFY(notTried("", "x", false).startsWith("The \"User DB Data Source:\" box is empty"));
    QVERIFY(notTried("zen", "+@", false).endsWith("No connection was tried."));
    QVERIFY(notTried("zen", "", true).endsWith("No connection was tried."));
    // The operator is taken to the box that wants a value.
    QVERIFY(!wantsPassword("", "+@"));
    // With the data source empty too, the data source box is the one that wants a value first.
    QVERIFY(wantsPassword("zen", "+@"));
    // An empty password is one the data source may take.
    QCOMPARE(notTried("zen", "", false), QString());
}

void TestConfiguration::connectionAsTheSenderSeesIt_data()
{
    using Scope = UserDatabase::Outcome::Scope;
    QTest::addColumn<bool>("connected");
    QTest::addColumn<Scope>("scope");
    QTest::addColumn<bool>("otherAccount");
    QTest::addColumn<QString>("sender32"); // a 32-bit sender's path; "" for none
    QTest::addColumn<bool>("definedFor32");
    QTest::addColumn<QString>("first"); // what the answer says first; "" for the plain answer

    // The first paragraph expected when a user data source meets a sender under another account;
    // it ends with outcome.systemDataSources.
    const QString userOnly
        = "The sender cannot see the data source \"zen\": it is defined for your "
          "account only (a user data source), and Zentaro runs the sender as "
          "the service \"ZentaroSvc\" under NetworkService. Define it as a "
          "system data source.\nThe sender sees the system data sources: "
          "other.";
    QTest::newRow("connected, a user data source, the sender another account")
        << true << Scope::User << true << QString() << false << userOnly;
    QTest::newRow("refused, a user data source, the sender another account")
        << false << Scope::User << true << QString() << false << userOnly;
    QTest::newRow("a system data source, the sender another account")
        << true << Scope::System << true << QString() << false << QString();
    // The same account sees its user data sources too, so nothing extra is said.
    QTest::newRow("a user data source, the sender this account")
        << true << Scope::User << false << QString() << false << QString();
    // A 32-bit sender's path brings a 32-bit notice; only when the data source is not defined for
    // 32-bit programs does it add that the 32-bit driver could not be tested.
    QTest::newRow("a 32-bit sender, the data source not defined for it")
        << true << Scope::System << false << "C:\\Welcora\\kovrapost.exe" << false
        << "The sender, \"C:\\Welcora\\kovrapost.exe\", is a 32-bit program, which sees only "
           "the data sources defined for 32-bit programs: \"zen\" is not defined for them; set "
           "it up in ODBC Data Sources (32-bit), %WINDIR%\\SysWOW64\\odbcad32.exe.\nWelcora is a "
           "64-bit program: it tested the data source with its 64-bit driver, and cannot test "
           "the 32-bit one the sender loads (a 64-bit program cannot load a 32-bit driver).";
    QTest::newRow("a 32-bit sender, the data source defined for it")
        << true << Scope::System << false << "C:\\Welcora\\kovrapost.exe" << true
        << "The sender, \"C:\\Welcora\\kovrapost.exe\", is a 32-bit program, which sees only "
           "the data sources defined for 32-bit programs: \"zen\" is defined for them.";
}

void TestConfiguration::connectionAsTheSenderSeesIt()
{
    // Test Connection from the sender's side: what it cannot see is said
    // first, before what this program found.
    QFETCH(bool, connected);
    QFETCH(UserDatabase::Outcome::Scope, scope);
    QFETCH(bool, otherAccount);
    QFETCH(QString, sender32);
    QFETCH(bool, definedFor32);
    QFETCH(QString, first);
    UserDatabase::Outcome outcome;
    outcome.kind = connected ? UserDatabase::Outcome::Kind::Connected
                             : UserDatabase::Outcome::Kind::LoginRefused;
    outcome.scope = scope;
    outcome.dataSources = {"zen", "other"};
    // Only "other" is a system data source, so "zen" is one the other account cannot see.
    outcome.systemDataSources = {"other"};
    ConnectionReport::SenderSide sender;
    if (otherAccount)
        sender.zentaro = "the service \"ZentaroSvc\" under NetworkService";
    sender.thirtyTwoBitSender = sender32;
    sender.definedFor32Bit = definedFor32;
    // A report without the sender's side, to show that the sender's notice is only put in front of
    // it.
    const ConnectionReport::Report plain
        = ConnectionReport::of(outcome, "zen", "radius", false, Names.database.password);
    const ConnectionReport::Report report
        = ConnectionReport::of(outcome, "zen", "radius", false, Names.database.password, sender);
    QCOMPARE(report.connected, connected);
    // With nothing to say first the report equals the plain one; otherwise it is the notice, a
    // line break, and then the plain text unchanged.
    if (first.isEmpty())
        QCOMPARE(report.text, plain.text);
    else
        QVERIFY2(report.text.startsWith(first + "\n") && report.text.endsWith(plain.text),
            qPrintable(report.text));
}

// No GUI is made; TestCase::initMain still moves the home before the application object is
// created.
QTEST_GUILESS_MAIN(TestConfiguration)
#include "tst_configuration.moc"
