#pragma once

#include <QMessageBox>
#include <QString>

struct SenderNotice;

// The window's message boxes: modal, titled with the program's name, their
// text shown as plain text, and Ctrl+C copies it.
namespace Boxes {

QString title();
// What every box of the window does.
void prepare(QMessageBox &box);
// Shows text in a box; nothing for "".
void show(QWidget *parent, QMessageBox::Icon icon, const QString &text);
// What the operator is told of the sender's own store after a save.
void show(QWidget *parent, const SenderNotice &notice);
// Asks whether the command Zentaro runs now is to be replaced: true only
// when the operator answers Replace (Return and Escape answer Cancel).
bool askToReplace(QWidget *parent, const QString &question);

} // namespace Boxes
