#include "ui/tab_row.h"

#include <algorithm>

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>

#include "ui/theme.h"

namespace kamuro::ui {

namespace {

constexpr int kTabPadding = 10;  // each side, as the style sheet pads a tab

// A tab asks for the width of its text in semibold, so the active tab's
// heavier text is never cut and the row does not shift when it changes.
class TabButton : public QPushButton {
public:
    using QPushButton::QPushButton;

    QSize sizeHint() const override
    {
        QFont heavier = font();
        heavier.setWeight(QFont::DemiBold);
        const int wanted = QFontMetrics(heavier).horizontalAdvance(text()) + 2 * kTabPadding + 4;
        const QSize base = QPushButton::sizeHint();
        return QSize(std::max(base.width(), wanted), base.height());
    }
    QSize minimumSizeHint() const override { return sizeHint(); }
};

} // namespace

TabRow::TabRow(QWidget* parent) : QFrame(parent), m_group(new QButtonGroup(this))
{
    setObjectName(QStringLiteral("tabRow"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 6, 12, 6);
    layout->setSpacing(2);
    for (const TabInfo& tab : kTabs) {
        auto* button = new TabButton(QString::fromUtf8(tab.label));
        button->setObjectName(QStringLiteral("tab-") + QLatin1String(tab.id));
        button->setCheckable(true);
        button->setFocusPolicy(Qt::TabFocus);
        button->setCursor(Qt::PointingHandCursor);
        setStyleProperty(button, "tab", true);
        m_group->addButton(button, tabIndex(tab.key));
        layout->addWidget(button);
    }
    layout->addStretch(1);
    m_group->setExclusive(true);
    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) { Q_EMIT chosen(static_cast<TabKey>(id)); });
}

void TabRow::setActive(TabKey key) { m_group->button(tabIndex(key))->setChecked(true); }

TabKey TabRow::active() const { return static_cast<TabKey>(m_group->checkedId()); }

} // namespace kamuro::ui
