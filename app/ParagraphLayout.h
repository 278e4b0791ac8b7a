#pragma once

#include <QPlainTextDocumentLayout>

// The template box's layout: each paragraph stands where its direction puts
// it. A paragraph that reads right to left (its first strong letter is
// Arabic or Hebrew, or the operator chose that direction for it with
// Ctrl+Right Shift) stands at the right edge; one that reads left to right
// at the left edge, as before. The plain-text layout underneath lays every
// paragraph out with the document's one option, left-aligned; the lines it
// makes are given their paragraph's direction and alignment here, before
// they are drawn or hit. The text itself is never touched.
class ParagraphLayout : public QPlainTextDocumentLayout
{
    Q_OBJECT

public:
    explicit ParagraphLayout(QTextDocument *document);

    QRectF blockBoundingRect(const QTextBlock &block) const override;

protected:
    void documentChanged(int from, int charsRemoved, int charsAdded) override;

private:
    static void direct(const QTextBlock &block);
};
