#include "ui/tab_row.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>

#include "ui/theme.h"

namespace kamuro::ui {

namespace {

constexpr int kTabPadding = 8;  // each side, as the style sheet pads a tab

// A tab asks for the width of its text as drawn: semibold while it is the
// active one, so that heavier text is never cut, regular otherwise, so the
// six tabs fit a small window.
class TabButton : public QPushButton {
public:
    explicit TabButton(const QString& text) : QPushButton(text)
    {
        connect(this, &QPushButton::toggled, this, &QWidget::updateGeometry);
    }

    QSize sizeHint() const override
    {
        QFont drawn = font();
        if (isChecked()) drawn.setWeight(QFont::DemiBold);
        const int width = QFontMetrics(drawn).horizontalAdvance(text()) + 2 * kTabPadding + 2;
        return QSize(width, QPushButton::sizeHint().height());
    }
    QSize minimumSizeHint() const override { return sizeHint(); }
};

} // namespace

TabRow::TabRow(QWidget* parent) : QFrame(parent), m_group(new QButtonGroup(this))
{
    setObjectName(QStringLiteral("tabRow"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 6);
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
