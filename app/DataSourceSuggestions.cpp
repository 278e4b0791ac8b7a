#include "DataSourceSuggestions.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScreen>
#include <QStringListModel>
#include <QTimer>
#include <QWindow>

void DataSourceSuggestions::install(QLineEdit *box, std::function<QStringList()> names)
{
    new DataSourceSuggestions(box, std::move(names));
}

DataSourceSuggestions::DataSourceSuggestions(QLineEdit *box, std::function<QStringList()> names)
    : QObject(box)
    , m_box(box)
    , m_names(std::move(names))
{
    box->installEventFilter(this);
}

void DataSourceSuggestions::makeList()
{
    // Made when the box first takes the focus, not while the window starts
    // (a completer, its models and its list are half a megabyte).
    m_completer = new QCompleter(new QStringListModel(this), this);
    m_completer->setCaseSensitivity(Qt::CaseInsensitive);
    m_completer->setCompletionMode(QCompleter::PopupCompletion);
    m_box->setCompleter(m_completer);
    // Our own filter sees a click first, and Qt replays none of its own.
    m_completer->popup()->setAttribute(Qt::WA_NoMouseReplay);
    m_completer->popup()->installEventFilter(this);
    // After the box has shown the list for this key.
    connect(m_box, &QLineEdit::textEdited, this,
        [this] { QTimer::singleShot(0, this, &DataSourceSuggestions::closeOnWholeName); });
}

void DataSourceSuggestions::closeOnWholeName()
{
    const auto *names = static_cast<QStringListModel *>(m_completer->model());
    if (names->stringList().contains(m_box->text(), Qt::CaseInsensitive))
        m_completer->popup()->hide();
}

void DataSourceSuggestions::placeBesideTheBox()
{
    QWidget *list = m_completer->popup();
    QPoint at = m_box->mapToGlobal(QPoint(m_box->width() + 2, 0));
    // Where the screen ends first, at its edge: then it may cover what is
    // beside the box, never the boxes below it.
    if (const QScreen *screen = m_box->screen()) {
        const QRect room = screen->availableGeometry();
        at.setX(qMin(at.x(), room.right() + 1 - list->width()));
        at.setY(qMin(at.y(), room.bottom() + 1 - list->height()));
    }
    if (list->pos() != at)
        list->move(at);
}

bool DataSourceSuggestions::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_box) {
        // Read again each time: a data source set up while the window is
        // open is offered too.
        if (event->type() == QEvent::FocusIn) {
            if (!m_completer)
                makeList();
            static_cast<QStringListModel *>(m_completer->model())->setStringList(m_names());
        }
    } else if (event->type() == QEvent::Show || event->type() == QEvent::Move) {
        placeBesideTheBox();
    } else if (event->type() == QEvent::MouseButtonPress) {
        // A click beside the open list closes it and, on every platform,
        // still does what it was meant to: the box or button under it gets it.
        const auto *press = static_cast<QMouseEvent *>(event);
        const QPoint global = press->globalPosition().toPoint();
        QWidget *list = m_completer->popup();
        if (list->rect().contains(list->mapFromGlobal(global)))
            return false;
        list->hide();
        const QWidget *target = QApplication::widgetAt(global);
        QWindow *window = m_box->window()->windowHandle();
        if (target && target->window() == m_box->window() && window) {
            const QPointF local = window->mapFromGlobal(press->globalPosition());
            QCoreApplication::postEvent(window,
                new QMouseEvent(QEvent::MouseButtonPress, local, local, press->globalPosition(),
                    press->button(), press->buttons(), press->modifiers()));
        }
        return true;
    }
    return false;
}
