#include "TabControl.h"

#include <QAccessibleWidget>
#include <QFrame>
#include <QPointer>
#include <QShortcut>
#include <QTabBar>

namespace {

// One tab of the row as assistive technology sees it: selected while its page
// is shown, focused only while the row itself has the keyboard focus, and
// opened by its press action.
class TabAccessible : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    TabAccessible(QTabBar *row, int index)
        : m_row(row)
        , m_index(index)
    { }

    bool isValid() const override { return m_row && m_index < m_row->count(); }
    QObject *object() const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::PageTab; }
    QAccessibleInterface *parent() const override
    {
        return QAccessible::queryAccessibleInterface(m_row);
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        if (!isValid() || t != QAccessible::Name)
            return {};
        return m_row->tabText(m_index).remove(QLatin1Char('&'));
    }
    void setText(QAccessible::Text, const QString &) override { }
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect tab = m_row->tabRect(m_index);
        return {m_row->mapToGlobal(tab.topLeft()), tab.size()};
    }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid())
            return s;
        s.selectable = true;
        s.focusable = true;
        s.selected = m_index == m_row->currentIndex();
        s.focused = s.selected && m_row->hasFocus();
        s.invisible = !m_row->isVisible();
        s.disabled = !m_row->isTabEnabled(m_index);
        return s;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface
            ? static_cast<QAccessibleActionInterface *>(this)
            : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &name) override
    {
        if (isValid() && name == pressAction())
            m_row->setCurrentIndex(m_index);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QPointer<QTabBar> m_row;
    const int m_index;
};

// The row of tabs: a page tab list whose children are the tabs above.
class TabRowAccessible : public QAccessibleWidget
{
public:
    explicit TabRowAccessible(QTabBar *row)
        : QAccessibleWidget(row, QAccessible::PageTabList)
    { }
    ~TabRowAccessible() override
    {
        for (QAccessible::Id id : std::as_const(m_tabs))
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return row()->count(); }
    QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= row()->count())
            return nullptr;
        if (const auto it = m_tabs.constFind(index); it != m_tabs.cend())
            return QAccessible::accessibleInterface(*it);
        auto *tab = new TabAccessible(row(), index);
        m_tabs.insert(index, QAccessible::registerAccessibleInterface(tab));
        return tab;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        for (int i = 0; i < childCount(); ++i) {
            if (this->child(i) == child)
                return i;
        }
        return -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        const int index = row()->tabAt(row()->mapFromGlobal(QPoint(x, y)));
        return index < 0 ? nullptr : child(index);
    }
    QAccessibleInterface *focusChild() const override
    {
        return row()->hasFocus() ? child(row()->currentIndex()) : nullptr;
    }

private:
    QTabBar *row() const { return static_cast<QTabBar *>(widget()); }
    mutable QHash<int, QAccessible::Id> m_tabs;
};

// Qt's own tab row reports the current tab as focused wherever the focus is,
// and none as selected; the row of a TabControl answers for itself.
QAccessibleInterface *tabRowFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("QTabBar") && object
        && qobject_cast<TabControl *>(object->parent()))
        return new TabRowAccessible(static_cast<QTabBar *>(object));
    return nullptr;
}

} // namespace

TabControl::TabControl(const QStringList &captions, int tabRowHeight, QWidget *parent)
    : QWidget(parent)
    , m_tabBar(new QTabBar(this))
    , m_pane(new QFrame(this))
    , m_tabRowHeight(tabRowHeight)
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(tabRowFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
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
    for (int i = 0; i < m_pages.size(); ++i)
        m_pages[i]->setVisible(i == index);
    // A screen reader hears which tab is now selected, and which is not.
    if (QAccessible::isActive()) {
        QAccessibleInterface *row = QAccessible::queryAccessibleInterface(m_tabBar);
        for (int i = 0; row && i < m_tabBar->count(); ++i) {
            if (i != index && i != m_shownPage)
                continue;
            QAccessible::State changed;
            changed.selected = true;
            QAccessibleStateChangeEvent event(row->child(i), changed);
            QAccessible::updateAccessibility(&event);
        }
    }
    m_shownPage = index;
}

void TabControl::resizeEvent(QResizeEvent *)
{
    m_tabBar->setGeometry(0, 0, width(), m_tabRowHeight);
    m_pane->setGeometry(0, m_tabRowHeight - 1, width(), height() - m_tabRowHeight + 1);
    for (QWidget *page : m_pages)
        page->setGeometry(rect());
}
