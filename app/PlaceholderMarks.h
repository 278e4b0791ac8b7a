#pragma once

#include <QColor>
#include <QObject>
#include <QStringList>

#include <memory>

class QTextBlock;
class QTextDocument;

// A %word% of the template: one the sender fills in, or any other, which the
// sender leaves as it is and the customer would see (most likely a typo).
struct Placeholder
{
    int start = 0; // in its line, or in the template where so said
    int length = 0;
    bool known = false;
};

// Finds the placeholders of a template as it is edited. What a line holds is
// kept with the line, so an edit costs a scan of the lines it touched, and
// the words the sender will not fill in are counted over the whole template.
// Only finds: the text is never changed, nor laid out again.
class PlaceholderMarks : public QObject
{
    Q_OBJECT

public:
    explicit PlaceholderMarks(QTextDocument *document);
    ~PlaceholderMarks() override;

    static const QStringList &knownPlaceholders();
    // The known placeholder closest to word (which includes its % signs).
    static QString nearestPlaceholder(const QString &word);
    // "%usrname% (did you mean %username%?)"
    static QString withAdvice(const QString &word);

    static QColor placeholderColour() { return {0, 110, 40}; }
    static QColor warningColour() { return {220, 0, 0}; }

    // What the line holds, in order.
    static QList<Placeholder> inLine(const QTextBlock &block);
    // Advice for the operator about the %word% at this place, or "".
    static QString adviceAt(const QTextBlock &block, int positionInBlock);
    // Every word of the template the sender does not fill in, once each, in
    // alphabetical order.
    QStringList unfilled() const;

signals:
    // A word the sender does not fill in came into the template or left it.
    void unfilledChanged();

private:
    void rescan(int from, int charsRemoved, int charsAdded);

    struct Tally;
    class LineData;
    std::shared_ptr<Tally> m_tally;
};
