// Load, Test, Reload, Save and Exit, driven through the window's own buttons
// and menu items.

#include "DefaultTemplate.h"
#include "PasswordBox.h"
#include "StoreEntries.h"
#include "SystemText.h"
#include "support/TestFiles.h"
#include "support/TestHome.h"
#include "support/WindowTest.h"

#include "PlaceholderMarks.h"

#ifndef Q_OS_WIN
#include "FolderSettingsStore.h"
#endif

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <QToolTip>

// Each test fills the store before it calls open(). It then drives the window through its buttons,
// menu items and keys, and checks both what is shown and what the store holds.
class TestMessageCommands : public TestCase
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void firstRunShowsDefaults();
    void loadFillsEveryBox();
    void oneSpaceIsATemplate();
    void testShowsTemplateAsItStands_data();
    void testShowsTemplateAsItStands();
    void saveWritesCrLf_data();
    void saveWritesCrLf();
    void oversizedTemplateIsRefused_data();
    void oversizedTemplateIsRefused();
    void emptiedTemplate();
    void reloadReplacesUnconditionally_data();
    void reloadReplacesUnconditionally();
#ifndef Q_OS_WIN // a file in the way of the folder store
    void failedSaveIsShown_data();
    void failedSaveIsShown();
#endif
    void exitSavesNothing_data();
    void exitSavesNothing();
    void storedTemplateComesBackExactly_data();
    void storedTemplateComesBackExactly();
    void testBoxFitsTheScreen_data();
    void testBoxFitsTheScreen();
#ifndef Q_OS_WIN // files of the folder store
    void unusableStoredValuesAreNotLoaded_data();
    void unusableStoredValuesAreNotLoaded();
#endif
    void placeholdersAreMarked_data();
    void placeholdersAreMarked();
    void unfilledPlaceholdersFollowTheEdits();
    void longLineIsMarkedWhereItIsSeen();
    void saveWarnsOfWhatTheSenderCannotRead_data();
    void saveWarnsOfWhatTheSenderCannotRead();

private:
    QPlainTextEdit *message()
    {
        return m_fixture->find<QPlainTextEdit>("message");
    }
    QString description()
    {
        // This is the text a screen reader gets for the template box. The placeholder tests read
        // it to see which unfilled placeholders are named.
        return QAccessible::queryAccessibleInterface(message())->text(QAccessible::Description);
    }
    // The marks shown over the text, once it is painted.
    QList<QTextEdit::ExtraSelection> marks()
    {
        // The box is painted synchronously before the marks are read.
        // longLineIsMarkedWhereItIsSeen expects only the words in view to be marked.
        message()->viewport()->repaint();
        return message()->extraSelections();
    }
    QString storedTemplate()
    {
        // Reads the store directly, bypassing the window, so a check sees what Save actually
        // wrote.
        return m_fixture->store().ReadSetting(Store::Message);
    }
    void typeTemplate(const QString &text)
    {
        // Clears the box and types the text key by key, with each \n pressed as Return so the
        // editor makes real new blocks.
        m_fixture->showTab(0);
        message()->selectAll();
        QTest::keyClick(message(), Qt::Key_Delete);
        for (const QString &line : text.split('\n')) {
            // Return is pressed before every line, except for a first line that goes into an empty
            // box. For example, "\nx" gives no Return for the empty first line and one Return
            // before x. "a\n\nb" gives a, Return, Return, b.
            if (message()->toPlainText().size() || line != text.split('\n').first())
                QTest::keyClick(message(), Qt::Key_Return);
            QTest::keyClicks(message(), line);
        }
    }
    // Created in init but opened in each test, so a test can write the store before the window
    // loads it.
    std::unique_ptr<WindowFixture> m_fixture;
};

void TestMessageCommands::init()
{
    // The window is not opened here, so a test can store values before the load.
    m_fixture = std::make_unique<WindowFixture>();
}

void TestMessageCommands::cleanup()
{
    QVERIFY2(!QApplication::activeModalWidget(), "a modal box was left open");
    m_fixture.reset();
}

void TestMessageCommands::firstRunShowsDefaults()
{
    m_fixture->open();
    // The box holds LF line ends. Turning them into CR LF gives the form that defaultTemplate()
    // returns.
    QCOMPARE(message()->toPlainText().replace('\n', "\r\n"), defaultTemplate());
    // 18 breaks mean the box shows 19 lines.
    QCOMPARE(defaultTemplate().count("\r\n"), 18);
    // After the web-site line come three empty lines and then a closing line indented by 52
    // spaces, which itself ends in CR LF.
    QVERIFY(defaultTemplate().endsWith(
        "   Please visit our web site : www.welcora.example\r\n\r\n\r\n\r\n" + QString(52, ' ')
        + "Have a good time\r\n"));
    // All five single-line boxes start empty on a first run.
    for (const char *box : {"IniFilePath", "Text6", "Text7", "Text8", "Text9"})
        QCOMPARE(m_fixture->find<QLineEdit>(box)->text(), QString());
}

void TestMessageCommands::loadFillsEveryBox()
{
    SettingsStore &store = m_fixture->store();
    // A right-to-left word checks that text beyond Latin-1 survives the load.
    const QString arabic = QStringLiteral("\u0645\u0631\u062D\u0628\u0627");
    QVERIFY(store.WriteSetting(Store::Message, "Hello %username%\r\n" + arabic + "\r\n").ok());
    QVERIFY(store.WriteSetting(Store::IniFilePath, "/srv/zentaro/Zentaro.ini").ok());
    QVERIFY(store.WriteSetting(Store::DataSource, "ZentaroDB").ok());
    QVERIFY(store.WriteSetting(Store::LoginUser, "sa").ok());
    QVERIFY(store.WriteSetting(Store::LoginPassword, "p@ss").ok());
    QVERIFY(store.WriteSetting(Store::IspName, "Example Net").ok());
    m_fixture->open();
    // The stored CR LF pairs come back as LF in the box.
    QCOMPARE(message()->toPlainText(), "Hello %username%\n" + arabic + "\n");
    QCOMPARE(
        m_fixture->find<QLineEdit>("IniFilePath")->text(), QString("/srv/zentaro/Zentaro.ini"));
    QCOMPARE(m_fixture->find<QLineEdit>("Text6")->text(), QString("ZentaroDB"));
    QCOMPARE(m_fixture->find<QLineEdit>("Text7")->text(), QString("sa"));
    QCOMPARE(m_fixture->find<QLineEdit>("Text8")->text(), QString("p@ss"));
    QCOMPARE(m_fixture->find<QLineEdit>("Text9")->text(), QString("Example Net"));
}

void TestMessageCommands::oneSpaceIsATemplate()
{
    // A single space is not treated as empty: it loads as it stands instead of the default
    // template.
    QVERIFY(m_fixture->store().WriteSetting(Store::Message, " ").ok());
    m_fixture->open();
    QCOMPARE(message()->toPlainText(), QString(" "));
}

void TestMessageCommands::testShowsTemplateAsItStands_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    // An empty stored value means nothing is written, so the window falls back to the default
    // template. The final check then expects the store to still read empty.
    QTest::newRow("default template") << QString() << defaultTemplate();
    QTest::newRow("placeholders and lines")
        << "Dear %username%\r\nIP %IP%\r\n%TimeInit% / %timeleft%"
        << "Dear %username%\r\nIP %IP%\r\n%TimeInit% / %timeleft%";
    // Markup must appear as literal characters, not be rendered.
    QTest::newRow("markup is text") << "<b>Hi</b> &amp;"
                                    << "<b>Hi</b> &amp;";
}

void TestMessageCommands::testShowsTemplateAsItStands()
{
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    if (!stored.isEmpty())
        QVERIFY(m_fixture->store().WriteSetting(Store::Message, stored).ok());
    m_fixture->open();
    m_fixture->showTab(0);
    // The Test box shows the template with its CR LF line ends unchanged, with no icon and only an
    // OK button.
    const ModalBox box = readModal([&] { m_fixture->click("testbtn"); });
    QVERIFY(box.shown);
    QCOMPARE(box.title, QString("Test Message"));
    QCOMPARE(box.text, shown);
    QCOMPARE(box.icon, QMessageBox::NoIcon);
    QCOMPARE(box.buttons, QList<QMessageBox::StandardButton> {QMessageBox::Ok});
    // Test must not write the store.
    QCOMPARE(storedTemplate(), stored);
}

// Save Message has a button and a menu item; every test of it runs through both.
static void saveButtonAndMenuRows()
{
    QTest::addColumn<bool>("useMenu");
    // useMenu reaches run(), which is also given the button name savebtn and the menu name svconf.
    QTest::newRow("Save button") << false;
    QTest::newRow("Save Message menu item") << true;
}

void TestMessageCommands::saveWritesCrLf_data()
{
    saveButtonAndMenuRows();
}

void TestMessageCommands::saveWritesCrLf()
{
    QFETCH(bool, useMenu);
    m_fixture->open();
    // This unsaved edit on tab 1 must not reach the store. The loop below checks that.
    m_fixture->find<QLineEdit>("Text9")->setText("typed, not saved");
    typeTemplate("Dear %username%\n\n  your IP is %IP%");
    const ModalBox box = readModal([&] { m_fixture->run("savebtn", "svconf", useMenu); });
    QVERIFY(!box.shown); // no confirmation
    // The three typed lines come back with each \n stored as CR LF, and the two leading spaces
    // kept.
    QCOMPARE(m_fixture->store().ReadSetting(Store::Message),
        QString("Dear %username%\r\n\r\n  your IP is %IP%"));
    // Only the template is saved.
    for (const StoreEntry &entry : Store::All) {
        // Store::All lists every entry. Each one except the template must read back empty.
        if (entry.key != Store::Message.key)
            QCOMPARE(m_fixture->store().ReadSetting(entry), QString());
    }
}

void TestMessageCommands::oversizedTemplateIsRefused_data()
{
    saveButtonAndMenuRows();
}

void TestMessageCommands::oversizedTemplateIsRefused()
{
    // The store loads nothing over 1 MB: a larger template must be refused
    // when saved, or every later start would lose the one stored before.
    QFETCH(bool, useMenu);
    // A known template is stored first, so the refusal can be seen to keep it.
    QVERIFY(m_fixture->store().WriteSetting(Store::Message, "Dear %username%\r\n").ok());
    m_fixture->open();
    m_fixture->showTab(0);
    // Over 1 MB in UTF-8 and in UTF-16 alike, pasted as an operator would.
    QString pasted;
    // Lines are added until the text is longer than 1024*1024 UTF-16 units. Every line is ASCII,
    // so its UTF-8 size equals that count.
    for (int line = 0; pasted.size() <= 1024 * 1024; ++line)
        pasted += QString("Line %1 of a template pasted by mistake\n").arg(line);
    QApplication::clipboard()->setText(pasted);
    message()->selectAll();
    // Ctrl+V over a full selection replaces the whole box, the way a paste would.
    QTest::keyClick(message(), Qt::Key_V, Qt::ControlModifier);
    // The box must hold the whole paste, so the refusal comes from Save and not from the editor.
    QCOMPARE(message()->toPlainText().size(), pasted.size());
    const ModalBox box = readModal([&] { m_fixture->run("savebtn", "svconf", useMenu); });
    QVERIFY(box.shown);
    QCOMPARE(box.icon, QMessageBox::Critical);
    QVERIFY2(box.text.contains("larger than 1 MB"), qPrintable(box.text));
    QCOMPARE(storedTemplate(), QString("Dear %username%\r\n"));
    // The next start shows the template stored before, and no box.
    QVERIFY(!readModal([&] { m_fixture->open(); }).shown);
    QCOMPARE(message()->toPlainText(), QString("Dear %username%\n"));
}

void TestMessageCommands::emptiedTemplate()
{
    // An empty stored template counts as none at start-up, but Reload shows it.
    m_fixture->open();
    // An empty string only clears the box: the loop types one empty line and presses no Return.
    typeTemplate("");
    QCOMPARE(message()->toPlainText(), QString());
    m_fixture->click("savebtn");
    QCOMPARE(m_fixture->store().ReadSetting(Store::Message), QString());
    // A second open() on the same fixture loads again from the store, where the empty value gives
    // the default template.
    m_fixture->open();
    QCOMPARE(message()->toPlainText().replace('\n', "\r\n"), defaultTemplate());
    m_fixture->showTab(0);
    m_fixture->click("reloadbtn");
    QCOMPARE(message()->toPlainText(), QString());
}

void TestMessageCommands::reloadReplacesUnconditionally_data()
{
    QTest::addColumn<bool>("useMenu");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    // Stored CR LF comes back as LF in the box.
    QTest::newRow("button, stored template") << false << "one\r\ntwo\r\n"
                                             << "one\ntwo\n";
    QTest::newRow("menu, stored template") << true << "one\r\ntwo\r\n"
                                           << "one\ntwo\n";
    // With nothing stored, Reload still replaces the unsaved edit, here with empty text.
    QTest::newRow("button, nothing stored") << false << QString() << QString();
    QTest::newRow("menu, nothing stored") << true << QString() << QString();
}

void TestMessageCommands::reloadReplacesUnconditionally()
{
    QFETCH(bool, useMenu);
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    m_fixture->open();
    typeTemplate("unsaved edit");
    // The store is written after the window has loaded, so Reload must read the store again and
    // not reuse what was loaded at start.
    if (!stored.isEmpty()) // changed behind the window's back
        QVERIFY(m_fixture->store().WriteSetting(Store::Message, stored).ok());
    m_fixture->run("reloadbtn", "re", useMenu);
    QCOMPARE(message()->toPlainText(), shown);
}

#ifndef Q_OS_WIN
void TestMessageCommands::failedSaveIsShown_data()
{
    saveButtonAndMenuRows();
}

void TestMessageCommands::failedSaveIsShown()
{
    QFETCH(bool, useMenu);
    // This value is stored beforehand and checked at the end, to show that the failed save changed
    // nothing already stored.
    QVERIFY(m_fixture->store().WriteSetting(Store::LoginUser, "sa").ok());
    // A file where the section's folder should be: no one, root included, can save there.
    TestFiles::write(m_fixture->dir() + "/Welcora/setting", "in the way");
    m_fixture->open();
    typeTemplate("new template");
    const ModalBox box = readModal([&] { m_fixture->run("savebtn", "svconf", useMenu); });
    QVERIFY(box.shown);
    QCOMPARE(box.title, QString("Welcora"));
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.buttons, QList<QMessageBox::StandardButton> {QMessageBox::Ok});
    // The box text must name the blocking path and also contain the text held in that file.
    QVERIFY2(
        box.text.contains(m_fixture->dir() + "/Welcora/setting") && box.text.contains("in the way"),
        qPrintable(box.text));
    // After the failure the typed template stays in the box, the blocking file keeps its bytes,
    // and the earlier value is still readable.
    QCOMPARE(message()->toPlainText(), QString("new template"));
    QCOMPARE(TestFiles::read(m_fixture->dir() + "/Welcora/setting"), QByteArray("in the way"));
    QCOMPARE(m_fixture->store().ReadSetting(Store::LoginUser), QString("sa"));
}
#endif

void TestMessageCommands::exitSavesNothing_data()
{
    QTest::addColumn<bool>("useMenu");
    // The menu item and closing the window must both leave without asking.
    QTest::newRow("Exit menu item") << true;
    QTest::newRow("closing the window") << false;
}

void TestMessageCommands::exitSavesNothing()
{
    QFETCH(bool, useMenu);
    m_fixture->open();
    typeTemplate("edited");
    m_fixture->showTab(1);
    // Edits are made on both tabs and none is saved.
    QTest::keyClicks(m_fixture->find<QLineEdit>("Text9"), "Example Net");
    QTest::keyClicks(m_fixture->find<QLineEdit>("IniFilePath"), "/srv/Zentaro.ini");
    const ModalBox box = readModal([&] {
        if (useMenu)
            m_fixture->trigger("ext");
        else
            m_fixture->window().close();
    });
    QVERIFY(!box.shown); // nothing is asked
    QVERIFY(!m_fixture->window().isVisible());
    // The test home must have no entries at all: no store file was created.
    QCOMPARE(TestFiles::entries(m_fixture->dir()), QStringList());
}

void TestMessageCommands::storedTemplateComesBackExactly_data()
{
    // The rows hold characters QTextDocument uses itself (U+2028, U+2029, U+FDD0, U+FDD1), line
    // ends other than CR LF, and a character outside the BMP. Each must come back unchanged.
    QTest::addColumn<QString>("stored");
    QTest::newRow("no-break space") << QString::fromUtf8("Dear\u00A0%username%\r\nHi");
    QTest::newRow("line separator") << QString::fromUtf8("one\u2028two\r\n");
    QTest::newRow("paragraph separator") << QString::fromUtf8("one\u2029two\r\nthree");
    QTest::newRow("tabs") << "\tIP:\t%IP%\r\n\t\t";
    QTest::newRow("lone CR") << "one\rtwo\r\nthree";
    QTest::newRow("lone LF") << "one\ntwo\r\n";
    QTest::newRow("CR before CR LF") << "one\r\r\ntwo";
    QTest::newRow("ends with a lone CR") << "one\r";
    QTest::newRow("Arabic with bidi marks")
        << QString::fromUtf8("\u202B\u0645\u0631\u062D\u0628\u0627\u200F %username%\u202C\r\n");
    QTest::newRow("outside the BMP") << QString::fromUtf8("Hi \U0001F600 %IP%\r\n");
    QTest::newRow("characters the editor keeps for frames") << QString::fromUtf8("a\uFDD0b\uFDD1c");
    QTest::newRow("all at once") << QString::fromUtf8(
        "\u00A0\r\u2028\n\u2029\t\U0001F600\r\n\u00A0\r\n\r");
}

void TestMessageCommands::storedTemplateComesBackExactly()
{
    // Load, Test and Save give back every character the store holds; edits
    // keep the characters around them, and a line typed with Return ends in
    // CR LF.
    QFETCH(QString, stored);
    QVERIFY(m_fixture->store().WriteSetting(Store::Message, stored).ok());
    m_fixture->open();
    m_fixture->showTab(0);
    // Before any edit, the Test box text equals the stored string exactly.
    QCOMPARE(readModal([&] { m_fixture->click("testbtn"); }).text, stored);
    readModal([&] { m_fixture->click("savebtn"); }); // a warning where the code page falls short
    QCOMPARE(m_fixture->store().ReadSetting(Store::Message), stored);

    message()->setFocus();
    // X goes at the very start, and Return, Y and a no-break space go at the very end. So "one\r"
    // must be saved as "Xone\r\r\nY" followed by the no-break space.
    QTest::keyClick(message(), Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClicks(message(), "X");
    QTest::keyClick(message(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(message(), Qt::Key_Return);
    QTest::keyClicks(message(), QString::fromUtf8("Y\u00A0"));
    readModal([&] { m_fixture->click("savebtn"); });
    const QString edited = "X" + stored + QString::fromUtf8("\r\nY\u00A0");
    QCOMPARE(m_fixture->store().ReadSetting(Store::Message), edited);
    // Reload and then Save with no edit must write the same string again, so one load-and-save
    // round trip changes nothing.
    m_fixture->click("reloadbtn");
    readModal([&] { m_fixture->click("savebtn"); });
    QCOMPARE(m_fixture->store().ReadSetting(Store::Message), edited);
}

void TestMessageCommands::testBoxFitsTheScreen_data()
{
    QTest::addColumn<QString>("stored");
    // scrolls says whether the Test box must show a scroll bar. Long, large or wide templates must
    // show one, and two short lines must not.
    QTest::addColumn<bool>("scrolls");
    QStringList lines;
    for (int i = 1; i <= 80; ++i)
        lines.append(QString("   Line %1 of a long welcome, %username%").arg(i));
    QTest::newRow("80 lines") << lines.join("\r\n") << true;
    QString large;
    // Lines are added until the string reaches 200*1024 UTF-16 units.
    while (large.size() < 200 * 1024)
        large += "   Your assigned IP is : %IP%, time left %timeleft% minutes.\r\n";
    QTest::newRow("200 KB") << large << true;
    // One line of 3000 characters has no line break, and the row expects a scroll bar.
    QTest::newRow("one long line") << QString(3000, 'w') << true;
    QTest::newRow("a few lines") << "Hi %username%\r\nYour IP is %IP%" << false;
}

void TestMessageCommands::testBoxFitsTheScreen()
{
    QFETCH(QString, stored);
    QFETCH(bool, scrolls);
    QVERIFY(m_fixture->store().WriteSetting(Store::Message, stored).ok());
    m_fixture->open();
    m_fixture->showTab(0);
    // Available geometry leaves out reserved areas of the screen, so the box must fit in what
    // windows may use.
    const QRect screen = m_fixture->window().screen()->availableGeometry();
    bool inspected = false;
    // The second lambda runs while the box is open, before readModal closes it. The inspected flag
    // proves that it ran.
    const ModalBox box = readModal([&] { m_fixture->click("testbtn"); },
        [&](QMessageBox &shown) {
            inspected = true;
            // QTRY_VERIFY retries until the box is visible or the wait runs out.
            QTRY_VERIFY(shown.isVisible());
            // frameGeometry includes the window frame, so the whole box must lie on the screen.
            QVERIFY2(screen.contains(shown.frameGeometry()),
                qPrintable(QString("%1x%2 box on a %3x%4 screen")
                               .arg(shown.width())
                               .arg(shown.height())
                               .arg(screen.width())
                               .arg(screen.height())));
            QAbstractButton *ok = shown.button(QMessageBox::Ok);
            QVERIFY(ok->isVisible());
            // The OK button's rectangle, mapped into the box, must lie inside it, so the button is
            // never cut off.
            QVERIFY(shown.rect().contains(QRect(ok->mapTo(&shown, QPoint()), ok->size())));
            auto *area = shown.findChild<QScrollArea *>();
            QVERIFY(area);
            // Lines as they are: the text is as wide as its longest line.
            const auto *label = qobject_cast<QLabel *>(area->widget());
            QVERIFY(label);
            // The widest line is measured with the label's own font. A label at least that wide
            // shows that no line was wrapped.
            int widest = 0;
            for (const QString &line : stored.split("\r\n"))
                widest = qMax(widest, label->fontMetrics().horizontalAdvance(line));
            QVERIFY2(label->width() >= widest, qPrintable(QString::number(label->width())));
            // Either scroll bar counts. For example, the 80-line row can pass with only the
            // vertical bar.
            QCOMPARE(
                area->verticalScrollBar()->isVisible() || area->horizontalScrollBar()->isVisible(),
                scrolls);
        });
    QVERIFY(inspected);
    // The text is shown unchanged even at 200 KB.
    QCOMPARE(box.text, stored);
}

#ifndef Q_OS_WIN
void TestMessageCommands::unusableStoredValuesAreNotLoaded_data()
{
    // Section and key say where the unusable bytes go. said is the start of the expected message,
    // up to the opening quote.
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("said");
    QTest::newRow("a 32 MB template")
        << "setting"
        << "message" << QByteArray(32 << 20, 'm') << "Welcome message was not loaded. \"";
    // 32 << 20 bytes in the row above is 32 MB, over the 1 MB load limit.
    QTest::newRow("a password that is not UTF-8") << "ODBC"
                                                  << "UserDBLoginPasswd" << QByteArray("p\xE4ss")
                                                  << "User DB Login PWD was not "
                                                     "loaded. \"";
}

void TestMessageCommands::unusableStoredValuesAreNotLoaded()
{
    // The window opens at once whatever the store holds; what it cannot use
    // is not loaded (its box shows what a first start would), and it says so.
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, said);
    // A good value is stored alongside and must still load, so one unusable entry does not stop
    // the others.
    QVERIFY(m_fixture->store().WriteSetting(Store::IspName, "Example Net").ok());
    // The entry is first written through the store so that its file exists. Its bytes are then
    // replaced directly.
    QVERIFY(m_fixture->store().WriteSetting("Welcora", section, key, "x").ok());
    // pathOf gives the file that the folder store keeps for this section and key, so the bytes go
    // exactly where the store will read them.
    const QString file
        = FolderStore::pathOf(m_fixture->store().place(), Store::application(), section, key)
              .display();
    TestFiles::write(file, bytes);
    const ModalBox box = readModal([&] { m_fixture->open(); });
    QVERIFY(box.shown);
    QCOMPARE(box.title, QString("Welcora"));
    // Only the first 300 characters are printed on failure, which keeps the output short.
    QVERIFY2(box.text.startsWith(said) && box.text.contains(file), qPrintable(box.text.left(300)));
    // The unusable entry is left at its first-start value: the default template, or an empty
    // password box.
    QCOMPARE(message()->toPlainText().replace('\n', "\r\n"), defaultTemplate());
    QCOMPARE(m_fixture->find<QLineEdit>("Text8")->text(), QString());
    QCOMPARE(m_fixture->find<QLineEdit>("Text9")->text(), QString("Example Net"));
    QCOMPARE(TestFiles::read(file), bytes); // nothing was changed
}
#endif

void TestMessageCommands::placeholdersAreMarked_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("word");
    // An empty advice means a known placeholder, drawn in the placeholder colour. Otherwise the
    // word is a near miss, and advice is the placeholder the window suggests.
    QTest::addColumn<QString>("advice"); // the nearest placeholder for a typo, or none
    QTest::newRow("username") << "Dear %username%,"
                              << "%username%" << QString();
    QTest::newRow("IP") << "IP: %IP%"
                        << "%IP%" << QString();
    QTest::newRow("TimeInit") << "%TimeInit% Mins."
                              << "%TimeInit%" << QString();
    QTest::newRow("timeleft") << "left %timeleft%"
                              << "%timeleft%" << QString();
    QTest::newRow("missing letter") << "Dear %usrname%"
                                    << "%usrname%"
                                    << "%username%";
    // Case matters: %timeLeft% is not taken as %timeleft%.
    QTest::newRow("wrong case") << "left %timeLeft%!"
                                << "%timeLeft%"
                                << "%timeleft%";
    // A line can hold both a good word and a bad one. Only the bad one is checked here.
    QTest::newRow("lower-case ip") << "IP %ip% and %IP%"
                                   << "%ip%"
                                   << "%IP%";
    QTest::newRow("unknown word") << "%TimeInt%"
                                  << "%TimeInt%"
                                  << "%TimeInit%";
}

void TestMessageCommands::placeholdersAreMarked()
{
    QFETCH(QString, line);
    QFETCH(QString, word);
    QFETCH(QString, advice);
    const QString stored = "first line\r\n" + line + "\r\n";
    QVERIFY(m_fixture->store().WriteSetting(Store::Message, stored).ok());
    m_fixture->open();
    m_fixture->showTab(0);
    // The word sits on the second line, so block 1 is searched and positions are offset by the
    // block's start.
    const QTextBlock block = message()->document()->findBlockByNumber(1);
    const int start = int(line.indexOf(word));

    // The look of the word, and only of the word.
    const QList<QTextEdit::ExtraSelection> shown = marks();
    // The mark is found by where its selection starts. For "IP: %IP%", start is 4, so the mark
    // must begin at block.position() + 4.
    const auto at
        = std::find_if(shown.begin(), shown.end(), [&](const QTextEdit::ExtraSelection &s) {
              return s.cursor.selectionStart() == block.position() + start;
          });
    QVERIFY(at != shown.end());
    // The mark covers exactly the word.
    QCOMPARE(at->cursor.selectedText(), word);
    if (advice.isEmpty()) {
        QCOMPARE(at->format.foreground().color(), PlaceholderMarks::placeholderColour());
        QCOMPARE(at->format.underlineStyle(), QTextCharFormat::NoUnderline);
    } else {
        QCOMPARE(at->format.underlineStyle(), QTextCharFormat::WaveUnderline);
        QCOMPARE(at->format.underlineColor(), PlaceholderMarks::warningColour());
    }
    // Used twice, once for the mouse and once for the caret. It hides the tooltip at the end, so
    // the second check starts with none shown.
    const auto showsAdvice = [&] {
        if (advice.isEmpty()) {
            QVERIFY(!QToolTip::isVisible());
        } else {
            QTRY_VERIFY(QToolTip::isVisible());
            QVERIFY2(QToolTip::text().contains(word) && QToolTip::text().contains(advice),
                qPrintable(QToolTip::text()));
        }
        QToolTip::hideText();
    };

    // Resting the mouse on a typo names the placeholder it is likely meant to be.
    QToolTip::hideText();
    QTextCursor cursor(block);
    // One character into the word, so the point lies inside it rather than on its left edge.
    cursor.setPosition(block.position() + start + 1);
    const QPoint point = message()->cursorRect(cursor).center();
    // A ToolTip help event sent to the viewport at that point stands in for resting the mouse
    // there.
    QHelpEvent help(QEvent::ToolTip, point, message()->viewport()->mapToGlobal(point));
    QApplication::sendEvent(message()->viewport(), &help);
    showsAdvice();

    // So does the caret, moved into it from the keyboard.
    message()->setFocus();
    cursor.setPosition(block.position());
    message()->setTextCursor(cursor);
    // start + 1 presses of Right from the start of the line leave the caret one character inside
    // the word, the same place the mouse pointed at.
    for (int i = 0; i <= start; ++i)
        QTest::keyClick(message(), Qt::Key_Right);
    showsAdvice();

    // A screen reader is told in the box's description.
    const QString named = word + " (did you mean " + advice + "?)";
    // The suggestion text must appear for a near miss and must be absent for a known placeholder.
    QVERIFY2(description().contains(named) == !advice.isEmpty(), qPrintable(description()));

    // Save stores it as it stands, and warns of a word the sender leaves.
    const ModalBox box = readModal([&] { m_fixture->click("savebtn"); });
    // Save warns only for a near miss and stores the text either way.
    QCOMPARE(box.shown, !advice.isEmpty());
    if (box.shown) {
        QCOMPARE(box.icon, QMessageBox::Warning);
        QVERIFY2(box.text.contains(named), qPrintable(box.text));
    }
    QCOMPARE(storedTemplate(), stored);
}

void TestMessageCommands::unfilledPlaceholdersFollowTheEdits()
{
    m_fixture->open();
    typeTemplate("Dear %usrname%\n%usrname% and %IP%");
    // The description must end with this sentence. The word is named once even though it is typed
    // twice.
    const QString named = "Not filled in by the sender: %usrname% (did you mean %username%?).";
    QVERIFY2(description().endsWith(" " + named), qPrintable(description()));
    QCOMPARE(description().count("%usrname%"), 1);

    // The second line goes: the first still has the word.
    QTextCursor cursor = message()->textCursor();
    cursor.movePosition(QTextCursor::End);
    message()->setTextCursor(cursor);
    // Shift+Home selects the second line, the first Backspace deletes it, and the second Backspace
    // removes the line break.
    QTest::keyClick(message(), Qt::Key_Home, Qt::ShiftModifier);
    QTest::keyClick(message(), Qt::Key_Backspace);
    QTest::keyClick(message(), Qt::Key_Backspace); // joins the lines
    QCOMPARE(message()->toPlainText(), QString("Dear %usrname%"));
    QVERIFY2(description().contains(named), qPrintable(description()));

    // Mended: nothing is left to name, and Save says nothing.
    cursor.setPosition(QString("Dear %us").size());
    // Position 8 is just after "Dear %us", so typing e gives "%username%".
    message()->setTextCursor(cursor);
    QTest::keyClick(message(), Qt::Key_E);
    QCOMPARE(message()->toPlainText(), QString("Dear %username%"));
    QVERIFY2(!description().contains("Not filled in"), qPrintable(description()));
    // Once the typo is mended, Save shows no box.
    QVERIFY(!readModal([&] { m_fixture->click("savebtn"); }).shown);

    // Undone, it is named again; so are two at once, in order.
    QTest::keyClick(message(), Qt::Key_Z, Qt::ControlModifier);
    // Ctrl+Z takes back the typed e and brings the typo back.
    QVERIFY2(description().contains(named), qPrintable(description()));
    QTest::keyClick(message(), Qt::Key_End);
    QTest::keyClicks(message(), " %ip%");
    // %ip% is listed before %usrname%, though it comes later in the text. Save's warning repeats
    // the same list.
    QVERIFY2(description().endsWith("Not filled in by the sender: %ip% (did you mean %IP%?), "
                                    "%usrname% (did you mean %username%?)."),
        qPrintable(description()));
    const ModalBox box = readModal([&] { m_fixture->click("savebtn"); });
    QVERIFY2(box.text.contains("%ip% (did you mean %IP%?), %usrname% (did you mean %username%?)"),
        qPrintable(box.text));
}

void TestMessageCommands::longLineIsMarkedWhereItIsSeen()
{
    // A line far wider than the box: its marks follow the view.
    const QString line = "%IP%" + QString(20000, ' ') + "%usrname%";
    // 20000 spaces put %usrname% far to the right of %IP%, which sits at position 0.
    QVERIFY(m_fixture->store().WriteSetting(Store::Message, line).ok());
    m_fixture->open();
    m_fixture->showTab(0);
    // Tells whether any mark starts at the given position after a fresh paint.
    const auto markedAt = [&](int position) {
        const QList<QTextEdit::ExtraSelection> shown = marks();
        return std::any_of(shown.begin(), shown.end(), [&](const QTextEdit::ExtraSelection &s) {
            return s.cursor.selectionStart() == position;
        });
    };
    QVERIFY(markedAt(0));
    // The description names the far word even before it is scrolled into view.
    QVERIFY2(description().contains("%usrname%"), qPrintable(description()));
    message()->setFocus();
    // End moves the caret to the end of the line, which scrolls the view to the right.
    QTest::keyClick(message(), Qt::Key_End);
    QVERIFY(message()->horizontalScrollBar()->value() > 0);
    QVERIFY(markedAt(int(line.indexOf("%usrname%"))));
    // Once scrolled away, %IP% at position 0 has no mark.
    QVERIFY(!markedAt(0));
}

void TestMessageCommands::saveWarnsOfWhatTheSenderCannotRead_data()
{
    // named: what the warning names under Windows' code page 1252 (on
    // Linux the sender reads UTF-8, which holds them all).
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("named");
    // Every character of the Western row fits code page 1252, so nothing is named. The Cyrillic
    // row names only three characters, each once.
    QTest::newRow("Western European")
        << QString::fromUtf8("Gr\u00fc\u00dfe, %username% \u20ac") << QString();
    QTest::newRow("Cyrillic, the first three each once")
        << QString::fromUtf8("\u041f\u0440\u0438\u043f\u0440\u0438\u0432\u0435\u0442 %username%")
        << QString::fromUtf8("\"\u041f\", \"\u0440\", \"\u0438\"");
    QTest::newRow("beyond the BMP")
        << QString::fromUtf8("Hi \U0001F600 %IP%") << QString::fromUtf8("\"\U0001F600\"");
}

void TestMessageCommands::saveWarnsOfWhatTheSenderCannotRead()
{
    // Saved as typed all the same: the store holds it whole.
    QFETCH(QString, text);
    QFETCH(QString, named);
#ifndef Q_OS_WIN
    // Off Windows nothing is expected to be named, so no box may appear.
    named.clear();
#endif
    m_fixture->open();
    m_fixture->showTab(0);
    // setPlainText is used instead of typing, so the characters need not be typeable.
    message()->setPlainText(text);
    const ModalBox box = readModal([&] { m_fixture->click("savebtn"); });
    QCOMPARE(storedTemplate(), text);
    QCOMPARE(box.shown, !named.isEmpty());
    if (box.shown) {
        QCOMPARE(box.icon, QMessageBox::Warning);
        QVERIFY2(box.text.contains("cannot hold some of its characters (the first: " + named + ")"),
            qPrintable(box.text));
        // The warning names the system's encoding as SystemText::name() gives it.
        QVERIFY2(box.text.contains(SystemText::name()), qPrintable(box.text));
    }
}

QTEST_MAIN(TestMessageCommands)
#include "tst_messagecommands.moc"
