#include "Boxes.h"

#include "Configuration.h"

#include "StoreEntries.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPushButton>
#include <QShortcut>

namespace Boxes {

QString title()
{
    return Store::application();
}

void prepare(QMessageBox &box)
{
    box.setTextFormat(Qt::PlainText);
    // Ctrl+C copies what the box says (a driver's words, a path) on every
    // platform, as Windows' own boxes do.
    auto *copy = new QShortcut(QKeySequence::Copy, &box);
    QObject::connect(copy, &QShortcut::activated, &box,
        [&box] { QGuiApplication::clipboard()->setText(box.text()); });
}

void show(QWidget *parent, QMessageBox::Icon icon, const QString &text)
{
    if (text.isEmpty())
        return;
    QMessageBox box(icon, title(), text, QMessageBox::Ok, parent);
    prepare(box);
    box.exec();
}

bool askToReplace(QWidget *parent, const QString &question)
{
    QMessageBox box(QMessageBox::Question, title(), question, QMessageBox::NoButton, parent);
    prepare(box);
    QPushButton *replace = box.addButton(QStringLiteral("&Replace"), QMessageBox::AcceptRole);
    QPushButton *cancel = box.addButton(QMessageBox::Cancel);
    // Return or Escape without a choice keeps the command Zentaro runs now.
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == replace;
}

void show(QWidget *parent, const SenderNotice &notice)
{
    show(parent, QMessageBox::Information, notice.stored);
    show(parent, QMessageBox::Warning, notice.notStored);
}

} // namespace Boxes
