#include "TabControl.h"

#include <QAccessible>
#include <QFrame>
#include <QShortcut>
#include <QTabBar>

#include <algorithm>

TabControl::TabControl(const QStringList &captions, int tabRowHeight, QWidget *parent)
    : QWidget(parent)
    , m_tabBar(new QTabBar(this))
    , m_pane(new QFrame(this))
    , m_tabRowHeight(tabRowHeight)
{
    m_pane->setObjectName(QStringLiteral("pane"));
    m_pane->setFrameShape(QFrame::StyledPanel);
    for (int i = 0; i < captions.size(); ++i) {
        auto *page = new QWidget(this);
        page->setObjectName(QStringLiteral("page%1").arg(i));
        page->hide();
        m_pages.append(page);
        m_tabBar->addTab(captions[i]);
    }
    m_tabBar->setObjectName(QStringLiteral("tabs"));
    m_tabBar->setExpanding(true);
    m_tabBar->setDrawBase(false);
    m_tabBar->setFocusPolicy(Qt::TabFocus);
    m_tabBar->raise(); // the pages cover the whole control; the tab row stays clickable
    m_tabBar->installEventFilter(this);
    setFocusProxy(m_tabBar);
    connect(m_tabBar, &QTabBar::currentChanged, this, &TabControl::showPage);
    showPage(m_tabBar->currentIndex());

    // As in tab widgets: the next or previous tab from anywhere in the window.
    const auto keys = [this](std::initializer_list<QKeyCombination> combinations, int step) {
        for (const QKeyCombination combination : combinations) {
            auto *shortcut = new QShortcut(QKeySequence(combination), this);
            shortcut->setContext(Qt::WindowShortcut);
            connect(shortcut, &QShortcut::activated, this, [this, step] { stepTab(step); });
        }
    };
    keys({Qt::CTRL | Qt::Key_Tab, Qt::CTRL | Qt::Key_PageDown}, 1);
    keys({Qt::CTRL | Qt::SHIFT | Qt::Key_Tab, Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab,
             Qt::CTRL | Qt::Key_PageUp},
        -1);
}

bool TabControl::eventFilter(QObject *watched, QEvent *event)
{
    // Whenever the row takes the keyboard (the window opens, Tab comes round
    // to it, Ctrl+Tab from a page), a screen reader is told which tab has it,
    // after Qt has told it of the row: the shown page is what the operator
    // must hear.
    if (watched == m_tabBar && event->type() == QEvent::FocusIn && QAccessible::isActive())
        QMetaObject::invokeMethod(this, &TabControl::tellFocusedTab, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}

void TabControl::tellFocusedTab()
{
    if (!m_tabBar->hasFocus() || !QAccessible::isActive())
        return;
    QAccessibleEvent focus(m_tabBar, QAccessible::Focus);
    focus.setChild(m_tabBar->currentIndex());
    QAccessible::updateAccessibility(&focus);
}

void TabControl::stepTab(int step)
{
    const int count = m_tabBar->count();
    m_tabBar->setCurrentIndex((m_tabBar->currentIndex() + step + count) % count);
    // The focus goes to the tab row, where its mark shows which tab is open.
    m_tabBar->setFocus(Qt::TabFocusReason);
}

QWidget *TabControl::page(int index) const
{
    return m_pages.value(index);
}

int TabControl::currentIndex() const
{
    return m_tabBar->currentIndex();
}

void TabControl::setCurrentIndex(int index)
{
    m_tabBar->setCurrentIndex(index);
}

void TabControl::showPage(int index)
{
    const auto shown = std::find_if(
        m_pages.cbegin(), m_pages.cend(), [](const QWidget *page) { return !page->isHidden(); });
    const int previous = shown == m_pages.cend() ? -1 : int(shown - m_pages.cbegin());
    for (int i = 0; i < m_pages.size(); ++i)
        m_pages[i]->setVisible(i == index);
    // A screen reader hears which tab is now selected, and which is not.
    if (previous == index || !QAccessible::isActive())
        return;
    QAccessibleInterface *row = QAccessible::queryAccessibleInterface(m_tabBar);
    for (const int i : {previous, index}) {
        if (i < 0)
            continue;
        QAccessible::State changed;
        changed.selected = true;
        QAccessibleStateChangeEvent event(row->child(i), changed);
        QAccessible::updateAccessibility(&event);
    }
}

void TabControl::resizeEvent(QResizeEvent *)
{
    m_tabBar->setGeometry(0, 0, width(), m_tabRowHeight);
    m_pane->setGeometry(0, m_tabRowHeight - 1, width(), height() - m_tabRowHeight + 1);
    for (QWidget *page : m_pages)
        page->setGeometry(rect());
}
