#include "ui/tab_row.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>

#include "ui/theme.h"

namespace kamuro::ui {

namespace {

constexpr int kTabPadding = 6; // each side, as the style sheet pads a tab
constexpr int kTabBorder = 2;  // each side: the focus ring's width

} // namespace

// A tab asks for the width of its text as drawn: semibold while it is the
// active one, so that heavier text is never cut, regular otherwise, so the
// six tabs fit a small window.
class TabButton : public QPushButton {
    Q_OBJECT
public:
    TabButton(TabRow* row, const TabInfo& tab) : QPushButton(QString::fromUtf8(tab.label)), m_row(row), m_key(tab.key)
    {
        connect(this, &QPushButton::toggled, this, &QWidget::updateGeometry);
    }

    QSize sizeHint() const override
    {
        QFont drawn = font();
        if (isChecked()) drawn.setWeight(QFont::DemiBold);
        const int width = QFontMetrics(drawn).horizontalAdvance(text()) + 2 * (kTabPadding + kTabBorder) + 2;
        return QSize(width, QPushButton::sizeHint().height());
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (!m_row->moveByKey(m_key, event)) QPushButton::keyPressEvent(event);
    }

private:
    TabRow* m_row;
    TabKey m_key;
};

namespace {

// Qt presents a checkable push button as a check box; a tab is a page tab
// whose active state is "selected".
class TabAccessible : public QAccessibleWidget {
public:
    explicit TabAccessible(QPushButton* button) : QAccessibleWidget(button, QAccessible::PageTab) {}

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name) return button()->text();
        return QAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectable = true;
        state.selected = button()->isChecked();
        return state;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override
    {
        if (name == pressAction()) button()->click();
    }

private:
    QPushButton* button() const { return static_cast<QPushButton*>(widget()); }
};

QAccessibleInterface* tabAccessible(const QString&, QObject* object)
{
    auto* tab = qobject_cast<TabButton*>(object);
    return tab ? new TabAccessible(tab) : nullptr;
}

void announceSelection(QPushButton* button)
{
    QAccessible::State changed;
    changed.selected = true;
    QAccessibleStateChangeEvent event(button, changed);
    QAccessible::updateAccessibility(&event);
}

} // namespace

TabRow::TabRow(QWidget* parent) : QFrame(parent), m_group(new QButtonGroup(this))
{
    static const bool factoryInstalled = (QAccessible::installFactory(tabAccessible), true);
    (void)factoryInstalled;
    setObjectName(QStringLiteral("tabRow"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(2);
    for (const TabInfo& tab : kTabs) {
        auto* button = new TabButton(this, tab);
        button->setObjectName(QStringLiteral("tab-") + QLatin1String(tab.id));
        button->setCheckable(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setCursor(Qt::PointingHandCursor);
        setStyleProperty(button, "tab", true);
        connect(button, &QPushButton::toggled, button, [button] { announceSelection(button); });
        m_group->addButton(button, tabIndex(tab.key));
        layout->addWidget(button);
    }
    layout->addStretch(1);
    m_group->setExclusive(true);
    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) { Q_EMIT chosen(static_cast<TabKey>(id)); });
}

void TabRow::setActive(TabKey key)
{
    // Only the active tab is a Tab stop; the arrows reach the others. The
    // focus, when on the row, goes along to the active tab.
    QAbstractButton* active = m_group->button(tabIndex(key));
    const bool rowHasFocus = isAncestorOf(QApplication::focusWidget());
    for (QAbstractButton* tab : m_group->buttons()) tab->setFocusPolicy(tab == active ? Qt::TabFocus : Qt::NoFocus);
    active->setChecked(true);
    if (rowHasFocus) active->setFocus(Qt::TabFocusReason);
}

TabKey TabRow::active() const { return static_cast<TabKey>(m_group->checkedId()); }

QWidget* TabRow::button(TabKey key) const { return m_group->button(tabIndex(key)); }

bool TabRow::moveByKey(TabKey from, const QKeyEvent* event)
{
    if (event->modifiers() & ~Qt::KeypadModifier) return false;
    const int count = static_cast<int>(kTabs.size());
    int to = tabIndex(from);
    switch (event->key()) {
    case Qt::Key_Left: to = (to + count - 1) % count; break;
    case Qt::Key_Right: to = (to + 1) % count; break;
    case Qt::Key_Home: to = 0; break;
    case Qt::Key_End: to = count - 1; break;
    default: return false;
    }
    Q_EMIT chosen(static_cast<TabKey>(to));
    return true;
}

} // namespace kamuro::ui

#include "tab_row.moc"
