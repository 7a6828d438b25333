#include "engine/engine_link.h"

namespace kamuro {

// The engine calls a new listener at once; nothing is connected yet, so that
// first call is not passed on: each follower takes the state when it
// connects instead.
EngineLink::EngineLink(Engine& engine, QObject* parent) : QObject(parent), m_engine(engine)
{
    m_unsubscribe = m_engine.on([this](const EngineState& state) { Q_EMIT stateChanged(state); });
}

EngineLink::~EngineLink() { m_unsubscribe(); }

QMetaObject::Connection EngineLink::follow(const QObject* context, Listener listener)
{
    listener(state());
    return connect(this, &EngineLink::stateChanged, context, std::move(listener));
}

} // namespace kamuro
