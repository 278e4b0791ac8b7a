#include "ParagraphLayout.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <vector>

ParagraphLayout::ParagraphLayout(QTextDocument *document)
    : QPlainTextDocumentLayout(document)
{ }

QRectF ParagraphLayout::blockBoundingRect(const QTextBlock &block) const
{
    // The layout underneath lays a paragraph out when it is first asked for
    // its place, so every line is directed here before it is drawn or hit.
    const QRectF rect = QPlainTextDocumentLayout::blockBoundingRect(block);
    direct(block);
    return rect;
}

void ParagraphLayout::documentChanged(int from, int charsRemoved, int charsAdded)
{
    QPlainTextDocumentLayout::documentChanged(from, charsRemoved, charsAdded);
    // A change of text or of a paragraph's chosen direction: the paragraphs
    // it touched were laid out again.
    const QTextDocument *doc = document();
    for (QTextBlock block = doc->findBlock(from);
         block.isValid() && block.position() <= from + charsAdded; block = block.next())
        direct(block);
}

void ParagraphLayout::direct(const QTextBlock &block)
{
    QTextLayout *layout = block.layout();
    if (!layout || layout->lineCount() == 0)
        return; // not laid out yet: directed when it is
    QTextOption option = layout->textOption();
    const Qt::LayoutDirection chosen = block.blockFormat().layoutDirection();
    if (chosen != Qt::LayoutDirectionAuto && option.textDirection() != chosen) {
        // The letters are ordered by the paragraph's direction as the lines
        // are made: make them again in that direction, in the same places
        // (lines break only where the text breaks them, so there are as many).
        struct Placed
        {
            qreal width;
            QPointF position;
        };
        std::vector<Placed> lines;
        for (int i = 0; i < layout->lineCount(); ++i)
            lines.push_back({layout->lineAt(i).width(), layout->lineAt(i).position()});
        option.setTextDirection(chosen);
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
