/*
 * Asks for one existing file and returns its path with native separators, or nothing when the user
 * cancels. showOpen calls m_chooser when one is set, with the title, the current file name and the
 * filter. Otherwise it runs a modal QFileDialog parented to the owner widget, which starts at
 * m_fileName.
 */
#include "FileDialog.h"

#include "Desktop.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

FileDialog::FileDialog(const QString &title, QWidget *parent)
    : QObject(parent)
    , m_title(title)
{ }

std::optional<QString> FileDialog::showOpen()
{
    if (m_chooser)
        return m_chooser(m_title, m_fileName, m_filter);
    return runDialog();
}

std::optional<QString> FileDialog::runDialog()
{
    QFileDialog dialog(qobject_cast<QWidget *>(parent()), m_title);
    dialog.setObjectName(QStringLiteral("CD1dialog"));
    // Qt's own dialog is used unless Desktop says the platform's native one is wanted.
    dialog.setOption(QFileDialog::DontUseNativeDialog, !Desktop::nativeFileDialog());
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // The filter names a file; match it whatever its letter case (zentaro.ini).
    dialog.setNameFilter(m_filter);
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
    if (!m_fileName.isEmpty()) {
        const QFileInfo initial(m_fileName);
        // The directory is only set when it exists, but the file name is selected either way.
        if (initial.dir().exists())
            dialog.setDirectory(initial.absolutePath());
        dialog.selectFile(initial.fileName());
    }
    // An accepted dialog with no selection also counts as cancelled.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return QDir::toNativeSeparators(dialog.selectedFiles().constFirst());
}
