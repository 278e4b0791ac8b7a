// The window as the operator first sees it: every control in its place with
// its caption, font and focus order, the tabs, the menus and the skin.

#include "FileDialog.h"
#include "Fonts.h"
#include "PasswordBox.h"
#include "Skin.h"
#include "TabControl.h"
#include "Version.h"
#include "support/TestHome.h"
#include "support/WindowTest.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QTabBar>

class TestWindow : public TestCase
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void windowFrame();
    void controls_data();
    void controls();
    void tabs();
    void fonts();
    void captionsFit_data();
    void captionsFit();
    void passwordBox();
    void templateBox();
    void focusOrder_data();
    void focusOrder();
    void menus();
    void helpMenuRunsNothing();

private:
    // init() builds a new fixture for every test function, so no test sees state left by another.
    std::unique_ptr<WindowFixture> m_fixture;
};

void TestWindow::init()
{
    m_fixture = std::make_unique<WindowFixture>();
    m_fixture->open();
}

void TestWindow::cleanup()
{
    // Checked before the fixture is destroyed, so a test that leaves a message box open fails
    // here.
    QVERIFY2(!QApplication::activeModalWidget(), "a modal box was left open");
    m_fixture.reset();
}

void TestWindow::windowFrame()
{
    setting &w = m_fixture->window();
    QCOMPARE(w.objectName(), QString("setting"));
    QCOMPARE(w.windowTitle(), QString("Welcora V2.0 Setting"));
    QCOMPARE(displayVersion(), QString("1.00"));
    // 458 x 360 under the menu bar, and not resizable.
    QWidget *client = w.centralWidget();
    // The client area is 458 x 360 and starts on the row just under the menu bar (QRect::bottom()
    // is inclusive, hence + 1); equal minimum and maximum sizes mean the window cannot be resized.
    QCOMPARE(client->size(), QSize(458, 360));
    QCOMPARE(client->y(), w.menuBar()->geometry().bottom() + 1);
    QCOMPARE(w.minimumSize(), w.maximumSize());
    QCOMPARE(w.size(), QSize(458, 360 + w.menuBar()->height()));
    // The tab control in the client area.
    QCOMPARE(m_fixture->find<TabControl>("SSTab1")->geometry(), QRect(15, 24, 429, 313));
    // Centred on the screen.
    const QPoint offCentre = w.geometry().center() - w.screen()->availableGeometry().center();
    // One pixel of tolerance each way, since centring an odd difference in size cannot land
    // exactly.
    QVERIFY2(qAbs(offCentre.x()) <= 1 && qAbs(offCentre.y()) <= 1,
        qPrintable(QString("%1,%2").arg(offCentre.x()).arg(offCentre.y())));
    // Icon: one 32 x 32 image in 16 colours.
    QCOMPARE(w.windowIcon().availableSizes(), QList<QSize> {QSize(32, 32)});
    const QImage icon(":/welcora.png");
    // Format_Indexed8 with at most 16 table entries is how the 16-colour icon is checked.
    QCOMPARE(icon.format(), QImage::Format_Indexed8);
    QVERIFY(icon.colorCount() <= 16);
    // The file dialog, and the skin's style sheet, applied by Load.
    QCOMPARE(m_fixture->find<FileDialog>("CD1")->title(), QString("Find Zentaro Directory"));
    QVERIFY(m_fixture->find<Skin>("Skin1"));
    QFile sheet(":/skin/welcora.qss");
    QVERIFY(sheet.open(QIODevice::ReadOnly));
    // The applied style sheet must equal the resource file's text exactly.
    QCOMPARE(w.styleSheet(), QString::fromUtf8(sheet.readAll()));
}

void TestWindow::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QRect>("twips");
    QTest::addColumn<bool>("sizesItself");

    // Positions and sizes are given in twips and divided by 15 in controls() to get pixels;
    // autoSize marks labels that size themselves.
    auto row = [](const char *name, const char *kind, int page, const char *caption, int left,
                   int top, int width, int height, bool autoSize = false) {
        QTest::newRow(name) << QString(name) << QString(kind) << page << QString(caption)
                            << QRect(left, top, width, height) << autoSize;
    };
    // A null caption becomes an empty QString; it is never compared, because the caption checks in
    // controls() only cover labels, buttons and line edits.
    row("message", "TemplateBox", 0, nullptr, 120, 600, 6135, 3435);
    row("savebtn", "QPushButton", 0, "Save", 5100, 4140, 1155, 315);
    row("reloadbtn", "QPushButton", 0, "Reload", 3690, 4140, 1155, 315);
    row("testbtn", "QPushButton", 0, "Test", 2280, 4140, 1155, 315);
    row("Label9", "QLabel", 1, "Zentaro.ini Path:", 180, 600, 1230, 195, true);
    row("IniFilePath", "QLineEdit", 1, "", 1500, 540, 3795, 315);
    row("Brows", "QPushButton", 1, "Brows", 5400, 540, 855, 315);
    row("update", "QPushButton", 1, "Discover", 2280, 900, 1875, 315);
    row("Label6", "QLabel", 1, "User DB Data Source:", 180, 1560, 1590, 195, true);
    row("Text6", "QLineEdit", 1, "", 1800, 1500, 3495, 315);
    row("Label7", "QLabel", 1, "User DB Login User:", 180, 1920, 1455, 195, true);
    row("Text7", "QLineEdit", 1, "", 1800, 1860, 3495, 315);
    row("Label8", "QLabel", 1, "User DB Login PWD:", 180, 2280, 1515, 195, true);
    row("Text8", "PasswordBox", 1, "", 1800, 2220, 3495, 315);
    row("Label1", "QLabel", 1, "ISP Name", 180, 2640, 720, 195, true);
    row("Text9", "QLineEdit", 1, "", 1800, 2580, 3495, 315);
    row("save", "QPushButton", 1, "Save", 2280, 4080, 1875, 315);
    row("Label2", "QLabel", 2, "Welcora", 300, 600, 3135, 735);
    row("Label5", "QLabel", 2, "For more information please visit www.welcora.example", 360, 2760,
        4875, 255);
}

void TestWindow::controls()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(int, page);
    QFETCH(QString, caption);
    QFETCH(QRect, twips);
    QFETCH(bool, sizesItself);

    auto *tabs = m_fixture->find<TabControl>("SSTab1");
    QWidget *control = tabs->findChild<QWidget *>(name);
    QVERIFY(control);
    // The exact class name is compared, so a control that only derives from the expected class
    // fails.
    QCOMPARE(control->metaObject()->className(), kind.toLatin1());
    // The control must sit on the given page of the tab control, not just anywhere inside it.
    QVERIFY(tabs->page(page)->isAncestorOf(control));

    // Left and Top from the tab control's corner, tab row included.
    const QRect expected(qRound(twips.x() / 15.0), qRound(twips.y() / 15.0),
        qRound(twips.width() / 15.0), qRound(twips.height() / 15.0));
    // Mapped to the tab control's corner, so the tab row above the pages counts in the Top value;
    // for example savebtn at 5100, 4140 twips is expected at 340, 276 pixels.
    const QRect actual(control->mapTo(tabs, QPoint(0, 0)), control->size());
    // A label whose caption is wider than drawn may stand further left (as
    // far as it must: captionsFit).
    const bool xPlaced = sizesItself ? actual.x() <= expected.x() + 1 && actual.x() >= 2
                                     : qAbs(actual.x() - expected.x()) <= 1;
    // Self-sized labels may stand anywhere from x = 2 to one pixel right of the designed Left, and
    // their size is not checked; every other control must be within one pixel in position and
    // size.
    QVERIFY2(xPlaced && qAbs(actual.y() - expected.y()) <= 1,
        qPrintable(QString("at %1,%2").arg(actual.x()).arg(actual.y())));
    if (!sizesItself) {
        QVERIFY2(qAbs(actual.width() - expected.width()) <= 1
                && qAbs(actual.height() - expected.height()) <= 1,
            qPrintable(QString("%1 x %2").arg(actual.width()).arg(actual.height())));
    }

    // Only labels, buttons and line edits have their text compared; since these classes are
    // unrelated, at most one branch matches.
    if (auto *label = qobject_cast<QLabel *>(control))
        QCOMPARE(label->text(), caption);
    else if (auto *button = qobject_cast<QPushButton *>(control))
        QCOMPARE(button->text(), caption);
    else if (auto *box = qobject_cast<QLineEdit *>(control))
        QCOMPARE(box->text(), caption); // empty store: every box is empty
}

void TestWindow::tabs()
{
    auto *tabs = m_fixture->find<TabControl>("SSTab1");
    QCOMPARE(tabs->tabBar()->count(), 3);
    QCOMPARE(tabs->tabBar()->tabText(0), QString("Message"));
    QCOMPARE(tabs->tabBar()->tabText(1), QString("Setting"));
    QCOMPARE(tabs->tabBar()->tabText(2), QString("About"));
    // The tab row is 20 pixels high, matching the twips offsets used in controls().
    QCOMPARE(tabs->tabBar()->height(), 20);

    // Opens on Setting, focus on the tab control; the other tabs' controls are hidden.
    QCOMPARE(tabs->currentIndex(), 1);
    // Waits for the window to become active before reading the focus widget.
    QVERIFY(QTest::qWaitForWindowActive(&m_fixture->window()));
    QCOMPARE(QApplication::focusWidget(), tabs->tabBar());
    QVERIFY(m_fixture->find<QLineEdit>("IniFilePath")->isVisible());
    QVERIFY(!m_fixture->find<QPlainTextEdit>("message")->isVisible());
    QVERIFY(!m_fixture->find<QLabel>("Label2")->isVisible());

    // Switching tabs hides the controls of the page that was shown before.
    m_fixture->showTab(0);
    QCOMPARE(tabs->currentIndex(), 0);
    QVERIFY(m_fixture->find<QPlainTextEdit>("message")->isVisible());
    QVERIFY(!m_fixture->find<QLineEdit>("IniFilePath")->isVisible());
    m_fixture->showTab(2);
    QVERIFY(m_fixture->find<QLabel>("Label2")->isVisible());
    QVERIFY(!m_fixture->find<QPlainTextEdit>("message")->isVisible());
}

void TestWindow::fonts()
{
    // The requested family is always checked; the family actually resolved through QFontInfo is
    // only checked when the Tahoma file exists.
    const bool haveTahoma = QFile::exists("/usr/share/wine/fonts/tahoma.ttf");
    for (QWidget *w : {static_cast<QWidget *>(m_fixture->find<QPlainTextEdit>("message")),
             static_cast<QWidget *>(m_fixture->find<TabControl>("SSTab1")->tabBar()),
             static_cast<QWidget *>(m_fixture->find<QLabel>("Label6"))}) {
        QCOMPARE(w->font().family(), QString("Tahoma"));
        if (haveTahoma)
            QCOMPARE(QFontInfo(w->font()).family(), QString("Tahoma"));
    }
    // 8.25 points is checked as an exact floating value.
    QCOMPARE(m_fixture->find<QPlainTextEdit>("message")->font().pointSizeF(), 8.25);
    const QFont title = m_fixture->find<QLabel>("Label2")->font();
    QCOMPARE(title.family(), QString("Times New Roman"));
    QCOMPARE(title.pointSizeF(), 27.75);
    QCOMPARE(title.weight(), QFont::Bold);
    QVERIFY(!title.italic() && !title.underline());
    // Without Times New Roman installed, any family with "Serif" in its name is accepted.
    QVERIFY(QFontInfo(title).family().contains("Serif")
        || QFontInfo(title).family() == "Times New Roman");
}

void TestWindow::captionsFit_data()
{
    QTest::addColumn<bool>("withTahoma");
    QTest::newRow("Tahoma") << true;
    QTest::newRow("without Tahoma") << false;
}

void TestWindow::captionsFit()
{
    QFETCH(bool, withTahoma);
    // The guard restores the Tahoma file list even when a failed check returns early, so later
    // tests open with Tahoma again.
    const auto restore
        = qScopeGuard([] { Fonts::setTahomaFiles({"/usr/share/wine/fonts/tahoma.ttf"}); });
    if (!withTahoma) {
        // Clearing the list and reopening builds a window that has to use another font in place of
        // Tahoma.
        Fonts::setTahomaFiles({});
        m_fixture->open();
    }

    // Each label paired with the box to its right.
    const QList<QPair<const char *, const char *>> named = {{"Label9", "IniFilePath"},
        {"Label6", "Text6"}, {"Label7", "Text7"}, {"Label8", "Text8"}, {"Label1", "Text9"}};
    for (const auto &[labelName, boxName] : named) {
        auto *label = m_fixture->find<QLabel>(labelName);
        QWidget *box = m_fixture->find<QWidget>(boxName);
        // The caption must fit the label, the label must end before its box starts, and it must
        // keep at least 2 pixels from the page's left edge.
        QVERIFY2(
            label->fontMetrics().horizontalAdvance(label->text()) <= label->width(), labelName);
        QVERIFY2(label->geometry().right() < box->geometry().left(), labelName);
        QVERIFY2(label->x() >= 2, labelName);
        // Drawn in the dialog font as it is; only a stand-in for it may be
        // made smaller, and then by whole pixels, never to a size between
        // them (drawn with pixels missing).
        const QFont drawn = label->font();
        if (withTahoma) {
            QCOMPARE(drawn.pointSizeF(), Fonts::dialogFont().pointSizeF());
            // A pixelSize of -1 means the font is sized in points, not pixels.
            QCOMPARE(drawn.pixelSize(), -1);
        } else {
            // Without Tahoma, a label keeps the dialog font's point size or is set to a whole
            // pixel size of at least 8, in which case pointSizeF() is negative.
            QVERIFY2(drawn.pointSizeF() == Fonts::dialogFont().pointSizeF()
                    || (drawn.pixelSize() >= 8 && drawn.pointSizeF() < 0),
                labelName);
        }
        // Moved to the left only as far as it had to be.
        if (label->x() < 12)
            QCOMPARE(label->geometry().right(), box->x() - 3);
    }
    // Every button's caption plus 8 pixels of margin must fit its width.
    for (QPushButton *button : m_fixture->window().findChildren<QPushButton *>()) {
        QVERIFY2(button->fontMetrics().horizontalAdvance(button->text()) + 8 <= button->width(),
            qPrintable(button->objectName()));
    }
    for (const char *name : {"Label2", "Label5"}) {
        auto *label = m_fixture->find<QLabel>(name);
        // The two About labels may be 2 pixels shorter than their size hint, but not narrower.
        QVERIFY2(label->sizeHint().width() <= label->width()
                && label->sizeHint().height() <= label->height() + 2,
            name);
    }
    auto *tabBar = m_fixture->find<TabControl>("SSTab1")->tabBar();
    // Each tab's text must be strictly narrower than its tab.
    for (int i = 0; i < tabBar->count(); ++i)
        QVERIFY(tabBar->fontMetrics().horizontalAdvance(tabBar->tabText(i))
            < tabBar->tabRect(i).width());
}

void TestWindow::passwordBox()
{
    auto *box = m_fixture->find<PasswordBox>("Text8");
    box->setFocus();
    // The space is typed too; the text is kept as typed, shown as one asterisk per character, and
    // input methods are turned off for the box.
    QTest::keyClicks(box, "s3cr t");
    QCOMPARE(box->text(), QString("s3cr t"));
    QCOMPARE(box->displayText(), QString("******"));
    QCOMPARE(box->inputMethodQuery(Qt::ImEnabled).toBool(), false);
}

void TestWindow::templateBox()
{
    auto *box = m_fixture->find<QPlainTextEdit>("message");
    QCOMPARE(box->lineWrapMode(), QPlainTextEdit::NoWrap);
    QCOMPARE(box->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(box->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    // The default template's long lines (line 3 has 126 characters) are
    // not wrapped but scrolled to.
    m_fixture->showTab(0);
    // Polls until the horizontal range becomes positive.
    QTRY_VERIFY(box->horizontalScrollBar()->maximum() > 0);
    const QStringList lines = box->toPlainText().split('\n');
    // Index 2 is the third line of the default template.
    QCOMPARE(lines.at(2).size(), 126);
    // Equal counts mean no line of the template was broken into several layout lines.
    QCOMPARE(box->document()->lineCount(), lines.size());
}

void TestWindow::focusOrder_data()
{
    // order is the sequence of objectNames reached by pressing Tab from the tab bar, one press per
    // entry; "tabs" is where focus comes back to the tab bar, and on Setting the order is not top
    // to bottom.
    QTest::addColumn<int>("tab");
    QTest::addColumn<QStringList>("order");
    QTest::newRow("Message") << 0
                             << QStringList {"message", "savebtn", "reloadbtn", "testbtn", "tabs"};
    QTest::newRow("Setting") << 1
                             << QStringList {"IniFilePath", "Brows", "update", "Text7", "Text8",
                                    "Text6", "save", "Text9", "tabs"};
    QTest::newRow("About") << 2 << QStringList {"tabs"};
}

void TestWindow::focusOrder()
{
    QFETCH(int, tab);
    QFETCH(QStringList, order);
    setting &w = m_fixture->window();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    m_fixture->showTab(tab);
    QTabBar *tabs = m_fixture->find<TabControl>("SSTab1")->tabBar();
    tabs->setFocus();
    QStringList visited;
    for (int i = 0; i < order.size(); ++i) {
        // Each key goes to whatever has focus now, so the walk follows the real tab chain.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited.append(QApplication::focusWidget()->objectName());
    }
    QCOMPARE(visited, order);
}

void TestWindow::menus()
{
    setting &w = m_fixture->window();
    QList<QAction *> bar = w.menuBar()->actions();
    QCOMPARE(bar.size(), 2);
    QCOMPARE(bar[0]->text(), QString("&File"));
    QCOMPARE(bar[0]->menu()->objectName(), QString("Filemenu"));
    QCOMPARE(bar[1]->text(), QString("Help"));
    QCOMPARE(bar[1]->menu()->objectName(), QString("help1"));
    // The Help menu is present but disabled.
    QVERIFY(!bar[1]->isEnabled());

    QStringList items;
    for (QAction *a : bar[0]->menu()->actions() + bar[1]->menu()->actions()) {
        // Separators are recorded as "-"; no item may have a shortcut or be checkable.
        items.append(a->objectName() + "=" + (a->isSeparator() ? "-" : a->text()));
        QVERIFY(a->shortcut().isEmpty());
        QVERIFY(!a->isCheckable());
    }
    QCOMPARE(items,
        (QStringList {"svconf=Save Message", "re=Reload Message", "savconfig=Save Configuration",
            "testconn=&Test Connection", "sep=-", "ext=Exit", "Help2=Help", "About=About"}));
}

void TestWindow::helpMenuRunsNothing()
{
    for (const char *name : {"Help2", "About"}) {
        // readModal() reports whether a modal box appeared while the item was triggered; neither
        // Help item may show one.
        const ModalBox box = readModal([&] { m_fixture->trigger(name); });
        QVERIFY(!box.shown);
    }
    QVERIFY(m_fixture->window().isVisible());
    // Triggering the Help items must leave the fixture's folder without any file or folder.
    QCOMPARE(
        QDir(m_fixture->dir()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

QTEST_MAIN(TestWindow)
#include "tst_window.moc"
