#pragma once

#include <QObject>

class QWidget;

// Ctrl+Right Shift sets the paragraph (or the one-line box's line) the caret
// is in to read right to left, Ctrl+Left Shift back to left to right, as in
// the system's own edit boxes on Windows: for text whose first letter does
// not say which way it reads (a paragraph that starts with %username%).
// Only what is shown changes, never the text. The keys take effect as the
// Shift key is let go, and only when no other key came between, so
// Ctrl+Shift+arrow still selects; a mouse click between cancels them too.
class DirectionKeys : public QObject
{
    Q_OBJECT

public:
    // box: a one-line box, or the template box (which lays its paragraphs
    // out by their directions: ParagraphLayout).
    static void install(QWidget *box);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;

    Qt::Key m_armed = Qt::Key_unknown; // the direction key a Shift key let go would give
};
