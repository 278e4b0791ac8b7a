#include "Accessibility.h"

#include "TabControl.h"

#include <QAccessibleWidget>
#include <QPointer>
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

    // Named, so that the row is heard as more than its kind.
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return QStringLiteral("Pages");
        return QAccessibleWidget::text(t);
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
    // The keyboard is on the current tab, not on the row around it.
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.focused = false;
        return s;
    }

private:
    QTabBar *row() const { return static_cast<QTabBar *>(widget()); }
    mutable QHash<int, QAccessible::Id> m_tabs;
};

// A widget that hands the keyboard focus on to another (the tab control to
// its row, a scroll area's viewport to the box) is not itself the focused
// object: Qt would report both.
class FocusPassedOn : public QAccessibleWidget
{
public:
    explicit FocusPassedOn(QWidget *widget)
        : QAccessibleWidget(widget, QAccessible::Client)
    { }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.focused = false;
        return s;
    }
};

// Qt's own tab row reports the current tab as focused wherever the focus is,
// and none as selected: the row of a TabControl answers for itself. Asked
// for each class of an object, most derived first.
QAccessibleInterface *factory(const QString &className, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    if (className == QLatin1String("TabControl")
        || (className == QLatin1String("QWidget")
            && className == QLatin1String(object->metaObject()->className())
            && static_cast<QWidget *>(object)->focusProxy()))
        return new FocusPassedOn(static_cast<QWidget *>(object));
    if (className == QLatin1String("QTabBar") && qobject_cast<TabControl *>(object->parent()))
        return new TabRowAccessible(static_cast<QTabBar *>(object));
    return nullptr;
}

} // namespace

void Accessibility::install()
{
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed);
}
