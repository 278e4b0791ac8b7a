// Templates written right to left, through the real window: each paragraph
// stands where its direction puts it, the direction keys choose it for a
// paragraph whose first letter does not, and nothing of the text changes.

#include "StoreEntries.h"
#include "support/TestHome.h"
#include "support/WindowTest.h"

#include <QAccessible>
#include <QApplication>
#include <QGlyphRun>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRawFont>
#include <QScrollArea>
#include <QTextBlock>

#include <climits>

namespace {

enum class Side { Left, Right };

// The paragraphs of the table, each a row of its own; typed into the box
// together, one line each.
struct Paragraph
{
    const char *name;
    QString text;
    Side side;
};

const QList<Paragraph> &paragraphs()
{
    static const QList<Paragraph> rows = {
        {"Persian", QString::fromUtf8("سلام %username% عزیز"), Side::Right},
        {"Arabic", QString::fromUtf8("مرحبا %username%، عنوانك %IP%"), Side::Right},
        {"Latin after them", QStringLiteral("Dear %username%, your IP is %IP%"), Side::Left},
        {"starts with a placeholder", QString::fromUtf8("%username% عزیز، خوش آمدید"), Side::Left},
        {"mixed words and digits, Arabic first", QString::fromUtf8("رصيدك 120 دقيقة من %TimeInit%"),
            Side::Right},
        {"mixed words and digits, Latin first", QString::fromUtf8("IP 10.0.0.1 مرحبا %IP%"),
            Side::Left},
    };
    return rows;
}

// A key event as the keyboard gives it, with the system's word for which
// Shift key it is.
void sendShift(QWidget *to, QEvent::Type type, bool right)
{
#ifdef Q_OS_WIN
    const quint32 scanCode = right ? 0x36 : 0x2A, virtualKey = 0x10;
#else
    const quint32 scanCode = right ? 62 : 50, virtualKey = right ? 0xffe2 : 0xffe1;
#endif
    QKeyEvent key(
        type, Qt::Key_Shift, Qt::ControlModifier | Qt::ShiftModifier, scanCode, virtualKey, 0);
    QApplication::sendEvent(to, &key);
}

// Ctrl+Right Shift (or Left), pressed and let go as an operator does.
void directionKey(QWidget *to, bool right)
{
    QKeyEvent control(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    QApplication::sendEvent(to, &control);
    sendShift(to, QEvent::KeyPress, right);
    sendShift(to, QEvent::KeyRelease, right);
    QKeyEvent released(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
    QApplication::sendEvent(to, &released);
}

} // namespace

class TestRightToLeft : public TestCase
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void eachParagraphByItsDirection_data();
    void eachParagraphByItsDirection();
    void directionKeys();
    void anythingBetweenIsNotADirectionKey_data();
    void anythingBetweenIsNotADirectionKey();
    void oneLineBoxes_data();
    void oneLineBoxes();
    void oneLineBoxChosenDirection();

private:
    QPlainTextEdit *box() { return m_fixture->find<QPlainTextEdit>("message"); }
    // Every paragraph of the table typed into the box, a line each.
    void typeAll();
    QTextBlock paragraph(int index) { return box()->document()->findBlockByNumber(index); }
    // Where the paragraph's first letter stands in the box: the caret's
    // place before it.
    int startX(const QTextBlock &block);
    Side sideOf(const QTextBlock &block);

    std::unique_ptr<WindowFixture> m_fixture;
};

void TestRightToLeft::init()
{
    m_fixture = std::make_unique<WindowFixture>();
    m_fixture->open();
    m_fixture->showTab(0);
}

void TestRightToLeft::cleanup()
{
    QVERIFY2(!QApplication::activeModalWidget(), "a modal box was left open");
    m_fixture.reset();
}

void TestRightToLeft::typeAll()
{
    box()->setFocus();
    box()->selectAll();
    QTest::keyClick(box(), Qt::Key_Delete);
    for (const Paragraph &p : paragraphs()) {
        if (&p != &paragraphs().first())
            QTest::keyClick(box(), Qt::Key_Return);
        for (const QChar c : p.text)
            QTest::sendKeyEvent(QTest::Click, box(), Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    box()->moveCursor(QTextCursor::Start);
    box()->viewport()->repaint();
}

int TestRightToLeft::startX(const QTextBlock &block)
{
    QTextCursor at(block);
    return box()->cursorRect(at).center().x();
}

Side TestRightToLeft::sideOf(const QTextBlock &block)
{
    // Where the paragraph stands: from its leftmost letter to its rightmost,
    // against the edge it keeps to, with the box's margin (and, where a run
    // of the other direction ends the line, a space's width more).
    int left = INT_MAX, right = INT_MIN;
    for (int at = block.position(); at < block.position() + block.length(); ++at) {
        QTextCursor cursor(box()->document());
        cursor.setPosition(at);
        const int x = box()->cursorRect(cursor).center().x();
        left = qMin(left, x);
        right = qMax(right, x);
    }
    const int width = box()->viewport()->width();
    constexpr int Margin = 16;
    if (right >= width - Margin && left > Margin)
        return Side::Right;
    if (left <= Margin && right < width - Margin)
        return Side::Left;
    QTest::qFail(qPrintable(QStringLiteral("\"%1\" stands from x %2 to x %3 in a box %4 wide")
                                .arg(block.text())
                                .arg(left)
                                .arg(right)
                                .arg(width)),
        __FILE__, __LINE__);
    return Side::Left;
}

void TestRightToLeft::eachParagraphByItsDirection_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < paragraphs().size(); ++i)
        QTest::newRow(paragraphs()[i].name) << i;
}

void TestRightToLeft::eachParagraphByItsDirection()
{
    QFETCH(int, index);
    const Paragraph &expected = paragraphs()[index];
    typeAll();
    const QTextBlock block = paragraph(index);
    QCOMPARE(block.text(), expected.text);
    QCOMPARE(sideOf(block), expected.side);
    // Read from its edge: the first letter stands there.
    const int edge = expected.side == Side::Right ? box()->viewport()->width() : 0;
    QVERIFY2(qAbs(startX(block) - edge) <= 10, qPrintable(QString::number(startX(block))));

    // Every letter is drawn with a glyph of its own, none as an empty box.
    const QTextLayout *layout = block.layout();
    for (const QGlyphRun &run : layout->glyphRuns()) {
        const QList<quint32> glyphs = run.glyphIndexes();
        QVERIFY2(!glyphs.contains(0),
            qPrintable(QStringLiteral("\"%1\" has a letter %2 has no glyph for")
                           .arg(expected.text, run.rawFont().familyName())));
    }

    // The placeholders are marked on their own words.
    const QList<QTextEdit::ExtraSelection> marks = box()->extraSelections();
    QStringList marked;
    for (const QTextEdit::ExtraSelection &mark : marks) {
        if (box()->document()->findBlock(mark.cursor.selectionStart()) == block)
            marked.append(mark.cursor.selectedText());
    }
    QStringList placeholders;
    for (const QString word : {"%username%", "%IP%", "%TimeInit%"}) {
        if (expected.text.contains(word))
            placeholders.append(word);
    }
    std::sort(marked.begin(), marked.end());
    std::sort(placeholders.begin(), placeholders.end());
    QCOMPARE(marked, placeholders);

    // Home and End go to the paragraph's start and end, whichever side they
    // stand on.
    QTextCursor inside(block);
    inside.setPosition(block.position() + 4);
    box()->setTextCursor(inside);
    QTest::keyClick(box(), Qt::Key_Home);
    QCOMPARE(box()->textCursor().position(), block.position());
    QTest::keyClick(box(), Qt::Key_End);
    QCOMPARE(box()->textCursor().position(), block.position() + block.length() - 1);

    // A screen reader reads the text in the order it was written.
    QAccessibleTextInterface *text = QAccessible::queryAccessibleInterface(box())->textInterface();
    QVERIFY(text);
    QVERIFY(text->text(0, text->characterCount()).contains(expected.text));
}

void TestRightToLeft::directionKeys()
{
    typeAll();
    QStringList lines;
    for (const Paragraph &p : paragraphs())
        lines.append(p.text);
    const QString typed = lines.join("\r\n");
    const int index = 3; // starts with %username%: reads left to right by its first letter
    QCOMPARE(sideOf(paragraph(index)), Side::Left);

    QTextCursor inside(paragraph(index));
    inside.movePosition(QTextCursor::EndOfBlock);
    box()->setTextCursor(inside);
    directionKey(box(), true);
    box()->viewport()->repaint();
    QCOMPARE(sideOf(paragraph(index)), Side::Right);
    // It stays so as it is typed in (laid out again at each key, in its
    // chosen direction), and so do its neighbours.
    QTest::keyClick(box(), Qt::Key_Period);
    box()->viewport()->repaint();
    QCOMPARE(sideOf(paragraph(index)), Side::Right);
    QTest::keyClick(box(), Qt::Key_Backspace);
    box()->viewport()->repaint();
    QCOMPARE(sideOf(paragraph(index)), Side::Right);
    // Only that paragraph, and only what is shown.
    QCOMPARE(sideOf(paragraph(index + 1)), paragraphs()[index + 1].side);
    QCOMPARE(sideOf(paragraph(index - 1)), Side::Left);
    QCOMPARE(box()->toPlainText().replace("\n", "\r\n"), typed);

    // Test shows the paragraph as the box does; the template is unchanged.
    const ModalBox preview = readModal([&] { m_fixture->click("testbtn"); },
        [&](QMessageBox &shown) {
            const QLabel *label = shown.findChild<QLabel *>("previewText");
            QVERIFY(label);
            const QString text = label->text();
            QCOMPARE(text.split("\r\n").at(index), QChar(0x200F) + paragraphs()[index].text);
        });
    QCOMPARE(preview.text, typed);

    directionKey(box(), false);
    box()->viewport()->repaint();
    QCOMPARE(sideOf(paragraph(index)), Side::Left);
    // Arabic set left to right by choice stands at the left edge.
    box()->setTextCursor(QTextCursor(paragraph(0)));
    directionKey(box(), false);
    box()->viewport()->repaint();
    QCOMPARE(sideOf(paragraph(0)), Side::Left);

    // The stored bytes are what was typed, whatever the keys showed.
    // (Where the sender reads in a code page without these letters, Save
    // warns of it, and saves all the same.)
    const ModalBox saved = readModal([&] { m_fixture->click("savebtn"); });
    QVERIFY2(
        !saved.shown || (saved.icon == QMessageBox::Warning && saved.text.contains("cannot hold")),
        qPrintable(saved.text));
    QCOMPARE(m_fixture->store().ReadSetting(Store::Message).toUtf8(), typed.toUtf8());
}

void TestRightToLeft::anythingBetweenIsNotADirectionKey_data()
{
    // What comes between Ctrl+Right Shift and letting Shift go.
    QTest::addColumn<bool>("click");
    QTest::newRow("Ctrl+Shift+Right, a selection") << false;
    QTest::newRow("a mouse click") << true;
}

void TestRightToLeft::anythingBetweenIsNotADirectionKey()
{
    QFETCH(bool, click);
    typeAll();
    const int index = 3; // starts with %username%: reads left to right by its first letter
    box()->setTextCursor(QTextCursor(paragraph(click ? 0 : index)));
    QKeyEvent control(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    QApplication::sendEvent(box(), &control);
    sendShift(box(), QEvent::KeyPress, true);
    if (click) {
        const QPoint at = box()->cursorRect(QTextCursor(paragraph(index))).center();
        QTest::mouseClick(
            box()->viewport(), Qt::LeftButton, Qt::ControlModifier | Qt::ShiftModifier, at);
    } else {
        QTest::keyClick(box(), Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
    }
    sendShift(box(), QEvent::KeyRelease, true);
    box()->viewport()->repaint();
    QVERIFY(click || box()->textCursor().hasSelection());
    QCOMPARE(box()->textCursor().block().blockNumber(), index);
    QCOMPARE(sideOf(paragraph(index)), Side::Left);
    QCOMPARE(paragraph(index).blockFormat().layoutDirection(), Qt::LayoutDirectionAuto);
}

void TestRightToLeft::oneLineBoxes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("rightToLeft");
    QTest::newRow("ISP name in Persian") << "Text9" << QString::fromUtf8("اینترنت پارس") << true;
    QTest::newRow("ISP name in Latin") << "Text9"
                                       << "Example Net" << false;
    QTest::newRow("user starting with digits, then Arabic")
        << "Text7" << QString::fromUtf8("123 مستخدم") << true;
}

void TestRightToLeft::oneLineBoxes()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(bool, rightToLeft);
    m_fixture->showTab(1);
    m_fixture->type(name.toLatin1().constData(), text);
    auto *line = m_fixture->find<QLineEdit>(name.toLatin1().constData());
    line->setCursorPosition(0);
    line->repaint();
    const int start = line->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
    const int middle = line->width() / 2;
    QVERIFY2(rightToLeft ? start > middle : start < middle,
        qPrintable(
            QStringLiteral("its first letter stands at x %1 of %2").arg(start).arg(line->width())));
    QCOMPARE(line->text(), text);
}

void TestRightToLeft::oneLineBoxChosenDirection()
{
    // A name that starts with Latin letters reads left to right by itself;
    // Ctrl+Right Shift sets the line right to left, Ctrl+Left Shift back.
    m_fixture->showTab(1);
    const QString name = QString::fromUtf8("ADSL پارس");
    m_fixture->type("Text9", name);
    auto *line = m_fixture->find<QLineEdit>("Text9");
    const auto startX = [line] {
        line->setCursorPosition(0);
        line->repaint();
        return line->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
    };
    QVERIFY(startX() < line->width() / 2);
    directionKey(line, true);
    QVERIFY2(startX() > line->width() / 2, qPrintable(QString::number(startX())));
    directionKey(line, false);
    QVERIFY(startX() < line->width() / 2);
    QCOMPARE(line->text(), name);
}

QTEST_MAIN(TestRightToLeft)
#include "tst_righttoleft.moc"
