/*
 * Gives the window's two fonts, loading the dialog font from files on first use where the system
 * lacks it. loadTahoma tries the files once, keeping the first that Qt accepts. setTahomaFiles
 * removes that font, clears the flags and replaces the list, so the next dialogFont tries again.
 */
#include "Fonts.h"

#include "Desktop.h"

#include <QFile>
#include <QFontDatabase>

namespace Fonts {
namespace {

QStringList &tahomaFiles()
{
    // Read from Desktop on the first call only; setTahomaFiles writes through this reference.
    static QStringList files = Desktop::tahomaFiles();
    return files;
}

bool tried = false;
int loadedFont = -1;

void loadTahoma()
{
    if (tried)
        return;
    tried = true;
    // With an empty list nothing is loaded, and the family is still asked for by name.
    for (const QString &file : tahomaFiles()) {
        if (QFile::exists(file)) {
            loadedFont = QFontDatabase::addApplicationFont(file);
            if (loadedFont >= 0)
                return;
        }
    }
}

} // namespace

void setTahomaFiles(const QStringList &files)
{
    if (loadedFont >= 0)
        QFontDatabase::removeApplicationFont(loadedFont);
    loadedFont = -1;
    tried = false;
    tahomaFiles() = files;
}

QFont dialogFont()
{
    loadTahoma();
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSizeF(8.25);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

QFont titleFont()
{
    QFont font(QStringLiteral("Times New Roman"));
    font.setPointSizeF(27.75);
    font.setWeight(QFont::Bold);
    font.setStyleHint(QFont::Serif);
    return font;
}

} // namespace Fonts
