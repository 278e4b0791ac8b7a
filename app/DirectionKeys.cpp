#include "DirectionKeys.h"

#include "Desktop.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

void DirectionKeys::install(QWidget *box)
{
    auto *keys = new DirectionKeys(box);
    box->installEventFilter(keys);
    // The template box is clicked in its viewport.
    if (auto *area = qobject_cast<QAbstractScrollArea *>(box))
        area->viewport()->installEventFilter(keys);
}

bool DirectionKeys::eventFilter(QObject *, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::FocusOut:
        // A click, like any other key, comes between: it is not a direction
        // key any more (and the caret may be in another paragraph now).
        m_armed = Qt::Key_unknown;
        return false;
    default:
        return false;
    }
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
    QApplication::sendEvent(parent(), &direction);
    return false;
}
