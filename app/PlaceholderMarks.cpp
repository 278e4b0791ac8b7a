/*
 * Keeps, for each line of a document, the %word% placeholders it holds and whether the sender
 * fills each in, with a count of the words it does not fill. rescan runs on every contents change,
 * scans the changed lines again and stores the result as each block's user data. A LineData adds
 * its unknown words to the shared Tally when it is made and takes them out when it is destroyed,
 * so the counts follow the lines as Qt frees their data. unfilledChanged is emitted only when a
 * word enters or leaves the tally.
 */
#include "PlaceholderMarks.h"

#include <QHash>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <numeric>

namespace {

// Case-insensitive edit distance: "%timeLeft%" is one step from "%timeleft%".
int editDistance(const QString &a, const QString &b)
{
    const QString x = a.toLower(), y = b.toLower();
    QList<int> row(y.size() + 1);
    std::iota(row.begin(), row.end(), 0);
    // One row of the table is kept: row[j] is the distance from the first i letters of x to the
    // first j of y, and diagonal holds the previous row's row[j-1]. Example: "ab" against "b"
    // gives 1, one deletion.
    for (qsizetype i = 1; i <= x.size(); ++i) {
        int diagonal = row[0];
        row[0] = int(i);
        for (qsizetype j = 1; j <= y.size(); ++j) {
            const int above = row[j];
            row[j]
                = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (x[i - 1] == y[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[y.size()];
}

bool isWordCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
}

// Every %word% (ASCII letters, digits, '_') of the line, left to right, as
// the sender looks for them: a '%' that starts no word is passed over.
QList<Placeholder> scan(QStringView text, QStringList &unknownWords)
{
    QList<Placeholder> found;
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size) {
        if (text[i] != QLatin1Char('%')) {
            ++i;
            continue;
        }
        qsizetype end = i + 1;
        while (end < size && isWordCharacter(text[end]))
            ++end;
        // A '%' followed by no word, by the end of the text or by a word with no closing '%'
        // starts no placeholder. After a bare '%' the scan moves on by one; after a word it
        // resumes where the word stopped. Example: in "50% %IP%" the '%' at 2 is passed over and
        // "%IP%" is found at 4.
        if (end == i + 1 || end == size || text[end] != QLatin1Char('%')) {
            i = end == i + 1 ? i + 1 : end;
            continue;
        }
        const QStringView word = text.mid(i, end + 1 - i);
        const QStringList &known = PlaceholderMarks::knownPlaceholders();
        // The match against the known names is exact in case, unlike the distance, so "%ip%"
        // counts as unknown.
        const bool isKnown = std::find(known.begin(), known.end(), word) != known.end();
        // Start and length count UTF-16 units within the line, both '%' included.
        found.append({int(i), int(word.size()), isKnown});
        if (!isKnown)
            unknownWords.append(word.toString());
        i = end + 1;
    }
    return found;
}

} // namespace

// How often each word the sender does not fill in stands in the template.
struct PlaceholderMarks::Tally
{
    QHash<QString, int> counts;
    bool changed = false;

    void add(const QString &word, int step)
    {
        // count == step holds only when a word has just come in (0 to 1), and count == 0 only when
        // it has just gone. Those are the two cases that change the set of unfilled words.
        const int count = counts.value(word) + step;
        if (count == 0)
            counts.remove(word);
        else
            counts.insert(word, count);
        if (count == 0 || count == step)
            changed = true;
    }
};

// What one line holds. A line that goes (joined to another, deleted, the
// whole text replaced) takes its words out of the tally.
class PlaceholderMarks::LineData : public QTextBlockUserData
{
public:
    LineData(std::shared_ptr<Tally> tally, QList<Placeholder> found, QStringList unknown)
        : found(std::move(found))
        , m_tally(std::move(tally))
        , m_unknown(std::move(unknown))
    {
        // The counts are raised here, before setUserData frees the line's old data, which is what
        // rescan relies on.
        for (const QString &word : m_unknown)
            m_tally->add(word, 1);
    }
    ~LineData() override
    {
        for (const QString &word : m_unknown)
            m_tally->add(word, -1);
    }

    const QList<Placeholder> found;

private:
    std::shared_ptr<Tally> m_tally;
    const QStringList m_unknown;
};

PlaceholderMarks::PlaceholderMarks(QTextDocument *document)
    : QObject(document)
    , m_tally(std::make_shared<Tally>())
{
    connect(document, &QTextDocument::contentsChange, this, &PlaceholderMarks::rescan);
    // The whole document is scanned once at the start, so lines already present get their data.
    rescan(0, 0, document->characterCount());
}

PlaceholderMarks::~PlaceholderMarks() = default;

const QStringList &PlaceholderMarks::knownPlaceholders()
{
    static const QStringList known {QStringLiteral("%username%"), QStringLiteral("%IP%"),
        QStringLiteral("%TimeInit%"), QStringLiteral("%timeleft%")};
    return known;
}

QString PlaceholderMarks::nearestPlaceholder(const QString &word)
{
    const QStringList &known = knownPlaceholders();
    // On a tie, min_element keeps the first known name in its list order. The distances are worked
    // out again for each comparison. Example: "%timeLeft%" gives "%timeleft%", at distance 0 once
    // both are lowered.
    return *std::min_element(known.begin(), known.end(), [&](const QString &a, const QString &b) {
        return editDistance(word, a) < editDistance(word, b);
    });
}

QString PlaceholderMarks::withAdvice(const QString &word)
{
    return tr("%1 (did you mean %2?)").arg(word, nearestPlaceholder(word));
}

void PlaceholderMarks::rescan(int from, int, int charsAdded)
{
    const auto *document = static_cast<QTextDocument *>(parent());
    // Every line from the one holding from to the one holding from + charsAdded is scanned;
    // removed text is already gone from the blocks.
    const QTextBlock last = document->findBlock(from + charsAdded);
    for (QTextBlock block = document->findBlock(from); block.isValid(); block = block.next()) {
        QStringList unknown;
        QList<Placeholder> found = scan(block.text(), unknown);
        // The new words are counted before the old go, so a word that stays
        // is never counted out on the way.
        block.setUserData(new LineData(m_tally, std::move(found), std::move(unknown)));
        if (block == last)
            break;
    }
    if (m_tally->changed) {
        m_tally->changed = false;
        emit unfilledChanged();
    }
}

QList<Placeholder> PlaceholderMarks::inLine(const QTextBlock &block)
{
    // A line not yet scanned, or one holding other user data, has no placeholders here.
    if (const auto *data = dynamic_cast<const LineData *>(block.userData()))
        return data->found;
    return {};
}

QString PlaceholderMarks::adviceAt(const QTextBlock &block, int positionInBlock)
{
    for (const Placeholder &p : inLine(block)) {
        // The end is exclusive, so the position just after the closing '%' lies outside the word.
        if (positionInBlock < p.start || positionInBlock >= p.start + p.length)
            continue;
        if (p.known)
            return {};
        const QString word = block.text().mid(p.start, p.length);
        return tr("The sender does not fill in %1. Did you mean %2?")
            .arg(word, nearestPlaceholder(word));
    }
    return {};
}

QStringList PlaceholderMarks::unfilled() const
{
    QStringList words = m_tally->counts.keys();
    // Words are sorted ignoring case, and words that differ only in case by their exact code
    // order, so the list does not depend on the hash order. Example: "%Name%" comes before
    // "%name%".
    std::sort(words.begin(), words.end(), [](const QString &a, const QString &b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    return words;
}
