// Browse, Discover and Save Configuration: from Zentaro's INI file to the
// settings store and back into Zentaro's INI file, through the real window.

#include "FileDialog.h"
#include "PasswordBox.h"
#include "StoreEntries.h"
#include "SystemText.h"
#include "support/TestFiles.h"
#include "support/TestHome.h"
#include "support/WindowTest.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <optional>

// TestConnection drives the real main window through WindowFixture: it clicks buttons or triggers
// menu actions, captures any modal boxes they raise, then checks the INI file's exact bytes, the
// settings store and the colour the password box is drawn in.
class TestConnection : public TestCase
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void accountingLine_data();
    void accountingLine();
    void firstConfiguration_data();
    void firstConfiguration();
    void saveTwiceLeavesOneEntry();
    void anotherProgramsCommand_data();
    void anotherProgramsCommand();
    void commandChangedWhileAsked();
    void senderBesideTheProgram_data();
    void senderBesideTheProgram();
    void discoverPassword_data();
    void discoverPassword();
    void highlightStaysUntilSave();
    void saveRightAfterStartTurnsWhite();
    void discoverWithWrongPath_data();
    void discoverWithWrongPath();
    void discoverThenExitKeepsSavedValues();
    void discoverLeavesValuesThatAreNotTextEmpty();
    void browse_data();
    void browse();
    void browseWithTheRealDialog();
    void failedSaveIsShown_data();
    void failedSaveIsShown();

private:
    // Looks up a line edit by its object name in the window, such as "IniFilePath" or "Text6"; the
    // find is repeated on every call, so it also works after the window is opened again.
    QLineEdit *box(const char *name) { return m_fixture->find<QLineEdit>(name); }
    // The password field is the PasswordBox named "Text8", which discoverWithWrongPath also
    // reaches by that name through box().
    PasswordBox *password() { return m_fixture->find<PasswordBox>("Text8"); }
    // Renders the widget and samples one pixel 6 px inside its right edge at half height, so tests
    // compare the colour actually drawn: (255,255,0) while a password is asked for, (255,255,255)
    // otherwise.
    QColor painted(QWidget *w)
    {
        return w->grab().toImage().pixelColor(w->width() - 6, w->height() / 2);
    }
    // Enters text through the fixture's type(); discoverWithWrongPath instead calls
    // QLineEdit::setText directly to preload values.
    void setText(const char *name, const QString &text) { m_fixture->type(name, text); }
    // Reads a raw store entry under "Welcora" by section and key, for example ("setting",
    // "ISPName"), instead of through the Store:: entries used elsewhere.
    QString stored(const char *section, const char *key)
    {
        return m_fixture->store().ReadSetting("Welcora", section, key);
    }
    // The INI file that init() writes; several tests rewrite or rename it before they click.
    QString zentaroIni() const { return m_fixture->dir() + "/zentaro/Zentaro.ini"; }
    // The line for the window's program folder, which has the sender in it.
    QByteArray senderLine() const
    {
        // Joins the program folder, the native separator, the sender's name and its three $
        // arguments after two spaces; for a folder "/x" the bytes are "/x/kovrapost  $type $user
        // $nas", the value expected after a plain save.
        return (m_fixture->programFolder() + QDir::separator()
            + QStringLiteral("kovrapost  $type $user $nas"))
            .toUtf8();
    }

    // Created in init() and destroyed in cleanup(), so every test function and every data row gets
    // a new window, folder and store.
    std::unique_ptr<WindowFixture> m_fixture;
};

// Every line ends in CRLF and files are compared byte for byte, so each replace() in the tests
// relies on "AccountingScript=\r\n" and "UserDBLoginPasswd=+@" appearing exactly once here.
static const QByteArray Fixture = "; Zentaro accounting server\r\n"
                                  "[General]\r\n"
                                  "Port=1812\r\n"
                                  "\r\n"
                                  "[ODBC]\r\n"
                                  "UserDBDatasource=ZentaroUsers\r\n"
                                  "UserDBLoginUser=zentaro\r\n"
                                  "UserDBLoginPasswd=+@\r\n"
                                  "\r\n"
                                  "[Options]\r\n"
                                  "Logging=1\r\n"
                                  "AccountingScript=\r\n"
                                  "\r\n"
                                  "[Log]\r\n"
                                  "Level=3\r\n";

// Runs before each test and each data row: the INI is in place before the window opens, so every
// test starts from the same bytes.
void TestConnection::init()
{
    m_fixture = std::make_unique<WindowFixture>();
    // The INI lives in a zentaro subfolder, which browse() later expects to be the fixture
    // folder's only entry.
    QDir(m_fixture->dir()).mkdir("zentaro");
    TestFiles::write(zentaroIni(), Fixture);
    m_fixture->open();
}

// Runs after each test; a box still open is reported here, before the fixture and its window are
// destroyed.
void TestConnection::cleanup()
{
    QVERIFY2(!QApplication::activeModalWidget(), "a modal box was left open");
    m_fixture.reset();
}

// Each row pairs a program folder, in the bytes the file system uses, with the AccountingScript
// value expected in the INI, or with an empty line and a fragment that the refusal box must
// contain.
void TestConnection::accountingLine_data()
{
    QTest::addColumn<QByteArray>("folder"); // as the file system spells it
    QTest::addColumn<QByteArray>("line"); // what Zentaro.ini gets, or nothing
    QTest::addColumn<QString>("refusal"); // why not
#ifdef Q_OS_WIN
    QTest::newRow("plain folder") << QByteArray("C:\\Welcora")
                                  << QByteArray("C:\\Welcora\\kovrapost  $type $user $nas")
                                  << QString();
    QTest::newRow("drive root") << QByteArray("C:\\")
                                << QByteArray("C:\\kovrapost  $type $user $nas") << QString();
    QTest::newRow("trailing separator")
        << QByteArray("D:\\Zentaro\\") << QByteArray("D:\\Zentaro\\kovrapost  $type $user $nas")
        << QString();
    // A folder with a space gets the program path, not the arguments, in double quotes.
    QTest::newRow("space is quoted (not C:\\Program.exe)")
        << QByteArray("C:\\Program Files\\Welcora")
        << QByteArray("\"C:\\Program Files\\Welcora\\kovrapost\"  $type $user $nas") << QString();
    QTest::newRow("a share") << QByteArray("\\\\server\\tools")
                             << QByteArray("\\\\server\\tools\\kovrapost  $type $user $nas")
                             << QString();
    // Written in the ANSI code page where it holds the letters, else refused.
    QTest::newRow("a letter of the code page")
        << QByteArray("C:\\Welcor\xC3\xA4")
        << QByteArray("C:\\Welcor\xC3\xA4\\kovrapost  $type $user $nas") << QString();
    QTest::newRow("an Arabic letter")
        << QByteArray("C:\\\xD8\xA8") << QByteArray("C:\\\xD8\xA8\\kovrapost  $type $user $nas")
        << QString();
#else
    QTest::newRow("plain folder") << QByteArray("/opt/welcora")
                                  << QByteArray("/opt/welcora/kovrapost  $type $user $nas")
                                  << QString();
    // The root folder gives "/kovrapost…" with no doubled separator, as "C:\\" does on Windows.
    QTest::newRow("root folder") << QByteArray("/") << QByteArray("/kovrapost  $type $user $nas")
                                 << QString();
    QTest::newRow("trailing separator")
        << QByteArray("/opt/welcora/") << QByteArray("/opt/welcora/kovrapost  $type $user $nas")
        << QString();
    QTest::newRow("space is quoted")
        << QByteArray("/opt/my tools")
        << QByteArray("\"/opt/my tools/kovrapost\"  $type $user $nas") << QString();
    QTest::newRow("tab is quoted")
        << QByteArray("/opt/my\ttools")
        << QByteArray("\"/opt/my\ttools/kovrapost\"  $type $user $nas") << QString();
    QTest::newRow("non-ascii folder, its bytes exactly")
        << QByteArray("/opt/\xD8\xA8") << QByteArray("/opt/\xD8\xA8/kovrapost  $type $user $nas")
        << QString();
#endif
    // These rows run on every platform and expect a refusal, with an empty line and an INI file
    // that is left unchanged.
    QTest::newRow("a double quote")
        << QByteArray("/opt/we\"lcora") << QByteArray() << "double quote";
    QTest::newRow("a dollar sign")
        << QByteArray("/opt/$user/welcora") << QByteArray() << "\"$\", which Zentaro would replace";
    QTest::newRow("a line break") << QByteArray("/opt/we\rlcora") << QByteArray() << "line break";
#ifndef Q_OS_WIN // Windows names are UTF-16: every one is valid
    // Only where file names are bytes can a folder name fail to decode.
    QTest::newRow("a byte that is not UTF-8") << QByteArray("/opt/welcora\xFF") << QByteArray()
                                              << "not valid in the file system's encoding";
#endif
}

// Sets the program folder, saves, then checks both the boxes shown and the whole INI file against
// the line the row expects.
void TestConnection::accountingLine()
{
    QFETCH(QByteArray, folder);
    QFETCH(QByteArray, line);
    QFETCH(QString, refusal);
    // FilePath::fromNative takes the row's raw bytes, so the folder reaches the window exactly as
    // the file system would spell it.
    m_fixture->window().setProgramFolder(FilePath::fromNative(folder));
    setText("IniFilePath", zentaroIni());
    const QList<ModalBox> boxes = readModals([&] { m_fixture->click("save"); });
    const ModalBox shown = boxes.value(0);
    QByteArray expected = Fixture;
    // The sender's file, as the line names it (before the code page).
    QByteArray program = line.chopped(qMin(line.size(), QByteArray("  $type $user $nas").size()));
    if (program.startsWith('"'))
        program = program.mid(1).chopped(1);
    const QString sender
        = QString::fromUtf8(program) + FileIo::programFileName(QString()); // ".exe" on Windows
    // The line goes into the file in the system's 8-bit text: what that
    // cannot hold is refused, never written as '?'.
    if (refusal.isEmpty() && !line.isEmpty()) {
        // The expected bytes are the line re-encoded in the system's 8-bit text; when encoding
        // fails, the row is expected to be refused as "cannot hold".
        if (const std::optional<QByteArray> encoded = SystemText::encode(QString::fromUtf8(line)))
            line = *encoded;
        else
            refusal = "cannot hold";
    }
    if (refusal.isEmpty()) {
        // These folders are made up: where the sender is not there, the box
        // names the file Zentaro will run.
        if (QFileInfo::exists(sender)) {
            // A sender that really exists leaves no box at all.
            QVERIFY2(boxes.isEmpty(), qPrintable(shown.text));
        } else {
            QCOMPARE(boxes.size(), 1);
            QCOMPARE(shown.icon, QMessageBox::Warning);
            QVERIFY2(shown.text.contains("will run \"" + sender + "\" for every accounting event"),
                qPrintable(shown.text));
        }
        // Only the AccountingScript value changes; every other byte of the INI, line endings
        // included, must stay as it was.
        expected.replace("AccountingScript=\r\n", "AccountingScript=" + line + "\r\n");
    } else {
        // When refused, expected is still Fixture, so the file comparison below also proves
        // nothing was written.
        QVERIFY2(
            shown.text.startsWith("Zentaro.ini was not changed") && shown.text.contains(refusal),
            qPrintable(shown.text));
    }
    const QByteArray actual = TestFiles::read(zentaroIni());
    QVERIFY2(actual == expected, qPrintable(TestFiles::firstDifference(actual, expected)));
}

// Three rows: the Save button, the Save Configuration menu item, and the sample INI from the
// source tree instead of Fixture.
void TestConnection::firstConfiguration_data()
{
    QTest::addColumn<bool>("useMenu");
    QTest::addColumn<QString>("sample"); // a Zentaro.ini to start from instead of the fixture
    QTest::newRow("Save button") << false << QString();
    QTest::newRow("Save Configuration menu item") << true << QString();
    QTest::newRow("the README's sample Zentaro.ini")
        << false << QString(WELCORA_SOURCE_DIR "/docs/sample/Zentaro.ini");
}

// Discover fills Text6 and Text7 from the INI, prompts for the placeholder password and focuses
// the password box; Save then stores every field and writes the sender line.
void TestConnection::firstConfiguration()
{
    QFETCH(bool, useMenu);
    QFETCH(QString, sample);
    // before holds the starting bytes whichever row runs, so the expected file is derived from the
    // same bytes that were written.
    QByteArray before = Fixture;
    if (!sample.isEmpty()) {
        before = TestFiles::read(sample);
        TestFiles::write(zentaroIni(), before);
    }
    setText("IniFilePath", zentaroIni());
    const ModalBox prompt = readModal([&] { m_fixture->click("update"); });
    QVERIFY(prompt.shown);
    QCOMPARE(box("Text6")->text(), QString("ZentaroUsers"));
    QCOMPARE(box("Text7")->text(), QString("zentaro"));
    QCOMPARE(m_fixture->window().focusWidget(), password());
    QTest::keyClicks(password(), "db-secret");
    setText("Text9", "Example Net");

    // run() clicks the button or triggers the "savconfig" action, as the row's useMenu says.
    const ModalBox saved = readModal([&] { m_fixture->run("save", "savconfig", useMenu); });
    QVERIFY2(!saved.shown, qPrintable(saved.text)); // no confirmation
    const SettingsStore &store = m_fixture->store();
    QCOMPARE(store.ReadSetting(Store::IniFilePath), zentaroIni());
    QCOMPARE(store.ReadSetting(Store::DataSource), QString("ZentaroUsers"));
    QCOMPARE(store.ReadSetting(Store::LoginUser), QString("zentaro"));
    QCOMPARE(store.ReadSetting(Store::LoginPassword), QString("db-secret"));
    QCOMPARE(store.ReadSetting(Store::IspName), QString("Example Net"));
    QCOMPARE(store.ReadSetting(Store::Message), QString()); // Save Configuration leaves it
    const QByteArray line = "AccountingScript=" + senderLine() + "\r\n";
    QByteArray expected = before;
    // With Fixture, the empty value is filled in place; with the sample, the line is appended to
    // the end of the file.
    if (sample.isEmpty())
        expected.replace("AccountingScript=\r\n", line);
    else
        expected += line; // after the last line of [Options], the file's last section
    QCOMPARE(TestFiles::read(zentaroIni()), expected);
    // A successful save turns the password box white again after Discover's request.
    QCOMPARE(painted(password()), QColor(255, 255, 255));
}

// The first save uses the button and the second the menu action; the second must leave the file
// byte-identical and keep a single AccountingScript key.
void TestConnection::saveTwiceLeavesOneEntry()
{
    setText("IniFilePath", zentaroIni());
    m_fixture->click("save");
    const QByteArray once = TestFiles::read(zentaroIni());
    m_fixture->trigger("savconfig");
    QCOMPARE(TestFiles::read(zentaroIni()), once);
    QCOMPARE(once.count("AccountingScript="), 1);
}

// "-" and "@" are markers resolved in the test. The sender under any folder, quoted or with the
// other separator counts as the sender's own and is replaced silently; other programs, other
// arguments or a name that merely ends like the sender's must be asked about.
void TestConnection::anotherProgramsCommand_data()
{
    QTest::addColumn<QByteArray>("runsNow"); // the line in Zentaro.ini before; "-": no line
    QTest::addColumn<bool>("asked");
    QTest::newRow("no line") << QByteArray("-") << false;
    QTest::newRow("an empty value") << QByteArray("") << false;
    QTest::newRow("the sender's line in this folder") << QByteArray("@") << false;
    QTest::newRow("the sender in another folder")
        << QByteArray("/opt/old-welcora/kovrapost  $type $user $nas") << false;
    QTest::newRow("the sender in a quoted folder")
        << QByteArray("\"C:\\Program Files\\Welcora\\kovrapost\"  $type $user $nas") << false;
    QTest::newRow("the sender with the other separator") << QByteArray(QDir::separator() == '/'
            ? "C:\\Welcora\\kovrapost  $type $user $nas"
            : "/usr/bin/kovrapost  $type $user $nas") << false;
    QTest::newRow("another program's command") << QByteArray("C:\\old\\script.exe") << true;
    QTest::newRow("the sender with other arguments")
        << QByteArray("/opt/welcora/kovrapost --once $user") << true;
    QTest::newRow("a program whose name ends like the sender's")
        << QByteArray("/opt/hooks/notkovrapost  $type $user $nas") << true;
    // \xFF cannot be decoded only where the system text is UTF-8, so this row exists only there.
    if (SystemText::name() == QLatin1String("UTF-8"))
        QTest::newRow("a command that is not text") << QByteArray("/opt/hook\xFF.sh") << true;
}

void TestConnection::anotherProgramsCommand()
{
    // Zentaro runs one command: another program's is replaced only when the
    // operator says so, and before then nothing at all is stored.
    QFETCH(QByteArray, runsNow);
    QFETCH(bool, asked);
    // "@" stands for the exact line a save would write now.
    if (runsNow == "@")
        runsNow = senderLine();
    QByteArray before = Fixture;
    // "-" removes the key line altogether, so the save must add it again.
    if (runsNow == "-")
        before.replace("AccountingScript=\r\n", "");
    else
        before.replace("AccountingScript=\r\n", "AccountingScript=" + runsNow + "\r\n");
    TestFiles::write(zentaroIni(), before);
    setText("IniFilePath", zentaroIni());
    // The Fixture password is the placeholder, so Discover raises its prompt; the box is captured
    // and dropped.
    readModal([&] { m_fixture->click("update"); }); // asks for the password
    QTest::keyClicks(password(), "db-secret");
    setText("Text9", "Example Net");
    // Reads the four entries in a fixed order, so the list comparisons below also check which
    // value went where.
    const auto storedValues = [this] {
        QStringList values;
        for (const StoreEntry &entry :
            {Store::DataSource, Store::LoginUser, Store::LoginPassword, Store::IspName})
            values << m_fixture->store().ReadSetting(entry);
        return values;
    };

    // Only when a question is expected does a first save answer it with Escape and confirm that
    // nothing at all changed.
    if (asked) {
        // Escape, as Return, keeps what Zentaro runs.
        const ModalBox question = readModal([&] { m_fixture->click("save"); },
            [](QMessageBox &box) {
                QCOMPARE(static_cast<QAbstractButton *>(box.defaultButton()),
                    box.button(QMessageBox::Cancel));
                QTest::keyClick(&box, Qt::Key_Escape);
            });
        QVERIFY(question.shown);
        QCOMPARE(question.title, QString("Welcora"));
        QCOMPARE(question.icon, QMessageBox::Question);
        // Sorted, so the order the platform gives the buttons does not matter.
        QStringList captions = question.captions;
        captions.sort();
        QCOMPARE(captions, QStringList({"Cancel", "Replace"}));
        // When the command cannot be decoded, the box is expected to show it as Latin-1 with each
        // \xFF byte spelled "\\xff", so "/opt/hook\xFF.sh" appears as "/opt/hook\xff.sh".
        QString shownNow = SystemText::decode(runsNow).value_or(QString());
        if (shownNow.isEmpty())
            shownNow = QString::fromLatin1(runsNow).replace(QChar(0xFF), "\\xff");
        for (const QString &told :
            {"Zentaro now runs this command for every accounting event:\n" + shownNow + "\n",
                "would replace it with the sender's:\n" + QString::fromUtf8(senderLine()) + "\n",
                QString("Zentaro runs only one such command")})
            QVERIFY2(question.text.contains(told), qPrintable(question.text));
        QCOMPARE(TestFiles::read(zentaroIni()), before);
        // Cancel leaves the store empty as well, not just the INI.
        QCOMPARE(storedValues(), QStringList({"", "", "", ""}));
        // The password request is still drawn and described after the cancelled save.
        QCOMPARE(painted(password()), QColor(255, 255, 0));
        QVERIFY(!QAccessible::queryAccessibleInterface(password())
                     ->text(QAccessible::Description)
                     .isEmpty());
    }

    // The second save clicks the button whose text is "&Replace" in any box shown; when no
    // question is expected, no box appears and the handler never runs.
    const QList<ModalBox> boxes = readModals([&] { m_fixture->click("save"); },
        [](QMessageBox &box) {
            for (QAbstractButton *button : box.buttons()) {
                if (button->text() == "&Replace")
                    QTest::mouseClick(button, Qt::LeftButton);
            }
        });
    QCOMPARE(boxes.size(), asked ? 1 : 0);
    QByteArray expected = Fixture;
    // Every row ends with Fixture's exact bytes. For "-", this means the re-added key lands where
    // Fixture has it, after Logging=1 at the end of [Options].
    expected.replace("AccountingScript=\r\n", "AccountingScript=" + senderLine() + "\r\n");
    QCOMPARE(TestFiles::read(zentaroIni()), expected);
    QCOMPARE(storedValues(), QStringList({"ZentaroUsers", "zentaro", "db-secret", "Example Net"}));
    QCOMPARE(painted(password()), QColor(255, 255, 255));
}

// The handler acts only on the Question box; it writes hook2 into the file and then clicks
// Replace, so the save finds a value other than the one it asked about.
void TestConnection::commandChangedWhileAsked()
{
    // What the operator agreed to replace is what is replaced: a command that
    // another program writes while the question is open is kept.
    QByteArray before = Fixture;
    before.replace("AccountingScript=\r\n", "AccountingScript=/opt/billing/hook $user\r\n");
    TestFiles::write(zentaroIni(), before);
    QByteArray meanwhile = Fixture;
    meanwhile.replace("AccountingScript=\r\n", "AccountingScript=/opt/billing/hook2 $user\r\n");
    setText("IniFilePath", zentaroIni());
    setText("Text9", "Example Net");
    const QList<ModalBox> boxes = readModals([&] { m_fixture->click("save"); },
        [&](QMessageBox &box) {
            if (box.icon() != QMessageBox::Question)
                return;
            TestFiles::write(zentaroIni(), meanwhile);
            for (QAbstractButton *button : box.buttons()) {
                if (button->text() == "&Replace")
                    QTest::mouseClick(button, Qt::LeftButton);
            }
        });
    // The two boxes are the question and then the critical error.
    QCOMPARE(boxes.size(), 2);
    QCOMPARE(boxes[1].icon, QMessageBox::Critical);
    // The path may be shown with native or forward separators; either one is accepted.
    QVERIFY2(boxes[1].text.startsWith("Zentaro.ini was not changed. Could not write \""
                 + QDir::toNativeSeparators(zentaroIni()))
            || boxes[1].text.startsWith(
                "Zentaro.ini was not changed. Could not write \"" + zentaroIni()),
        qPrintable(boxes[1].text));
    QVERIFY2(boxes[1].text.contains("AccountingScript in [Options] was changed by another program "
                                    "meanwhile, so it was left as it is."),
        qPrintable(boxes[1].text));
    QCOMPARE(TestFiles::read(zentaroIni()), meanwhile);
    QCOMPARE(stored("setting", "ISPName"), QString("Example Net")); // stored, as the box says
}

// The sender column says what to put at the sender's path: an executable "program", "nothing", a
// "folder" or a "plain file"; warning is the clause the box must contain.
void TestConnection::senderBesideTheProgram_data()
{
    QTest::addColumn<QString>("sender"); // what the program folder holds under its name
    QTest::addColumn<QString>("warning"); // empty: none
    QTest::newRow("there") << "program" << QString();
    QTest::newRow("missing") << "nothing"
                             << "there is no such file";
    QTest::newRow("a folder of that name") << "folder"
                                           << "that is not a file";
#ifndef Q_OS_WIN // Windows runs a .exe whatever its permissions
    QTest::newRow("not marked executable") << "plain file"
                                           << "that file may not be run as a program";
#endif
}

// Whatever the program folder holds under the sender's name, the save still happens; only a
// missing or unusable sender adds one Warning box naming the full path.
void TestConnection::senderBesideTheProgram()
{
    QFETCH(QString, sender);
    QFETCH(QString, warning);
    const QString path
        = m_fixture->programFolder() + QDir::separator() + FileIo::programFileName("kovrapost");
    // The fixture's program folder already holds the sender, since the removal must succeed; each
    // row then recreates it in its own form.
    QVERIFY(QFile::remove(path));
    if (sender == "program" || sender == "plain file") {
        TestFiles::write(path, "#!/bin/sh\n");
        // Owner read and write only; ExeOwner is added only for "program", so "plain file" is a
        // file that may not be run.
        QFile::Permissions mode = QFile::ReadOwner | QFile::WriteOwner;
        if (sender == "program")
            mode |= QFile::ExeOwner;
        QVERIFY(QFile::setPermissions(path, mode));
    } else if (sender == "folder") {
        QVERIFY(QDir().mkpath(path));
    }
    setText("IniFilePath", zentaroIni());
    setText("Text9", "Example Net");

    const QList<ModalBox> boxes = readModals([&] { m_fixture->click("save"); });
    // Saved all the same.
    QCOMPARE(stored("setting", "ISPName"), QString("Example Net"));
    QVERIFY(TestFiles::read(zentaroIni()).contains("AccountingScript=" + senderLine() + "\r\n"));
    if (warning.isEmpty()) {
        QVERIFY2(boxes.isEmpty(), qPrintable(boxes.value(0).text));
        return;
    }
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first().title, QString("Welcora"));
    QCOMPARE(boxes.first().icon, QMessageBox::Warning);
    // The whole text is compared: %1 is the sender's full path, %2 the row's clause and %3 the
    // bare program file name.
    QCOMPARE(boxes.first().text,
        QString("The configuration was saved, but Zentaro will not find the sender: it will run "
                "\"%1\" for every accounting event, and %2.\nPut the sender, %3, there, in the "
                "folder that holds Welcora.")
            .arg(path, warning, FileIo::programFileName("kovrapost")));
}

// Only "+@" alone, or in double quotes, prompts and leaves the box empty; anything else, even "+@"
// with more after it, is shown as it stands, and an empty value shows nothing without a prompt.
void TestConnection::discoverPassword_data()
{
    QTest::addColumn<QByteArray>("inFile");
    QTest::addColumn<bool>("prompted");
    QTest::addColumn<QString>("shown");
    QTest::newRow("placeholder") << QByteArray("+@") << true << QString();
    QTest::newRow("placeholder in quotes") << QByteArray("\"+@\"") << true << QString();
    QTest::newRow("placeholder and more") << QByteArray("+@x") << false << QString("+@x");
    QTest::newRow("other case") << QByteArray("+@ ;") << false << QString("+@ ;");
    QTest::newRow("a password") << QByteArray("s3cret") << false << QString("s3cret");
    QTest::newRow("no password") << QByteArray("") << false << QString();
}

void TestConnection::discoverPassword()
{
    QFETCH(QByteArray, inFile);
    QFETCH(bool, prompted);
    QFETCH(QString, shown);
    QByteArray contents = Fixture;
    contents.replace("UserDBLoginPasswd=+@", "UserDBLoginPasswd=" + inFile);
    TestFiles::write(zentaroIni(), contents);
    // Sampled before Discover, so rows without a prompt can show the colour is unchanged, whatever
    // it was.
    const QColor before = painted(password());
    setText("IniFilePath", zentaroIni());

    const ModalBox box = readModal([&] { m_fixture->click("update"); });
    QCOMPARE(box.shown, prompted);
    QCOMPARE(password()->text(), shown);
    if (prompted) {
        QCOMPARE(box.title, QString("Welcora"));
        QCOMPARE(box.text, QString("Enter Login Password !"));
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.buttons, QList<QMessageBox::StandardButton> {QMessageBox::Ok});
        QCOMPARE(painted(password()), QColor(255, 255, 0));
        QCOMPARE(m_fixture->window().focusWidget(), password());
    } else {
        QCOMPARE(painted(password()), before);
    }
    // Discover stores the path, never the values it found.
    QCOMPARE(stored("setting", "IniFilePath"), zentaroIni());
    for (const StoreEntry &entry : {Store::DataSource, Store::LoginUser, Store::LoginPassword})
        QCOMPARE(m_fixture->store().ReadSetting(entry), QString());
    // Discover only reads the INI and leaves its bytes as they were.
    QCOMPARE(TestFiles::read(zentaroIni()), contents);
}

// Typing a password or editing Text9 keeps the request in both colour and words; only Save clears
// them, and it stores what was typed.
void TestConnection::highlightStaysUntilSave()
{
    // The request is told in colour and, to a screen reader, in words.
    const auto request = [this] {
        return QAccessible::queryAccessibleInterface(password())->text(QAccessible::Description);
    };
    // Before Discover, no request is described.
    QCOMPARE(request(), QString());
    setText("IniFilePath", zentaroIni());
    readModal([&] { m_fixture->click("update"); });
    QTest::keyClicks(password(), "typed");
    QCOMPARE(painted(password()), QColor(255, 255, 0));
    QVERIFY2(request().contains("Zentaro.ini does not show the password: type it here"),
        qPrintable(request()));
    setText("Text9", "Example Net");
    QCOMPARE(painted(password()), QColor(255, 255, 0));
    QVERIFY(!request().isEmpty());
    m_fixture->click("save");
    QCOMPARE(painted(password()), QColor(255, 255, 255));
    QCOMPARE(request(), QString());
    QCOMPARE(stored("ODBC", "UserDBLoginPasswd"), QString("typed"));
}

// Save without any Discover still ends with a white password box.
void TestConnection::saveRightAfterStartTurnsWhite()
{
    setText("IniFilePath", zentaroIni());
    m_fixture->click("save");
    QCOMPARE(painted(password()), QColor(255, 255, 255));
}

// "folder" and "unreadable" are markers that the test turns into real paths.
void TestConnection::discoverWithWrongPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("reason");
    QTest::newRow("empty") << QString() << "The \"Zentaro.ini Path:\" box is empty";
    QTest::newRow("missing file") << "/nonexistent/Zentaro.ini"
                                  << "there is no such file";
    QTest::newRow("a folder") << "folder"
                              << "it is a folder, not a file";
#ifdef Q_OS_WIN
    QTest::newRow("a device") << "CON"
                              << "it is a device, not an ordinary file";
#else
    QTest::newRow("a device") << "/dev/zero"
                              << "it is not an ordinary file";
#endif
    QTest::newRow("unreadable (a normal user)") << "unreadable"
                                                << "permission denied";
}

void TestConnection::discoverWithWrongPath()
{
    // The path is stored and the boxes emptied, as ever, and the operator is
    // told that nothing was read, so an empty box never passes for a value.
    QFETCH(QString, path);
    QFETCH(QString, reason);
    // The fixture's own folder exists and is a folder.
    if (path == "folder")
        path = m_fixture->dir();
    if (path == "unreadable") {
#ifdef Q_OS_WIN
        QSKIP("permission bits are POSIX; a Windows file is made unreadable by its ACL");
#endif
        if (TestFiles::isRoot())
            QSKIP("root can read any file");
        path = zentaroIni();
        // Write-only for the owner: the file exists but cannot be read.
        QFile::setPermissions(path, QFileDevice::WriteOwner);
    }
    // "old" is set directly in the boxes so the test can show that Discover empties them even
    // though it read nothing.
    for (const char *name : {"Text6", "Text7", "Text8"})
        box(name)->setText("old");
    setText("IniFilePath", path);
    const ModalBox shown = readModal([&] { m_fixture->click("update"); });
    QVERIFY(shown.shown);
    QCOMPARE(shown.title, QString("Welcora"));
    QCOMPARE(shown.icon, QMessageBox::Warning);
    QVERIFY2(shown.text.contains(reason), qPrintable(shown.text));
    // An empty path is not quoted in the box.
    if (!path.isEmpty())
        QVERIFY2(shown.text.contains("\"" + path + "\""), qPrintable(shown.text));
    QVERIFY2(shown.text.contains("emptied"), qPrintable(shown.text));
    for (const char *name : {"Text6", "Text7", "Text8"})
        QCOMPARE(box(name)->text(), QString());
    // The path is stored even though nothing could be read, the empty one included.
    QCOMPARE(m_fixture->store().ReadSetting(Store::IniFilePath), path);
}

// A value that is not UTF-8 is reported in a box naming the key, the file and the field; the
// password box is emptied rather than keeping "saved before", while other keys are read as usual.
void TestConnection::discoverLeavesValuesThatAreNotTextEmpty()
{
    if (SystemText::name() != QLatin1String("UTF-8"))
        QSKIP("in a single-byte code page every byte is a letter");
    // A password in a Windows code page must not reach the box, and from
    // there the store, as replacement characters.
    QByteArray ini = Fixture;
    ini.replace("UserDBLoginPasswd=+@", "UserDBLoginPasswd=p\xE4ss\xF6rd");
    TestFiles::write(zentaroIni(), ini);
    password()->setText("saved before");
    setText("IniFilePath", zentaroIni());
    const ModalBox shown = readModal([&] { m_fixture->click("update"); });
    QVERIFY2(shown.text.contains("UserDBLoginPasswd") && shown.text.contains(zentaroIni())
            && shown.text.contains("not UTF-8 text")
            && shown.text.contains("\"User DB Login PWD:\" box"),
        qPrintable(shown.text));
    QCOMPARE(password()->text(), QString());
    QCOMPARE(box("Text6")->text(), QString("ZentaroUsers")); // the others are read as ever
    QVERIFY(!password()->text().contains(QChar::ReplacementCharacter));
}

// Values put straight into the store survive a Discover followed by Exit ("ext"), because Discover
// stores only the path.
void TestConnection::discoverThenExitKeepsSavedValues()
{
    SettingsStore &store = m_fixture->store();
    QVERIFY(store.WriteSetting(Store::DataSource, "SavedSource").ok());
    QVERIFY(store.WriteSetting(Store::LoginUser, "saved-user").ok());
    QVERIFY(store.WriteSetting(Store::LoginPassword, "saved-pass").ok());
    setText("IniFilePath", zentaroIni());
    readModal([&] { m_fixture->click("update"); });
    m_fixture->trigger("ext");

    // Opening the window again on the same fixture shows the discovered path and the earlier
    // stored values, not the values Discover found in the INI.
    m_fixture->open();
    QCOMPARE(box("IniFilePath")->text(), zentaroIni());
    QCOMPARE(box("Text6")->text(), QString("SavedSource"));
    QCOMPARE(box("Text7")->text(), QString("saved-user"));
    QCOMPARE(box("Text8")->text(), QString("saved-pass"));
}

// One row takes the chooser's file and one cancels it.
void TestConnection::browse_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::newRow("a file chosen") << false;
    QTest::newRow("cancelled") << true;
}

// The chooser on the FileDialog named "CD1" is replaced by a lambda that records the title, start
// file and filter it is given and returns a fixed path or std::nullopt.
void TestConnection::browse()
{
    QFETCH(bool, cancel);
    setText("IniFilePath", "/earlier/Zentaro.ini");
    QString askedTitle, askedFile, askedFilter;
    m_fixture->find<FileDialog>("CD1")->setChooser(
        [&](const QString &title, const QString &file,
            const QString &filter) -> std::optional<QString> {
            askedTitle = title;
            askedFile = file;
            askedFilter = filter;
            if (cancel)
                return std::nullopt;
            // The lower-case name differs from what is in the box, so the change can be seen.
            return QString("/srv/zentaro/zentaro.ini");
        });
    const ModalBox shown = readModal([&] { m_fixture->click("Brows"); });
    // Neither choosing nor cancelling shows a box.
    QVERIFY(!shown.shown);
    QCOMPARE(askedTitle, QString("Find Zentaro Directory"));
    QCOMPARE(askedFile, QString("/earlier/Zentaro.ini"));
    QVERIFY(askedFilter.contains("Zentaro.ini"));
    QCOMPARE(box("IniFilePath")->text(),
        cancel ? QString("/earlier/Zentaro.ini") : QString("/srv/zentaro/zentaro.ini"));

    // Browse stores nothing: the next start does not know the path.
    m_fixture->trigger("ext");
    // After exit, the fixture's folder still holds only the zentaro subfolder, so nothing was
    // written there.
    QCOMPARE(TestFiles::entries(m_fixture->dir()), QStringList {"zentaro"});
    m_fixture->open();
    QCOMPARE(box("IniFilePath")->text(), QString());
}

// The real QFileDialog is driven by a 50 ms timer, since the click blocks until the dialog closes;
// the test checks the dialog's title, its filter and how the lower-case file is spelled back in
// the box.
void TestConnection::browseWithTheRealDialog()
{
    const QString lowerCase = m_fixture->dir() + "/zentaro/zentaro.ini";
    // The file is renamed to lower case while the box keeps the mixed-case path, to see which
    // spelling the dialog returns.
    QVERIFY(QFile::rename(zentaroIni(), lowerCase));
    setText("IniFilePath", zentaroIni());
    QString title;
    QStringList filters;
    // Starts true, so a dialog that was never seen fails the check below.
    bool caseSensitive = true;
    QTimer poll;
    poll.setInterval(50);
    // On a busy machine the dialog may not have seen the renamed file yet and
    // say it cannot find it: that box is closed and the choice made again.
    QStringList boxes;
    connect(&poll, &QTimer::timeout, [&] {
        // A message box is recorded and rejected, and that tick ends; a later tick finds the
        // dialog again and repeats the choice.
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            boxes << box->text();
            box->reject();
            return;
        }
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        title = dialog->windowTitle();
        filters = dialog->nameFilters();
        caseSensitive = dialog->filter().testFlag(QDir::CaseSensitive);
        dialog->selectFile(lowerCase);
        // Queued, so that this poll is free to answer a box the dialog shows.
        QMetaObject::invokeMethod(dialog, &QDialog::accept, Qt::QueuedConnection);
    });
    poll.start();
    m_fixture->click("Brows");
    poll.stop();
    // Fewer than 40 rejected boxes, each one costing at least one 50 ms tick.
    QVERIFY2(boxes.size() < 40, qPrintable(boxes.join('\n')));
    QCOMPARE(title, QString("Find Zentaro Directory"));
    QCOMPARE(filters, QStringList {"Zentaro.ini (Zentaro.ini)"});
    // Without QDir::CaseSensitive, the filter "Zentaro.ini" also matches zentaro.ini.
    QVERIFY(!caseSensitive);
    // The path as the platform spells it; Windows names are not case-sensitive.
#ifdef Q_OS_WIN
    QCOMPARE(box("IniFilePath")->text().toLower(), QDir::toNativeSeparators(lowerCase).toLower());
#else
    QCOMPARE(box("IniFilePath")->text(), lowerCase);
#endif
}

// What stands in Save Configuration's way; each is set up in one switch.
enum class Obstacle {
    EmptyPath,
    MissingFolder,
    PathIsFolder,
    ReadOnlyFile,
    // Needs a tiny tmpfs that only root can mount on Linux; otherwise the row is skipped.
    FullDisk,
    LineBreakInProgramFolder,
    // A plain file named ODBC is put in the store folder's way; the row is skipped on Windows.
    StoreBlocked
};

// reason is a fragment the box must contain and saved is the text it must end with; "@" in saved
// is replaced by the sender line in the test.
void TestConnection::failedSaveIsShown_data()
{
    QTest::addColumn<Obstacle>("obstacle");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("saved"); // what the box says was saved all the same
    const QString allSaved
        = "User DB Data Source, User DB Login User, User DB Login PWD and ISP Name were saved.";
    QTest::newRow("no path") << Obstacle::EmptyPath
                             << "Zentaro.ini was not changed: the \"Zentaro.ini Path:\" box is "
                                "empty."
                             << allSaved;
    QTest::newRow("missing folder") << Obstacle::MissingFolder << "does not exist" << allSaved;
    QTest::newRow("path is a folder") << Obstacle::PathIsFolder << "folder" << allSaved;
    QTest::newRow("read-only file") << Obstacle::ReadOnlyFile << "read-only" << allSaved;
    QTest::newRow("full disk (root: a tiny tmpfs)")
        << Obstacle::FullDisk << "the disk is full" << allSaved;
    QTest::newRow("line break in program folder")
        << Obstacle::LineBreakInProgramFolder << "line break" << allSaved;
    // Here the INI save succeeds, so the tail reports the command Zentaro now runs.
    QTest::newRow("store cannot be written")
        << Obstacle::StoreBlocked << "User DB Login PWD was not saved. Could not use the folder"
        << "ISP Name was saved.\nZentaro.ini was changed: Zentaro now runs \"@\".";
}

// Each obstacle is set up, then one save must show a Critical box naming what failed, keep the
// store values it could write and still turn the password box white.
void TestConnection::failedSaveIsShown()
{
    QFETCH(Obstacle, obstacle);
    QFETCH(QString, reason);
    QFETCH(QString, saved);
    QString path = zentaroIni();
    // Used only for FullDisk and held until the test function returns.
    std::optional<TestFiles::ScopedMount> disk;
    QByteArray before = Fixture;
    switch (obstacle) {
    case Obstacle::EmptyPath:
        path.clear();
        break;
    case Obstacle::MissingFolder:
        path = m_fixture->dir() + "/gone/Zentaro.ini";
        break;
    case Obstacle::PathIsFolder:
        path = m_fixture->dir() + "/zentaro";
        break;
    case Obstacle::ReadOnlyFile:
        QFile::setPermissions(zentaroIni(), QFileDevice::ReadOwner | QFileDevice::ReadGroup);
        break;
    case Obstacle::FullDisk:
        path = m_fixture->dir() + "/full/Zentaro.ini";
        QDir().mkpath(m_fixture->dir() + "/full");
        disk.emplace(TestFiles::ScopedMount::tinyTmpfs(m_fixture->dir() + "/full", 64));
        if (!disk->ok())
            QSKIP("a full disk needs a tiny tmpfs, mounted by root on Linux");
        // The padded file is written before the disk is filled and must still hold exactly these
        // bytes after the failed save.
        before = Fixture + QByteArray(30000, ';') + "\r\n";
        TestFiles::write(path, before);
        TestFiles::fillUp(m_fixture->dir() + "/full");
        break;
    case Obstacle::LineBreakInProgramFolder:
        m_fixture->window().setProgramFolder(QString("/opt/we\nlcora"));
        break;
    case Obstacle::StoreBlocked:
#ifdef Q_OS_WIN
        QSKIP("a file in the way is an obstacle of the folder store");
#endif
        QVERIFY(QDir().mkpath(m_fixture->dir() + "/Welcora"));
        TestFiles::write(m_fixture->dir() + "/Welcora/ODBC", "in the way");
        break;
    }
    setText("IniFilePath", path);
    setText("Text9", "Example Net");
    // Starts the password box in its asking state, so the white check below shows that even a
    // failed save clears it.
    password()->askForPassword("Type the password."); // as after a Discover that asked

    const ModalBox box = readModal([&] { m_fixture->click("save"); });
    QVERIFY(box.shown);
    QCOMPARE(box.title, QString("Welcora"));
    QCOMPARE(box.icon, QMessageBox::Critical);
    QVERIFY2(box.text.contains(reason), qPrintable(box.text));
    saved.replace("@", QString::fromUtf8(senderLine()));
    QVERIFY2(box.text.endsWith(saved), qPrintable(box.text));
    // StoreBlocked is the only row in which the INI write succeeds.
    const bool iniFailed = obstacle != Obstacle::StoreBlocked;
    if (iniFailed)
        QVERIFY2(box.text.startsWith("Zentaro.ini was not changed"), qPrintable(box.text));
    // The path is named except when the trouble is the program folder or the path is empty.
    if (iniFailed && obstacle != Obstacle::LineBreakInProgramFolder && !path.isEmpty())
        QVERIFY2(box.text.contains(path), qPrintable(box.text));
    if (!iniFailed)
        QVERIFY2(box.text.contains(m_fixture->dir() + "/Welcora/ODBC"), qPrintable(box.text));
    // The store values that could be saved are, and the password box turns
    // white as after every Save Configuration: the box tells what failed.
    QCOMPARE(stored("setting", "ISPName"), QString("Example Net"));
    QCOMPARE(painted(password()), QColor(255, 255, 255));
    // The real INI keeps Fixture in every row where the INI failed, including rows whose path
    // pointed elsewhere.
    if (iniFailed)
        QCOMPARE(TestFiles::read(zentaroIni()), Fixture);
    if (obstacle == Obstacle::FullDisk)
        QCOMPARE(TestFiles::read(path), before);
}

// QTEST_MAIN creates the application and runs each private slot, calling init() before and
// cleanup() after each one and each data row.
QTEST_MAIN(TestConnection)
#include "tst_connection.moc"
