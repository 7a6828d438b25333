#include "ui/main_screen.h"

#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "ui/main_header.h"
#include "ui/tab_view.h"
#include "ui/tab_row.h"

namespace kamuro::ui {

namespace {

namespace text {
const char* const kInstalling = "Устанавливается обновление %1 — программа перезапустится сама";
} // namespace text

QWidget* placeholder(const TabInfo& tab)
{
    auto* page = new QWidget;
    auto* title = new QLabel(QString::fromUtf8(tab.label));
    title->setObjectName(QStringLiteral("viewTitle"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->addWidget(title);
    layout->addStretch(1);
    return page;
}

QScrollArea* scrollingPage(QWidget* view)
{
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setObjectName(view->objectName().isEmpty() ? QStringLiteral("scrollPage") : view->objectName());
    scroll->setWidget(view);
    return scroll;
}

} // namespace

MainScreen::MainScreen(Engine& engine, Scheme scheme, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("mainScreen"));
    m_header = new MainHeader(engine, scheme);
    m_banner = new QLabel;
    m_banner->setObjectName(QStringLiteral("updateBanner"));
    m_banner->setWordWrap(true);
    m_banner->hide();
    m_tabs = new TabRow;
    m_views = new QStackedWidget;
    m_views->setObjectName(QStringLiteral("views"));
    for (const TabInfo& tab : kTabs) m_views->addWidget(scrollingPage(placeholder(tab)));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_header);
    layout->addWidget(m_banner);
    layout->addWidget(m_tabs);
    layout->addWidget(m_views, 1);

    connect(m_tabs, &TabRow::chosen, this, &MainScreen::setActiveTab);
    setActiveTab(TabKey::Jobs);
}

void MainScreen::setState(const EngineState& state) { m_header->setState(state); }

void MainScreen::setUpdateStatus(const UpdateStatus& status)
{
    m_banner->setVisible(status.installing);
    if (status.installing) {
        m_banner->setText(QString::fromUtf8(text::kInstalling).arg(QString::fromStdString(status.available.value_or(""))));
    }
}

TabKey MainScreen::activeTab() const { return m_tabs->active(); }

void MainScreen::setActiveTab(TabKey key)
{
    const bool changes = m_views->currentIndex() != tabIndex(key);
    if (changes)
        if (auto* leaving = dynamic_cast<TabView*>(view(m_tabs->active()))) leaving->left();
    m_tabs->setActive(key);
    m_views->setCurrentIndex(tabIndex(key));
    if (changes)
        if (auto* entering = dynamic_cast<TabView*>(view(key))) entering->entered();
}

QWidget* MainScreen::view(TabKey key) const
{
    return static_cast<QScrollArea*>(m_views->widget(tabIndex(key)))->widget();
}

void MainScreen::setView(TabKey key, QWidget* view)
{
    auto* scroll = static_cast<QScrollArea*>(m_views->widget(tabIndex(key)));
    delete scroll->takeWidget();
    view->setObjectName(view->objectName().isEmpty() ? QStringLiteral("scrollPage") : view->objectName());
    scroll->setWidget(view);
    if (key == activeTab())
        if (auto* entering = dynamic_cast<TabView*>(view)) entering->entered();
}

} // namespace kamuro::ui
