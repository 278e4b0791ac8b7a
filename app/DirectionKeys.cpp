#include "DirectionKeys.h"

#include "Desktop.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

void DirectionKeys::install(QWidget *box)
{
    box->installEventFilter(new DirectionKeys(box));
}

bool DirectionKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    const Desktop::ShiftKey shift = Desktop::shiftKeyOf(*key);
    if (event->type() == QEvent::KeyPress) {
        if (shift != Desktop::ShiftKey::None && key->modifiers().testFlag(Qt::ControlModifier))
            m_armed = shift == Desktop::ShiftKey::Right ? Qt::Key_Direction_R : Qt::Key_Direction_L;
        else if (key->key() != Qt::Key_Control)
            m_armed = Qt::Key_unknown;
        return false;
    }
    if (shift == Desktop::ShiftKey::None || m_armed == Qt::Key_unknown || key->isAutoRepeat())
        return false;
    // The edit boxes set the direction on these keys themselves (the line's,
    // or the paragraph's block format); Qt's Windows platform sends them
    // only where a right-to-left keyboard is installed.
    QKeyEvent direction(QEvent::KeyPress, m_armed, Qt::NoModifier);
    m_armed = Qt::Key_unknown;
    QApplication::sendEvent(watched, &direction);
    return false;
}
