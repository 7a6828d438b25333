#include "ui/main_screen.h"

#include <QApplication>
#include <QKeySequence>
#include <QLabel>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "ui/main_header.h"
#include "ui/tab_row.h"
#include "ui/tab_view.h"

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
    // Not a Tab stop of its own: it would hold the focus with nothing to
    // show for it. It still scrolls a focused control into view.
    scroll->setFocusPolicy(Qt::NoFocus);
    view->setObjectName(view->objectName().isEmpty() ? QStringLiteral("scrollPage") : view->objectName());
    scroll->setWidget(view);
    return scroll;
}

} // namespace

MainScreen::MainScreen(EngineLink& link, Scheme scheme, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("mainScreen"));
    m_header = new MainHeader(link, scheme);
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
    m_tabs->setActive(m_active);
    m_views->setCurrentIndex(tabIndex(m_active));
    addTabShortcuts();
}

void MainScreen::addTabShortcuts()
{
    // Within this screen only: an open dialog box holds the focus outside
    // it, so the tabs stay as they are under the dialog.
    const auto add = [this](const QKeySequence& keys, auto action) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, action);
    };
    add(QKeySequence(Qt::CTRL | Qt::Key_Tab), [this] { stepTab(1); });
    // Shift turns Tab into Backtab on most systems; both are bound.
    add(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), [this] { stepTab(-1); });
    add(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), [this] { stepTab(-1); });
    for (const TabInfo& tab : kTabs) {
        const auto digit = static_cast<Qt::Key>(Qt::Key_1 + tabIndex(tab.key));
        add(QKeySequence(Qt::CTRL | digit), [this, key = tab.key] { setActiveTab(key); });
    }
}

void MainScreen::stepTab(int step)
{
    const int count = static_cast<int>(kTabs.size());
    setActiveTab(static_cast<TabKey>((tabIndex(m_active) + step + count) % count));
}

void MainScreen::setState(const EngineState& state) { m_header->setState(state); }

void MainScreen::setUpdateStatus(const UpdateStatus& status)
{
    m_banner->setVisible(status.installing);
    if (status.installing) {
        m_banner->setText(
            QString::fromUtf8(text::kInstalling).arg(QString::fromStdString(status.available.value_or(""))));
    }
}

void MainScreen::setActiveTab(TabKey key)
{
    m_tabs->setActive(key);
    if (key == m_active) return;
    // Focus inside the view being hidden would go nowhere the keyboard
    // can use (and out of the reach of the tab shortcuts): it moves to the
    // new active tab, unless the entered view takes it.
    QWidget* focused = QApplication::focusWidget();
    const bool focusInView = focused && m_views->currentWidget()->isAncestorOf(focused);
    tellView(m_active, &TabView::left);
    m_active = key;
    m_views->setCurrentIndex(tabIndex(key));
    if (focusInView) m_tabs->button(key)->setFocus(Qt::TabFocusReason);
    tellView(key, &TabView::entered);
}

void MainScreen::setShown(bool shown)
{
    if (shown == m_shown) return;
    if (!shown) tellView(m_active, &TabView::left);
    m_shown = shown;
    if (shown) tellView(m_active, &TabView::entered);
}

void MainScreen::tellView(TabKey key, void (TabView::*told)())
{
    if (!m_shown) return;
    if (auto* tabView = dynamic_cast<TabView*>(view(key))) (tabView->*told)();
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
    if (key == m_active) tellView(key, &TabView::entered);
}

} // namespace kamuro::ui
