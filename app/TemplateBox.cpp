#include "TemplateBox.h"

#include "ParagraphLayout.h"
#include "PlaceholderMarks.h"

#include <QHelpEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QToolTip>

namespace {

// The character format property that marks a shown line separator as a
// stand-in for another line end; its value is the character stood in for.
constexpr int StoodInFor = QTextFormat::UserProperty + 1;

// What the editor breaks a line at, besides CR LF.
bool breaksLine(QChar c)
{
    return c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar::ParagraphSeparator
        || c == QChar(0xFDD0) || c == QChar(0xFDD1);
}

// A line longer than this is marked only where it is in view: each mark is
// drawn as a pass over its line, and a long line may hold thousands.
constexpr int LongLine = 2000;

// How a mark looks.
QTextCharFormat markFormat(bool known)
{
    QTextCharFormat format;
    if (known) {
        format.setForeground(PlaceholderMarks::placeholderColour());
    } else {
        format.setForeground(PlaceholderMarks::warningColour().darker(130));
        format.setUnderlineStyle(QTextCharFormat::WaveUnderline);
        format.setUnderlineColor(PlaceholderMarks::warningColour());
    }
    return format;
}

} // namespace

TemplateBox::TemplateBox(QWidget *parent)
    : QPlainTextEdit(parent)
{
    // Each paragraph laid out by its own direction.
    auto *text = new QTextDocument(this);
    text->setDocumentLayout(new ParagraphLayout(text));
    setDocument(text);
    m_marks = new PlaceholderMarks(document());

    connect(m_marks, &PlaceholderMarks::unfilledChanged, this, &TemplateBox::describe);
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &TemplateBox::hintAtCaret);
    describe();

    // Text typed beside a stand-in must not take its mark.
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, [this] {
        if (!textCursor().hasSelection() && currentCharFormat().hasProperty(StoodInFor))
            setCurrentCharFormat(QTextCharFormat());
    });
}

void TemplateBox::setTemplate(const QString &text)
{
    // Lines end at CR LF only; every other line end is shown as a line
    // separator and remembered in its format.
    QString shown;
    shown.reserve(text.size());
    QList<QPair<int, QChar>> standIns;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')) {
            shown.append(QLatin1Char('\n'));
            ++i;
        } else if (breaksLine(c)) {
            standIns.append({int(shown.size()), c});
            shown.append(QChar::LineSeparator);
        } else {
            shown.append(c);
        }
    }
    setPlainText(shown);
    if (standIns.isEmpty())
        return;
    // Positions in the document count each line break as one character, as
    // 'shown' does.
    const bool undo = document()->isUndoRedoEnabled();
    document()->setUndoRedoEnabled(false);
    QTextCursor cursor(document());
    for (const auto &[position, original] : standIns) {
        cursor.setPosition(position);
        cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
        QTextCharFormat mark;
        mark.setProperty(StoodInFor, QString(original));
        cursor.mergeCharFormat(mark);
    }
    document()->setUndoRedoEnabled(undo);
    document()->setModified(false);
}

QString TemplateBox::templateText() const
{
    return text(false);
}

QString TemplateBox::shownText() const
{
    return text(true);
}

QString TemplateBox::text(bool withChosenDirections) const
{
    QString text;
    text.reserve(document()->characterCount() + document()->blockCount());
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        if (block != document()->begin())
            text.append(QLatin1String("\r\n"));
        const Qt::LayoutDirection chosen = block.blockFormat().layoutDirection();
        if (withChosenDirections && chosen != Qt::LayoutDirectionAuto) {
            text.append(chosen == Qt::RightToLeft ? QChar(0x200F) : QChar(0x200E));
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            QString part = fragment.text();
            const QString original = fragment.charFormat().stringProperty(StoodInFor);
            if (original.size() == 1)
                part.replace(QChar::LineSeparator, original.at(0));
            text.append(part);
        }
    }
    return text;
}

bool TemplateBox::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        const QTextCursor at = cursorForPosition(help->pos());
        const QString tip = PlaceholderMarks::adviceAt(at.block(), at.positionInBlock());
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, viewport());
        return true;
    }
    return QPlainTextEdit::viewportEvent(event);
}

QStringList TemplateBox::unfilledPlaceholders() const
{
    QStringList words = m_marks->unfilled();
    for (QString &word : words)
        word = PlaceholderMarks::withAdvice(word);
    return words;
}

void TemplateBox::describe()
{
    QString description = tr("The message the sender sends. It fills in %username%, %IP%, "
                             "%TimeInit% and %timeleft%.");
    const QStringList unfilled = unfilledPlaceholders();
    if (!unfilled.isEmpty())
        description
            += tr(" Not filled in by the sender: %1.").arg(unfilled.join(QStringLiteral(", ")));
    setAccessibleDescription(description);
}

void TemplateBox::paintEvent(QPaintEvent *event)
{
    markWhatIsInView();
    QPlainTextEdit::paintEvent(event);
}

void TemplateBox::markWhatIsInView()
{
    // The marks are drawn over the text, not laid out with it, and only
    // those in view are given: the lines keep the layout of plain text.
    QList<Placeholder> wanted; // placed in the template

    const QPointF offset = contentOffset();
    const int left = horizontalScrollBar()->value();
    const int width = viewport()->width();
    for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
        if (blockBoundingGeometry(block).translated(offset).top() > viewport()->height())
            break;
        int from = 0, to = block.length();
        const QTextLayout *layout = block.layout();
        if (block.length() > LongLine && layout && layout->lineCount() == 1) {
            // A screen's width to either side, so that a mark is in place
            // before it scrolls into view.
            const QTextLine line = layout->lineAt(0);
            from = line.xToCursor(left - width);
            to = line.xToCursor(left + 2 * width);
        }
        for (const Placeholder &p : PlaceholderMarks::inLine(block)) {
            if (p.start + p.length > from && p.start < to) {
                wanted.append({block.position() + p.start, p.length, p.known});
            }
        }
    }

    // The marks shown move with the text as it is edited; most keys leave
    // them as they are wanted.
    const QList<QTextEdit::ExtraSelection> shown = extraSelections();
    const bool same = std::equal(wanted.begin(), wanted.end(), shown.begin(), shown.end(),
        [](const Placeholder &w, const QTextEdit::ExtraSelection &s) {
            return s.cursor.selectionStart() == w.start
                && s.cursor.selectionEnd() == w.start + w.length
                && s.format.hasProperty(QTextFormat::TextUnderlineStyle) != w.known;
        });
    if (same)
        return;
    QList<QTextEdit::ExtraSelection> marks;
    marks.reserve(wanted.size());
    const QTextCharFormat known = markFormat(true), unknown = markFormat(false);
    for (const Placeholder &w : wanted) {
        QTextCursor cursor(document());
        cursor.setPosition(w.start);
        cursor.setPosition(w.start + w.length, QTextCursor::KeepAnchor);
        marks.append({cursor, w.known ? known : unknown});
    }
    setExtraSelections(marks);
}

void TemplateBox::keyReleaseEvent(QKeyEvent *event)
{
    QPlainTextEdit::keyReleaseEvent(event);
    // A tip is put away at every key; the caret's comes back once the key
    // that moved it is let go.
    showCaretHint();
}

void TemplateBox::showCaretHint()
{
    if (!m_caretHint.isEmpty())
        QToolTip::showText(
            viewport()->mapToGlobal(cursorRect().bottomLeft()), m_caretHint, viewport());
}

void TemplateBox::hintAtCaret()
{
    const QTextCursor caret = textCursor();
    const QString hint = caret.hasSelection()
        ? QString()
        : PlaceholderMarks::adviceAt(caret.block(), caret.positionInBlock());
    if (hint == m_caretHint)
        return;
    if (hint.isEmpty() && QToolTip::text() == m_caretHint)
        QToolTip::hideText();
    m_caretHint = hint;
    showCaretHint();
}
