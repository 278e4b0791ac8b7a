#pragma once

#include <QPlainTextDocumentLayout>

#include <optional>

// The template box's layout: each paragraph stands where its direction puts
// it. A paragraph that reads right to left (its first strong letter is
// Arabic or Hebrew, or the operator chose that direction for it with
// Ctrl+Right Shift) stands at the right edge; one that reads left to right
// at the left edge, as before. The plain-text layout underneath lays every
// paragraph out with the document's one option, left-aligned; the lines it
// makes are given their paragraph's alignment here, before they are drawn
// or hit, and a paragraph whose direction was chosen is laid out in that
// direction the first time. The text itself is never touched.
class ParagraphLayout : public QPlainTextDocumentLayout
{
    Q_OBJECT

public:
    explicit ParagraphLayout(QTextDocument *document);

    QRectF blockBoundingRect(const QTextBlock &block) const override;

protected:
    void documentChanged(int from, int charsRemoved, int charsAdded) override;

private:
    // The direction the paragraph is laid out in: the one chosen for it,
    // else the document's (its text's first strong letter decides).
    Qt::LayoutDirection directionOf(const QTextBlock &block) const;
    // Runs work (which may lay the paragraph out) with the document's
    // option in the paragraph's direction, so that it is laid out once, in
    // that direction.
    template<typename Work>
    void inItsDirection(const QTextBlock &block, Work work);
    void direct(const QTextBlock &block) const;

    // While the document's option is set for one paragraph's layout: the
    // document's own direction.
    std::optional<Qt::LayoutDirection> m_documentDirection;
};
