#include "ui/window_content.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QScrollArea>
#include <QStackedLayout>

#include "engine/engine_link.h"
#include "ui/about_view.h"
#include "ui/enter_key.h"
#include "ui/file_viewer_view.h"
#include "ui/jobs_view.h"
#include "ui/machines_view.h"
#include "ui/main_screen.h"
#include "ui/pairing_screen.h"
#include "ui/printers_view.h"
#include "ui/scanner_view.h"

namespace kamuro::ui {

WindowContent::WindowContent(EngineLink& link, Scheme scheme, AboutActions actions, QWidget* parent)
    : QWidget(parent), m_link(link), m_stack(new QStackedLayout(this)), m_pairingPage(new QScrollArea),
      m_pairing(new PairingScreen(link.engine())), m_main(new MainScreen(link, scheme))
{
    setObjectName(QStringLiteral("windowContent"));
    // The pairing column may be taller than a small window: it scrolls
    // rather than being cut.
    m_pairingPage->setWidgetResizable(true);
    m_pairingPage->setFrameShape(QFrame::NoFrame);
    m_pairingPage->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Not a Tab stop of its own: it would hold the focus with nothing to
    // show for it. It still scrolls a focused control into view.
    m_pairingPage->setFocusPolicy(Qt::NoFocus);
    m_pairingPage->setWidget(m_pairing);
    m_stack->addWidget(m_pairingPage);
    m_stack->addWidget(m_main);
    installViews(std::move(actions));
    setAcceptDrops(true);
    clickFocusedButtonsOnEnter(this);
    m_link.follow(this, [this](const EngineState& state) { showScreenFor(state); });
}

// The link is made a child after everything else, so the views (deleted
// with the pages, in the order they became children) go before it.
WindowContent::WindowContent(Engine& engine, Scheme scheme, AboutActions actions, QWidget* parent)
    : WindowContent(*new EngineLink(engine), scheme, std::move(actions), parent)
{
    m_link.setParent(this);
}

void WindowContent::installViews(AboutActions actions)
{
    m_fileViewer = new FileViewerView;
    m_about = new AboutView(m_link, std::move(actions));
    m_main->setView(TabKey::Jobs, new JobsView(m_link));
    m_main->setView(TabKey::Printers, new PrintersView(m_link));
    m_main->setView(TabKey::Machines, new MachinesView(m_link));
    m_main->setView(TabKey::Scan, new ScannerView(m_link));
    m_main->setView(TabKey::View, m_fileViewer);
    m_main->setView(TabKey::About, m_about);
}

void WindowContent::dragEnterEvent(QDragEnterEvent* event)
{
    if (showsMainScreen() && !FileViewerView::droppedFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void WindowContent::dropEvent(QDropEvent* event)
{
    const QString path = FileViewerView::droppedFile(event->mimeData());
    // Checked again because the link may have gone since the drag entered.
    if (!showsMainScreen() || path.isEmpty()) return;
    event->acceptProposedAction();
    m_main->setActiveTab(TabKey::View);
    m_fileViewer->openFile(path);
}

void WindowContent::setUpdateStatus(const UpdateStatus& status)
{
    m_update = status;
    m_main->setUpdateStatus(m_update);
    m_about->setUpdateStatus(m_update);
}

void WindowContent::report(const UpdateReport& report)
{
    // Merging into a copy and passing it to setUpdateStatus() keeps the stored status and both
    // displays in step.
    UpdateStatus status = m_update;
    merge(status, report);
    setUpdateStatus(status);
}

bool WindowContent::showsMainScreen() const { return m_stack->currentWidget() == m_main; }

void WindowContent::showScreenFor(const EngineState& state)
{
    if (state.link) {
        m_main->setState(state);
        m_stack->setCurrentWidget(m_main);
        m_main->setShown(true);
        return;
    }
    // The views forget what belonged to the pairing that ended.
    m_main->setShown(false);
    // The pairing screen starts afresh each time it appears (and once at
    // the start, when the first call finds nothing shown yet).
    if (m_stack->currentWidget() != m_pairingPage || !m_shownOnce) m_pairing->reset();
    m_shownOnce = true;
    m_pairing->setState(state);
    m_stack->setCurrentWidget(m_pairingPage);
}

} // namespace kamuro::ui
