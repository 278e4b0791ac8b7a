#include "ParagraphLayout.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <vector>

ParagraphLayout::ParagraphLayout(QTextDocument *document)
    : QPlainTextDocumentLayout(document)
{ }

Qt::LayoutDirection ParagraphLayout::directionOf(const QTextBlock &block) const
{
    const Qt::LayoutDirection chosen
        = block.isValid() ? block.blockFormat().layoutDirection() : Qt::LayoutDirectionAuto;
    if (chosen != Qt::LayoutDirectionAuto)
        return chosen;
    return m_documentDirection ? *m_documentDirection
                               : document()->defaultTextOption().textDirection();
}

template<typename Work>
void ParagraphLayout::inItsDirection(const QTextBlock &block, Work work)
{
    // The layout underneath lays a paragraph out with the document's
    // option: given the paragraph's direction for that moment, it lays the
    // paragraph out once, in that direction, rather than once in the
    // text's and again here. Setting the option tells this layout the
    // whole document changed; that is not so, and it is let pass. What the
    // box does meanwhile (its scroll bars ask other paragraphs for their
    // places) comes here again for each of them, with its own direction.
    const Qt::LayoutDirection wanted = directionOf(block);
    QTextDocument *doc = document();
    const QTextOption before = doc->defaultTextOption();
    if (before.textDirection() == wanted) {
        work();
        return;
    }
    const bool outermost = !m_documentDirection;
    if (outermost)
        m_documentDirection = before.textDirection();
    QTextOption option = before;
    option.setTextDirection(wanted);
    doc->setDefaultTextOption(option);
    work();
    doc->setDefaultTextOption(before);
    if (outermost)
        m_documentDirection.reset();
}

QRectF ParagraphLayout::blockBoundingRect(const QTextBlock &block) const
{
    // The layout underneath lays a paragraph out when it is first asked for
    // its place, so every line is directed here before it is drawn or hit.
    QRectF rect;
    const auto place = [&] { rect = QPlainTextDocumentLayout::blockBoundingRect(block); };
    if (block.isValid() && block.layout() && block.layout()->lineCount() == 0)
        const_cast<ParagraphLayout *>(this)->inItsDirection(block, place);
    else
        place();
    direct(block);
    return rect;
}

void ParagraphLayout::documentChanged(int from, int charsRemoved, int charsAdded)
{
    if (m_documentDirection)
        return; // the option set for one paragraph's layout, not a change of the text
    // A change within one paragraph is laid out at once, underneath; one
    // across paragraphs when each is next asked for its place.
    const QTextDocument *doc = document();
    const QTextBlock first = doc->findBlock(from);
    const QTextBlock last = doc->findBlock(qMax(0, from + charsRemoved + charsAdded - 1));
    const auto change
        = [&] { QPlainTextDocumentLayout::documentChanged(from, charsRemoved, charsAdded); };
    if (first == last)
        inItsDirection(first, change);
    else
        change();
    // A change of text or of a paragraph's chosen direction: the paragraphs
    // it touched were laid out again.
    for (QTextBlock block = doc->findBlock(from);
         block.isValid() && block.position() <= from + charsAdded; block = block.next())
        direct(block);
}

void ParagraphLayout::direct(const QTextBlock &block) const
{
    QTextLayout *layout = block.layout();
    if (!layout || layout->lineCount() == 0)
        return; // not laid out yet: directed when it is
    QTextOption option = layout->textOption();
    const Qt::LayoutDirection direction = directionOf(block);
    if (option.textDirection() != direction) {
        // Laid out in another direction where the box asked for it directly
        // (QPlainTextDocumentLayout::ensureBlockLayout). The letters
        // are ordered by the paragraph's direction as the lines are made:
        // make them again in that direction, in the same places (lines break
        // only where the text breaks them, so there are as many).
        struct Placed
        {
            qreal width;
            QPointF position;
        };
        std::vector<Placed> lines;
        for (int i = 0; i < layout->lineCount(); ++i)
            lines.push_back({layout->lineAt(i).width(), layout->lineAt(i).position()});
        option.setTextDirection(direction);
        layout->setTextOption(option);
        layout->beginLayout();
        for (const Placed &placed : lines) {
            QTextLine line = layout->createLine();
            if (!line.isValid())
                break;
            line.setLeadingIncluded(true);
            line.setLineWidth(placed.width);
            line.setPosition(placed.position);
        }
        layout->endLayout();
    }
    // A right-to-left paragraph stands at the right edge, but one wider than
    // the box starts at the left, where the box scrolls from: right-aligned,
    // its start would lie beyond reach.
    bool fits = true;
    for (int i = 0; i < layout->lineCount(); ++i) {
        const QTextLine line = layout->lineAt(i);
        fits = fits && line.naturalTextWidth() <= line.width();
    }
    // The direction chosen for it, else its text's (the first strong letter's).
    const bool right = block.textDirection() == Qt::RightToLeft && fits;
    const Qt::Alignment alignment = right ? Qt::AlignRight : Qt::AlignLeft;
    if (option.alignment() != alignment) {
        option.setAlignment(alignment);
        layout->setTextOption(option);
    }
}
