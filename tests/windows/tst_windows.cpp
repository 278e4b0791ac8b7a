// What only Windows has: the registry store as the sender reads it (the
// ANSI registry API), the read-only attribute, device names, the ANSI code
// page at the edge of the INI file, and the program's folder as Windows
// spells it. The writer under fire is tst_windowswriter's.

#include "FileIo.h"
#include "INI_Files.h"
#include "PasswordBox.h"
#include "RegistrySettingsStore.h"
#include "SystemText.h"
#include "WindowsFiles.h"
#include "support/TestFiles.h"
#include "support/TestHome.h"
#include "support/WindowTest.h"

#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <windows.h>

namespace {

// A value as a sender reads it: RegGetValueA, text in the ANSI code page.
std::optional<QByteArray> ansiValue(const QString &key, const char *name)
{
    // RegGetValueA takes the subkey in the ANSI code page, so the key is converted with the local
    // 8-bit encoding before both calls.
    const QByteArray subkey = key.toLocal8Bit();
    // With a null buffer the first call only reports the size in bytes the value needs, its
    // terminating NUL included.
    DWORD size = 0;
    if (RegGetValueA(
            HKEY_CURRENT_USER, subkey.constData(), name, RRF_RT_REG_SZ, nullptr, nullptr, &size)
        != ERROR_SUCCESS)
        return std::nullopt;
    // Sized from the first call; a value missing or of another type has already returned nullopt.
    QByteArray value(int(size), '\0');
    // The second call fills the buffer and sets size to the bytes it wrote.
    if (RegGetValueA(HKEY_CURRENT_USER, subkey.constData(), name, RRF_RT_REG_SZ, nullptr,
            value.data(), &size)
        != ERROR_SUCCESS)
        return std::nullopt;
    // Cut at the first NUL, so the terminator is not compared: "Example Net" arrives as 12 bytes
    // and leaves as 11.
    value.truncate(int(qstrnlen(value.constData(), size_t(value.size()))));
    return value;
}

} // namespace

// Each test function gets a fresh WindowFixture from init and loses it in cleanup, so nothing
// typed or opened carries from one row to the next.
class TestWindows : public TestCase
{
    Q_OBJECT

private slots:
    // QtTest calls init before each test function and each of its data rows.
    void init() { m_fixture = std::make_unique<WindowFixture>(); }
    void cleanup() { m_fixture.reset(); }

    void storeLivesWhereTheSenderReads();
    void savedValuesReadByTheSender_data();
    void savedValuesReadByTheSender();
    void registryRefusals_data();
    void registryRefusals();
    void valueThatIsNotText();
    void readOnlyAttribute();
    void devicesAreNeverOpened_data();
    void devicesAreNeverOpened();
    void codePage_data();
    void codePage();
    void programFolder();

private:
    // Valid only between init and cleanup, while the fixture exists.
    SettingsStore &store() { return m_fixture->store(); }
    std::unique_ptr<WindowFixture> m_fixture;
};

void TestWindows::storeLivesWhereTheSenderReads()
{
    // The key of the application-settings functions, one key per section.
    const QString real = SettingsStore::defaultPlace().native();
    // keyOf builds the subkey below HKEY_CURRENT_USER from the store's place, the application and
    // the section; each section is its own key.
    QCOMPARE(RegistryStore::keyOf(real, "Welcora", "ODBC"),
        QString("Software\\VB and VBA Program Settings\\Welcora\\ODBC"));
    QCOMPARE(RegistryStore::keyOf(real, "Welcora", "setting"),
        QString("Software\\VB and VBA Program Settings\\Welcora\\setting"));
    // Never written: "", and no problem.
    const ReadResult<QString> never = store().read(Store::IspName);
    QCOMPARE(never.value, QString());
    QCOMPARE(never.message, QString());
}

// Each row is one password and one ISP name that must come back from the registry unchanged: a
// leading @, the text +@, Arabic script, and blanks and quotes at the ends.
void TestWindows::savedValuesReadByTheSender_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("ispName");
    QTest::newRow("plain") << "db-secret"
                           << "Example Net";
    QTest::newRow("starting with @") << "@secret"
                                     << "@home";
    QTest::newRow("the placeholder typed in") << "+@"
                                              << "Example Net";
    QTest::newRow("Arabic") << QString::fromUtf8("\xD9\x83\xD9\x84\xD9\x85\xD8\xA9")
                            << QString::fromUtf8("\xD8\xB4\xD8\xA8\xD9\x83\xD8\xA9");
    QTest::newRow("blanks and quotes kept") << " \"pass\" "
                                            << "  Example  ";
}

void TestWindows::savedValuesReadByTheSender()
{
    // Typed into the window and saved; read back as a sender would, through
    // the ANSI API: in the code page's bytes where it holds the text.
    QFETCH(QString, password);
    QFETCH(QString, ispName);
    m_fixture->open();
    // setText fills the fields at once; Text8 holds the login password and Text9 the ISP name, as
    // the store checks below show.
    m_fixture->find<QLineEdit>("Text8")->setText(password);
    m_fixture->find<QLineEdit>("Text9")->setText(ispName);
    // With the INI path set the save must show no box at all.
    m_fixture->find<QLineEdit>("IniFilePath")->setText(m_fixture->dir() + "/Zentaro.ini");
    const ModalBox box = readModal([&] { m_fixture->click("save"); });
    QVERIFY2(!box.shown, qPrintable(box.text));
    QCOMPARE(m_fixture->store().ReadSetting(Store::LoginPassword), password);
    QCOMPARE(m_fixture->store().ReadSetting(Store::IspName), ispName);
    // Each entry is read back through the ANSI API under its own section key and value name.
    for (const auto &[entry, typed] :
        {std::pair {Store::LoginPassword, password}, std::pair {Store::IspName, ispName}}) {
        const std::optional<QByteArray> sent
            = ansiValue(RegistryStore::keyOf(
                            store().place().native(), Store::application(), entry.sectionName()),
                entry.key);
        QVERIFY(sent);
        // encode gives nullopt where the code page cannot hold the text, Arabic under 1252 for
        // one; then only the value's presence is checked, not its bytes.
        if (const std::optional<QByteArray> ansi = SystemText::encode(typed))
            QCOMPARE(*sent, *ansi);
    }
    // The template crosses with its CR LF line ends.
    const QString message
        = QString::fromUtf8("@Dear %username%,\r\n\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 %IP%\r\n");
    // Written straight to the store so that the window opened next loads this template into its
    // first tab.
    QVERIFY(m_fixture->store().WriteSetting(Store::Message, message).ok());
    m_fixture->open();
    m_fixture->showTab(0);
    // Saved whole, with a word for the operator where the code page falls short.
    const ModalBox warning = readModal([&] { m_fixture->click("savebtn"); });
    // The warning appears exactly when the message does not fit the system code page.
    QCOMPARE(warning.shown, !SystemText::encode(message).has_value());
    QCOMPARE(m_fixture->store().ReadSetting(Store::Message), message);
    const std::optional<QByteArray> sent = ansiValue(
        RegistryStore::keyOf(store().place().native(), Store::application(), "setting"), "message");
    QVERIFY(sent);
    // Only the ASCII head is compared, since the bytes after it depend on the code page.
    QVERIFY(sent->startsWith("@Dear %username%,\r\n"));
}

// Each row is a write the store must refuse, and a phrase its message must contain.
void TestWindows::registryRefusals_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a NUL in the value")
        << "setting"
        << "ISPName" << QString::fromLatin1("a\0b", 3) << "NUL character";
    QTest::newRow("a backslash in the section") << "set\\ting"
                                                << "ISPName"
                                                << "v"
                                                << "cannot be used as a registry name";
    QTest::newRow("an empty key") << "setting"
                                  << ""
                                  << "v"
                                  << "cannot be used as a registry name";
    // 600 × 1024 characters take 1,228,800 bytes as UTF-16, above 1 MB whether counted as
    // 1,000,000 or 1,048,576 bytes.
    QTest::newRow("more than 1 MB") << "setting"
                                    << "message" << QString(600 * 1024, 'm') << "larger than 1 MB";
}

void TestWindows::registryRefusals()
{
    // Said plainly, and nothing written.
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, reason);
    // This overload takes the section and key as raw text, so names no StoreEntry would hold can
    // be tried.
    const WriteResult result = store().WriteSetting(Store::application(), section, key, value);
    QVERIFY(!result.ok());
    QVERIFY2(result.message.contains(reason), qPrintable(result.message));
    WELCORA_VERIFY_SENTENCE(result.message);
    // Reading back empty shows that the refused write left nothing behind.
    QCOMPARE(store().ReadSetting(Store::application(), section, key), QString());
}

void TestWindows::valueThatIsNotText()
{
    // Another program left a number where a text belongs: read as "", and said.
    QVERIFY(store().WriteSetting(Store::LoginUser, "x").ok());
    HKEY key = nullptr;
    // utf16() is passed as LPCWSTR because QChar and wchar_t are both 16-bit units on Windows.
    QCOMPARE(RegOpenKeyExW(HKEY_CURRENT_USER,
                 reinterpret_cast<LPCWSTR>(
                     RegistryStore::keyOf(store().place().native(), Store::application(), "ODBC")
                         .utf16()),
                 0, KEY_SET_VALUE, &key),
        LONG(ERROR_SUCCESS));
    const DWORD number = 7;
    // A REG_DWORD under the same value name replaces the text the store wrote.
    RegSetValueExW(key, L"UserDBLoginUser", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&number),
        sizeof number);
    RegCloseKey(key);
    const ReadResult<QString> read = store().read(Store::LoginUser);
    QCOMPARE(read.value, QString());
    QVERIFY2(read.message.contains("not text"), qPrintable(read.message));
    WELCORA_VERIFY_SENTENCE(read.message);
}

void TestWindows::readOnlyAttribute()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Zentaro.ini");
    const QByteArray contents = "[Options]\r\nAccountingScript=old\r\n";
    TestFiles::write(path, contents);
    const std::wstring name = path.toStdWString();
    QVERIFY(SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_READONLY));
    // The value it already holds is refused as well as a new one.
    for (const QByteArray &value : {QByteArray("new"), QByteArray("old")}) {
        const WriteResult result
            = INI_Files::WriteIniValue(path, "Options", "AccountingScript", value);
        QVERIFY(!result.ok());
        QVERIFY2(result.message.contains("read-only") && result.message.contains(path),
            qPrintable(result.message));
        WELCORA_VERIFY_SENTENCE(result.message);
    }
    // The file's bytes are unchanged after both refusals.
    QCOMPARE(TestFiles::read(path), contents);
    QCOMPARE(INI_Files::ReadIniValue(path, "Options", "AccountingScript"), QByteArray("old"));
    // Reached only when every check passed, since a failed check returns from the function.
    SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_NORMAL);
}

void TestWindows::devicesAreNeverOpened_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("CON") << "CON";
    QTest::newRow("con in a folder, with an extension") << "C:\\Zentaro\\con.ini";
    QTest::newRow("NUL") << "nul";
    QTest::newRow("COM1") << "COM1";
    QTest::newRow("LPT1 with blanks") << "lpt1 .ini";
    QTest::newRow("AUX") << "Aux";
    QTest::newRow("CONIN$") << "CONIN$";
    QTest::newRow("a device path") << "\\\\.\\PhysicalDrive0";
    QTest::newRow("a pipe") << "\\\\.\\pipe\\zentaro";
    QTest::newRow("a device after \\\\?\\") << "\\\\?\\GLOBALROOT\\Device\\Null";
}

void TestWindows::devicesAreNeverOpened()
{
    // Reading returns at once with nothing; writing is refused in plain words.
    QFETCH(QString, path);
    // The message is compared whole, the path quoted as given.
    const ReadResult<QByteArray> read = INI_Files::readIniFile(path);
    QCOMPARE(read.value, QByteArray());
    QCOMPARE(read.message,
        QString("Could not read \"%1\": it is a device, not an ordinary file.").arg(path));
    QCOMPARE(INI_Files::ReadIniValue(path, "ODBC", "UserDBDatasource"), QByteArray());
    const WriteResult result = INI_Files::WriteIniValue(path, "Options", "AccountingScript", "v");
    QVERIFY(!result.ok());
    QVERIFY2(result.message.contains("device"), qPrintable(result.message));
    WELCORA_VERIFY_SENTENCE(result.message);
}

// An empty byte column means that code page cannot hold the text and encode must refuse it.
void TestWindows::codePage_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("in1252"); // empty: 1252 cannot hold it
    QTest::addColumn<QByteArray>("in1256");
    QTest::newRow("ascii") << "Example Net" << QByteArray("Example Net")
                           << QByteArray("Example Net");
    QTest::newRow("e acute, in both")
        << QString::fromUtf8("caf\xC3\xA9") << QByteArray("caf\xE9") << QByteArray("caf\xE9");
    QTest::newRow("euro sign, in both")
        << QString::fromUtf8("\xE2\x82\xAC") << QByteArray("\x80") << QByteArray("\x80");
    QTest::newRow("Arabic, in 1256 only")
        << QString::fromUtf8("\xD8\xA8") << QByteArray() << QByteArray("\xC8");
    QTest::newRow("a with ring, in 1252 only")
        << QString::fromUtf8("\xC3\xA5") << QByteArray("\xE5") << QByteArray();
    // Best fit would write "A" or "?": refused instead.
    QTest::newRow("A with macron, in neither")
        << QString::fromUtf8("\xC4\x80") << QByteArray() << QByteArray();
}

void TestWindows::codePage()
{
    // The code page is the system's (Wine takes it from LANG): the same rows
    // run under 1252 and 1256.
    QFETCH(QString, text);
    QFETCH(QByteArray, in1252);
    QFETCH(QByteArray, in1256);
    // GetACP reports the system's ANSI code page, the one encode and decode use.
    const UINT page = GetACP();
    if (page != 1252 && page != 1256)
        QSKIP("these rows are for the code pages 1252 and 1256");
    // The column for the running code page is the expected encoding.
    const QByteArray expected = page == 1252 ? in1252 : in1256;
    QCOMPARE(SystemText::name(), QString("the Windows code page %1").arg(page));
    const std::optional<QByteArray> encoded = SystemText::encode(text);
    // Refusal and success must match the row: nullopt exactly where the expected bytes are empty.
    QCOMPARE(encoded.has_value(), !expected.isEmpty());
    if (!encoded)
        return;
    QCOMPARE(*encoded, expected);
    // Decoding the bytes gives back the original text, so the conversion goes both ways.
    QCOMPARE(SystemText::decode(*encoded), std::optional<QString>(text));

    // Into Zentaro.ini and out again through Discover, byte for byte; the
    // platform's reader agrees.
    QTemporaryDir dir;
    const QString path = dir.filePath("Zentaro.ini");
    // The encoded bytes go into the file as they are; the INI writer does no conversion of its
    // own.
    QVERIFY(INI_Files::WriteIniValue(path, "ODBC", "UserDBLoginUser", *encoded).ok());
    // The platform's own INI reader finds the same bytes the writer stored.
    QCOMPARE(TestFiles::platformIniValue(path, "ODBC", "UserDBLoginUser"),
        std::optional<QByteArray>(*encoded));
    m_fixture->open();
    m_fixture->find<QLineEdit>("IniFilePath")->setText(path);
    // The Discover button loads the INI values into the fields; the boxes it shows are read and
    // set aside.
    readModals([&] { m_fixture->click("update"); });
    // Text7 is the login user field, filled from UserDBLoginUser and decoded back to the row's
    // text.
    QCOMPARE(m_fixture->find<QLineEdit>("Text7")->text(), text);
}

void TestWindows::programFolder()
{
    // As Windows spells it: backslashes, and the sender's line built on it.
    const QString folder = FileIo::programFolder().display();
    // A drive letter at index 1, longer than a bare root such as "C:\", backslashes only and no
    // trailing one, so that appending "\tst_windows.exe" gives a single separator.
    QVERIFY2(
        folder.size() > 3 && folder[1] == ':' && !folder.contains('/') && !folder.endsWith('\\'),
        qPrintable(folder));
    // The test's own executable sits in the program folder, so the path built on it names a real
    // file.
    QVERIFY(QFileInfo::exists(folder + "\\tst_windows.exe"));
}

// QTEST_MAIN creates a QApplication here, which the fixture's windows and modal boxes need.
QTEST_MAIN(TestWindows)
#include "tst_windows.moc"
