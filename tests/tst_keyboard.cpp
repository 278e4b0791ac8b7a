// The window from the keyboard and through a screen reader: Return on a
// focused button, switching tabs from anywhere, a visible focus mark, and
// every control named as its label names it.

#include "FileDialog.h"
#include "PasswordBox.h"
#include "TabControl.h"
#include "support/TestHome.h"
#include "support/WindowTest.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>

class TestKeyboard : public TestCase
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void returnClicksTheFocusedButton_data();
    void returnClicksTheFocusedButton();
    void returnInABoxClicksNothing_data();
    void returnInABoxClicksNothing();
    void tabShortcuts_data();
    void tabShortcuts();
    void focusMarkOnTheTabCaption();
    void accessibleNames_data();
    void accessibleNames();
    void accessibleDescriptions();
    void selectedTabIsExposed();

private:
    QTabBar *tabBar() { return m_fixture->find<TabControl>("SSTab1")->tabBar(); }
    // Counts the clicks of every button of the window.
    std::vector<std::unique_ptr<QSignalSpy>> spyOnButtons(QStringList &names)
    {
        std::vector<std::unique_ptr<QSignalSpy>> spies;
        // The names list and the spies list are filled in the same order, so names[i] is the
        // object name of the button that spies[i] counts. The caller's list is appended to, not
        // cleared, so it must start empty for the indexes to line up.
        for (QPushButton *button : m_fixture->window().findChildren<QPushButton *>()) {
            names.append(button->objectName());
            spies.push_back(std::make_unique<QSignalSpy>(button, &QPushButton::clicked));
        }
        return spies;
    }
    // Each test creates this in init and resets it in cleanup, so every data row runs against a
    // newly opened window.
    std::unique_ptr<WindowFixture> m_fixture;
};

void TestKeyboard::init()
{
    // A fresh fixture for each row keeps the focus, the open tab and the text changed by one row
    // from reaching the next.
    m_fixture = std::make_unique<WindowFixture>();
    m_fixture->open();
    // Checks of focusWidget() and hasFocus() only mean something once the window is active, so the
    // tests wait for activation before sending any key.
    QVERIFY(QTest::qWaitForWindowActive(&m_fixture->window()));
    // Browse answers "cancelled" without showing a dialog.
    m_fixture->window().fileDialog()->setChooser(
        [](const QString &, const QString &, const QString &) { return std::nullopt; });
}

void TestKeyboard::cleanup()
{
    // Checked before the fixture is destroyed, so a box left open fails the row that left it
    // instead of closing silently with the window.
    QVERIFY2(!QApplication::activeModalWidget(), "a modal box was left open");
    m_fixture.reset();
}

void TestKeyboard::returnClicksTheFocusedButton_data()
{
    // Key and modifiers travel through the data table as plain ints and are cast back to Qt::Key
    // and Qt::KeyboardModifiers in the test.
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("tab");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    // Enter on the numeric pad carries KeypadModifier, so the last two rows check that it acts
    // like Return.
    const int plain = Qt::NoModifier, keypad = Qt::KeypadModifier;
    // The rows pair each button with the tab that shows it: savebtn, reloadbtn and testbtn on tab
    // 0, and Brows, update and save on tab 1.
    for (const char *name : {"savebtn", "reloadbtn", "testbtn"})
        QTest::addRow("Return on %s", name) << name << 0 << int(Qt::Key_Return) << plain;
    for (const char *name : {"Brows", "update", "save"})
        QTest::addRow("Return on %s", name) << name << 1 << int(Qt::Key_Return) << plain;
    QTest::newRow("Enter on testbtn") << "testbtn" << 0 << int(Qt::Key_Enter) << keypad;
    QTest::newRow("Enter on save") << "save" << 1 << int(Qt::Key_Enter) << keypad;
}

void TestKeyboard::returnClicksTheFocusedButton()
{
    QFETCH(QString, button);
    QFETCH(int, tab);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    // The tab is shown first because a button on a hidden page cannot take focus.
    m_fixture->showTab(tab);
    QStringList names;
    // The spies are attached after the tab switch, so they count only the clicks caused by the key
    // press.
    const auto spies = spyOnButtons(names);
    auto *focused = m_fixture->find<QPushButton>(qPrintable(button));
    focused->setFocus();
    // Whatever box the command shows is read and closed.
    readModal([&] { QTest::keyClick(focused, Qt::Key(key), Qt::KeyboardModifiers(modifiers)); });
    // Exactly one click must land on the focused button and none on any other. For example, Return
    // on testbtn must give savebtn 0, reloadbtn 0 and testbtn 1.
    for (size_t i = 0; i < spies.size(); ++i)
        QCOMPARE(spies[i]->count(), names[int(i)] == button ? 1 : 0);
}

void TestKeyboard::returnInABoxClicksNothing_data()
{
    // The message box is the multi-line template box on tab 0. The other five rows are the
    // single-line boxes on tab 1.
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("tab");
    QTest::newRow("template box") << "message" << 0;
    for (const char *name : {"IniFilePath", "Text6", "Text7", "Text8", "Text9"})
        QTest::addRow("%s", name) << name << 1;
}

void TestKeyboard::returnInABoxClicksNothing()
{
    QFETCH(QString, box);
    QFETCH(int, tab);
    m_fixture->showTab(tab);
    QStringList names;
    const auto spies = spyOnButtons(names);
    QWidget *focused = m_fixture->find<QWidget>(qPrintable(box));
    focused->setFocus();
    // If a message box appears here, Return set off a button. Its text becomes the failure
    // message.
    const ModalBox shown = readModal([&] { QTest::keyClick(focused, Qt::Key_Return); });
    QVERIFY2(!shown.shown, qPrintable(shown.text));
    for (size_t i = 0; i < spies.size(); ++i)
        QVERIFY2(spies[i]->isEmpty(), qPrintable(names[int(i)]));
    // The default template has 18 line breaks and so 19 blocks. One Return adds a block, which
    // makes 20.
    if (auto *edit = qobject_cast<QPlainTextEdit *>(focused)) // Return is a new line there
        QCOMPARE(edit->document()->blockCount(), 19 + 1);
}

void TestKeyboard::tabShortcuts_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<QString>("focused");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    // There are three tabs, indexes 0 to 2. So Ctrl+Tab from 2 wraps to 0, and Ctrl+Shift+Tab from
    // 0 wraps to 2. Qt reports Shift+Tab as Key_Backtab with Shift held.
    QTest::addColumn<int>("to");
    const int ctrl = Qt::ControlModifier, ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    // Each row starts with focus in a different kind of widget: the template box, the password
    // box, the tab bar itself, a line edit and a button.
    QTest::newRow("Ctrl+Tab in the template box")
        << 0 << "message" << int(Qt::Key_Tab) << ctrl << 1;
    QTest::newRow("Ctrl+Tab in the password box") << 1 << "Text8" << int(Qt::Key_Tab) << ctrl << 2;
    QTest::newRow("Ctrl+Tab wraps around") << 2 << "tabs" << int(Qt::Key_Tab) << ctrl << 0;
    QTest::newRow("Ctrl+Shift+Tab") << 1 << "IniFilePath" << int(Qt::Key_Backtab) << ctrlShift << 0;
    QTest::newRow("Ctrl+Shift+Tab wraps around")
        << 0 << "savebtn" << int(Qt::Key_Backtab) << ctrlShift << 2;
    QTest::newRow("Ctrl+PageDown") << 0 << "testbtn" << int(Qt::Key_PageDown) << ctrl << 1;
    QTest::newRow("Ctrl+PageUp") << 1 << "Text9" << int(Qt::Key_PageUp) << ctrl << 0;
}

void TestKeyboard::tabShortcuts()
{
    QFETCH(int, from);
    QFETCH(QString, focused);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, to);
    m_fixture->showTab(from);
    // The name "tabs" stands for the tab bar, which is reached through tabBar() instead of a
    // lookup by name.
    QWidget *widget = focused == "tabs" ? tabBar() : m_fixture->find<QWidget>(qPrintable(focused));
    widget->setFocus();
    // This confirms the starting focus, so a pass below comes from the shortcut and not from
    // wherever focus happened to be.
    QCOMPARE(QApplication::focusWidget(), widget);
    // The template text is kept so the last check catches a Ctrl+Tab that typed a tab into the box
    // instead of switching pages.
    const QString before = m_fixture->find<QPlainTextEdit>("message")->toPlainText();
    QTest::keyClick(widget, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(tabBar()->currentIndex(), to);
    // After every switch, focus must sit on the tab bar, whichever widget held it before.
    QCOMPARE(QApplication::focusWidget(), tabBar());
    QCOMPARE(m_fixture->find<QPlainTextEdit>("message")->toPlainText(), before);
}

void TestKeyboard::focusMarkOnTheTabCaption()
{
    // The window opens with the keyboard on the tab row: the open tab's
    // caption looks different from when the keyboard is elsewhere.
    QCOMPARE(QApplication::focusWidget(), tabBar());
    // Only the current tab's rectangle is grabbed, so the comparison covers just the caption that
    // carries the mark.
    const QRect caption = tabBar()->tabRect(tabBar()->currentIndex());
    const QImage focused = tabBar()->grab(caption).toImage();
    m_fixture->find<QLineEdit>("Text9")->setFocus();
    const QImage unfocused = tabBar()->grab(caption).toImage();
    // Any pixel difference passes. What the mark looks like is not checked.
    QVERIFY(focused != unfocused);
}

void TestKeyboard::accessibleNames_data()
{
    // Where a label is given, its buddy must be the control. An empty label skips that check.
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("name");
    QTest::newRow("IniFilePath") << "IniFilePath"
                                 << "Label9"
                                 << "Zentaro.ini Path:";
    QTest::newRow("Text6") << "Text6"
                           << "Label6"
                           << "User DB Data Source:";
    QTest::newRow("Text7") << "Text7"
                           << "Label7"
                           << "User DB Login User:";
    QTest::newRow("Text8") << "Text8"
                           << "Label8"
                           << "User DB Login PWD:";
    // Text9 is paired with Label1 and IniFilePath with Label9. The label numbers do not follow the
    // box numbers.
    QTest::newRow("Text9") << "Text9"
                           << "Label1"
                           << "ISP Name";
    QTest::newRow("message") << "message" << QString() << "Welcome message";
    QTest::newRow("testbtn") << "testbtn" << QString() << "Test";
    // Spoken names: the captions "Brows" and two "Save"s would mislead.
    QTest::newRow("Brows") << "Brows" << QString() << "Browse";
    QTest::newRow("save") << "save" << QString() << "Save Configuration";
    QTest::newRow("savebtn") << "savebtn" << QString() << "Save";
    QTest::newRow("update") << "update" << QString() << "Discover";
}

void TestKeyboard::accessibleNames()
{
    QFETCH(QString, control);
    QFETCH(QString, label);
    QFETCH(QString, name);
    QWidget *widget = m_fixture->find<QWidget>(qPrintable(control));
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), name);
    if (!label.isEmpty())
        QCOMPARE(m_fixture->find<QLabel>(qPrintable(label))->buddy(), widget);
    // Only Text8 may report the password-edit state. Every other control must report it false.
    QCOMPARE(accessible->state().passwordEdit, control == "Text8");
}

void TestKeyboard::accessibleDescriptions()
{
    for (QWidget *widget : m_fixture->window().findChildren<QWidget *>()) {
        // Every child widget is walked, but only push buttons and the template box are required to
        // have a description.
        if (!qobject_cast<QPushButton *>(widget) && widget->objectName() != "message")
            continue;
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
        // The failure message names the control that has no description.
        QVERIFY2(!accessible->text(QAccessible::Description).isEmpty(),
            qPrintable(widget->objectName()));
    }
}

void TestKeyboard::selectedTabIsExposed()
{
    QAccessibleInterface *row = QAccessible::queryAccessibleInterface(tabBar());
    // The tab row must be exposed as a page-tab list with one accessible child per tab.
    QCOMPARE(row->role(), QAccessible::PageTabList);
    QCOMPARE(row->childCount(), 3);
    // Which tab is selected and which has the focus, as a screen reader asks.
    const auto states = [row] {
        // Each tab adds its name followed by +selected and/or +focused and a space. The trailing
        // space is trimmed at the end.
        QString seen;
        for (int i = 0; i < row->childCount(); ++i) {
            const QAccessible::State state = row->child(i)->state();
            seen += row->child(i)->text(QAccessible::Name) + (state.selected ? "+selected" : "")
                + (state.focused ? "+focused" : "") + " ";
        }
        return seen.trimmed();
    };
    QVERIFY(tabBar()->hasFocus());
    // The single spaces show that the three names are Message, Setting and About. The window opens
    // on the middle tab, which is both selected and focused.
    QCOMPARE(states(), QString("Message Setting+selected+focused About"));
    // The key is sent to the top-level window, not to the tab bar. Selection and focus move from
    // index 1 to 2.
    QTest::keyClick(&m_fixture->window(), Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(states(), QString("Message Setting About+selected+focused"));
    QCOMPARE(row->child(2)->role(), QAccessible::PageTab);

    // With the caret in a box, the tab is still selected but not focused.
    m_fixture->showTab(1);
    m_fixture->find<QLineEdit>("Text9")->setFocus();
    // Selected still follows current index 1. Focused drops because the line edit holds focus.
    QCOMPARE(states(), QString("Message Setting+selected About"));

    // The press action opens a tab.
    row->child(0)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(tabBar()->currentIndex(), 0);
    // The selection moves with the press: the first child is selected and the second no longer is.
    QVERIFY(row->child(0)->state().selected);
    QVERIFY(!row->child(1)->state().selected);
}

QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
