#include "ui/window_content.h"

#include <QScrollArea>
#include <QStackedLayout>

#include "engine/engine.h"
#include "ui/main_screen.h"
#include "ui/pairing_screen.h"

namespace kamuro::ui {

WindowContent::WindowContent(Engine& engine, Scheme scheme, QWidget* parent)
    : QWidget(parent),
      m_stack(new QStackedLayout(this)),
      m_pairingPage(new QScrollArea),
      m_pairing(new PairingScreen(engine)),
      m_main(new MainScreen(engine, scheme))
{
    setObjectName(QStringLiteral("windowContent"));
    // The pairing column may be taller than a small window: it scrolls
    // rather than being cut.
    m_pairingPage->setWidgetResizable(true);
    m_pairingPage->setFrameShape(QFrame::NoFrame);
    m_pairingPage->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pairingPage->setWidget(m_pairing);
    m_stack->addWidget(m_pairingPage);
    m_stack->addWidget(m_main);
    m_unsubscribe = engine.on([this](const EngineState& state) { show(state); });
}

WindowContent::~WindowContent() { m_unsubscribe(); }

void WindowContent::setUpdateStatus(const UpdateStatus& status)
{
    m_update = status;
    m_main->setUpdateStatus(m_update);
}

void WindowContent::report(const UpdateReport& report)
{
    merge(m_update, report);
    m_main->setUpdateStatus(m_update);
}

bool WindowContent::showsMainScreen() const { return m_stack->currentWidget() == m_main; }

void WindowContent::show(const EngineState& state)
{
    if (state.link) {
        m_main->setState(state);
        m_stack->setCurrentWidget(m_main);
        return;
    }
    // The pairing screen starts afresh each time it appears (and once at
    // the start, when the first call finds nothing shown yet).
    if (m_stack->currentWidget() != m_pairingPage || !m_shownOnce) m_pairing->reset();
    m_shownOnce = true;
    m_pairing->setState(state);
    m_stack->setCurrentWidget(m_pairingPage);
}

} // namespace kamuro::ui
