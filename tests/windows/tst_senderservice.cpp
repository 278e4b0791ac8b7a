// Zentaro as a Windows service in Zentaro.ini's folder, registered with the
// Service Control Manager under each kind of account: every save through
// the window stores the values for that account too, in its part of the
// registry under HKEY_USERS, where the sender (run by the service) reads
// them. Wine runs every program with one token: what it cannot show (the
// rights, the access list) is tested on the decisions (tst_configuration,
// and the access list's text here).

#include "RegistrySettingsStore.h"
#include "StoreEntries.h"
#include "support/TestFiles.h"
#include "support/TestHome.h"
#include "support/WindowTest.h"

#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScopeGuard>

#include <windows.h>

namespace {

const QString Template = QStringLiteral("Dear %username%\r\nYour IP is %IP%");

// A value of another account's settings, as the sender run by the service
// reads it with the application-settings functions.
QString sendersValue(const QString &hive, const StoreEntry &entry)
{
    const std::wstring key
        = (hive + "\\Software\\VB and VBA Program Settings\\Welcora\\" + entry.sectionName())
              .toStdWString();
    wchar_t value[4096] = {};
    DWORD size = sizeof value;
    if (RegGetValueW(HKEY_USERS, key.c_str(), entry.keyName().toStdWString().c_str(), RRF_RT_REG_SZ,
            nullptr, value, &size)
        != ERROR_SUCCESS)
        return QStringLiteral("(none)");
    return QString::fromWCharArray(value);
}

// Wine's service manager tool. Wine now and then turns a program's start
// down (QProcess answers -2, with no reason): tried up to three times.
int serviceControl(const QStringList &arguments)
{
    int status = -2;
    for (int attempt = 1; attempt <= 3 && status == -2; ++attempt) {
        status = QProcess::execute(QStringLiteral("sc"), arguments);
        if (status == -2)
            qWarning("start %d of sc turned down", attempt);
    }
    return status;
}

void removeSenders(const QString &hive)
{
    RegDeleteTreeW(HKEY_USERS,
        (hive + "\\Software\\VB and VBA Program Settings\\Welcora").toStdWString().c_str());
}

} // namespace

class TestSenderService : public TestCase
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void storedUnderTheServicesAccount_data();
    void storedUnderTheServicesAccount();
    void accessListOfAnotherAccountsKey();
    void aThirtyTwoBitSender_data();
    void aThirtyTwoBitSender();

private:
    QString zentaroIni() const
    {
        return QDir::toNativeSeparators(m_dir->filePath("Zentaro/Zentaro.ini"));
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<WindowFixture> m_fixture;
    QString m_service;
    QString m_hive;
};

void TestSenderService::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir().mkpath(m_dir->filePath("Zentaro")));
    TestFiles::write(zentaroIni(),
        "[ODBC]\r\nUserDBDatasource=ZentaroUsers\r\nUserDBLoginUser=radius\r\n"
        "UserDBLoginPasswd=s3cret\r\n");
    m_fixture = std::make_unique<WindowFixture>();
}

void TestSenderService::cleanup()
{
    QVERIFY2(!QApplication::activeModalWidget(), "a modal box was left open");
    m_fixture.reset();
    if (!m_service.isEmpty())
        serviceControl({"delete", m_service});
    m_service.clear();
    if (!m_hive.isEmpty())
        removeSenders(m_hive);
    m_hive.clear();
    m_dir.reset();
}

void TestSenderService::storedUnderTheServicesAccount_data()
{
    QTest::addColumn<QString>("account"); // as sc's obj= takes it
    QTest::addColumn<QString>("name"); // as the operator reads it
    QTest::addColumn<QString>("hive"); // below HKEY_USERS; "" where none is found
    QTest::newRow("LocalSystem") << "LocalSystem"
                                 << "LocalSystem"
                                 << ".DEFAULT";
    QTest::newRow("NetworkService") << "NT AUTHORITY\\NetworkService"
                                    << "NetworkService"
                                    << "S-1-5-20";
    QTest::newRow("LocalService") << "NT AUTHORITY\\LocalService"
                                  << "LocalService"
                                  << "S-1-5-19";
    // An account of its own that this system does not know (Wine knows one
    // user only): whose settings the sender reads is said, nothing stored.
    QTest::newRow("a named account") << ".\\zentaro"
                                     << ".\\zentaro" << QString();
}

void TestSenderService::storedUnderTheServicesAccount()
{
    QFETCH(QString, account);
    QFETCH(QString, name);
    QFETCH(QString, hive);
    m_service = QStringLiteral("WelcoraTestZentaro%1").arg(GetCurrentProcessId());
    m_hive = hive;
    if (!hive.isEmpty())
        removeSenders(hive);
    const QString program = QDir::toNativeSeparators(m_dir->filePath("Zentaro/zentaro.exe"));
    QCOMPARE(serviceControl({"create", m_service, "binPath=", "\"" + program + "\" -service",
                 "obj=", account}),
        0);

    m_fixture->open();
    m_fixture->showTab(1);
    m_fixture->type("IniFilePath", zentaroIni());
    m_fixture->showTab(0);
    auto *message = m_fixture->find<QPlainTextEdit>("message");
    message->selectAll();
    QTest::keyClick(message, Qt::Key_Delete);
    QTest::keyClicks(message, "Dear %username%");
    QTest::keyClick(message, Qt::Key_Return);
    QTest::keyClicks(message, "Your IP is %IP%");
    const QList<ModalBox> saved = readModals([&] { m_fixture->click("savebtn"); });
    m_fixture->showTab(1);
    const QList<ModalBox> discovered = readModals([&] { m_fixture->click("update"); });
    m_fixture->type("Text9", "Example Net");
    const QList<ModalBox> configured = readModals([&] { m_fixture->click("save"); });

    // This account's store, as ever.
    QCOMPARE(m_fixture->store().ReadSetting(Store::Message), Template);
    QCOMPARE(m_fixture->store().ReadSetting(Store::LoginPassword), QString("s3cret"));

    const QString zentaro = QStringLiteral("the service \"%1\" under %2").arg(m_service, name);
    QVERIFY(!saved.isEmpty());
    if (hive.isEmpty()) {
        QCOMPARE(saved.first().icon, QMessageBox::Warning);
        QVERIFY2(saved.first().text.startsWith("Zentaro runs as " + zentaro
                     + ", and the sender reads that account's settings, not yours"),
            qPrintable(saved.first().text));
        return;
    }
    QCOMPARE(saved.size(), 1);
    QCOMPARE(saved.first().icon, QMessageBox::Information);
    QCOMPARE(saved.first().text,
        "Zentaro runs as " + zentaro
            + ", and the sender reads that account's settings: they were stored for it too.");
    QVERIFY(discovered.isEmpty());
    QVERIFY2(configured.isEmpty(), qPrintable(configured.value(0).text));
    QCOMPARE(sendersValue(hive, Store::Message), Template);
    QCOMPARE(sendersValue(hive, Store::IniFilePath), zentaroIni());
    QCOMPARE(sendersValue(hive, Store::DataSource), QString("ZentaroUsers"));
    QCOMPARE(sendersValue(hive, Store::LoginUser), QString("radius"));
    QCOMPARE(sendersValue(hive, Store::LoginPassword), QString("s3cret"));
    QCOMPARE(sendersValue(hive, Store::IspName), QString("Example Net"));
}

void TestSenderService::accessListOfAnotherAccountsKey()
{
    // Protected from what the hive lets others do (the default profile lets
    // every user read), and passed on to the sections: the account and the
    // administrators alone.
    QCOMPARE(RegistryStore::protectionFor("S-1-5-20"),
        QString("D:P(A;OICI;KA;;;S-1-5-20)(A;OICI;KA;;;BA)"));
    QCOMPARE(RegistryStore::hiveOf("S-1-5-18"), QString(".DEFAULT"));
    QCOMPARE(RegistryStore::hiveOf("S-1-5-21-1-2-3-1001"), QString("S-1-5-21-1-2-3-1001"));
}

// A stand-in for a sender: a file whose header says which machine it is for.
QByteArray programFor(quint16 machine)
{
    QByteArray file(0x40, '\0');
    file[0] = 'M';
    file[1] = 'Z';
    file[0x3C] = 0x40;
    file += QByteArray("PE\0\0", 4);
    file += char(machine & 0xFF);
    file += char(machine >> 8);
    return file + QByteArray(64, '\0');
}

void TestSenderService::aThirtyTwoBitSender_data()
{
    QTest::addColumn<quint16>("machine");
    QTest::addColumn<QString>("dataSource");
    QTest::addColumn<QString>("said"); // "" where nothing more is said
    QTest::newRow("32-bit sender, a data source for 32-bit programs")
        << quint16(0x14C) << "WelcoraOnly32"
        << "\"WelcoraOnly32\" is defined for them.";
    QTest::newRow("32-bit sender, a data source for 64-bit programs only")
        << quint16(0x14C) << "WelcoraOnly64"
        << "\"WelcoraOnly64\" is not defined for them; set it up in ODBC Data Sources (32-bit)";
    QTest::newRow("64-bit sender") << quint16(0x8664) << "WelcoraOnly64" << QString();
}

void TestSenderService::aThirtyTwoBitSender()
{
    // A 32-bit sender sees only the data sources of 32-bit programs; Test
    // Connection says whether the one tested is among them, and that its
    // 32-bit driver is not what Welcora tested.
    QFETCH(quint16, machine);
    QFETCH(QString, dataSource);
    QFETCH(QString, said);
    const struct
    {
        const wchar_t *name;
        REGSAM view;
    } defined[] = {{L"Software\\ODBC\\ODBC.INI\\WelcoraOnly32", KEY_WOW64_32KEY},
        {L"Software\\ODBC\\ODBC.INI\\WelcoraOnly64", KEY_WOW64_64KEY}};
    for (const auto &d : defined) {
        HKEY key = nullptr;
        QCOMPARE(RegCreateKeyExW(HKEY_LOCAL_MACHINE, d.name, 0, nullptr, 0, KEY_WRITE | d.view,
                     nullptr, &key, nullptr),
            LSTATUS(ERROR_SUCCESS));
        RegCloseKey(key);
    }
    const auto removed = qScopeGuard([&] {
        for (const auto &d : defined)
            RegDeleteKeyExW(HKEY_LOCAL_MACHINE, d.name, d.view, 0);
    });

    m_fixture->open();
    TestFiles::write(m_fixture->programFolder() + "\\kovrapost.exe", programFor(machine));
    m_fixture->showTab(1);
    m_fixture->type("Text6", dataSource);
    m_fixture->type("Text7", "radius");
    m_fixture->type("Text8", "s3cret");
    const QList<ModalBox> boxes = m_fixture->testConnection();
    QCOMPARE(boxes.size(), 1);
    const QString &text = boxes.first().text;
    const QString sender
        = "The sender, \"" + m_fixture->programFolder() + "\\kovrapost.exe\", is a 32-bit program";
    if (said.isEmpty()) {
        QVERIFY2(text.startsWith("Could not connect"), qPrintable(text));
        return;
    }
    QVERIFY2(text.startsWith(sender) && text.contains(said)
            && text.contains("cannot test the 32-bit one the sender loads"),
        qPrintable(text));
}

QTEST_MAIN(TestSenderService)
#include "tst_senderservice.moc"
