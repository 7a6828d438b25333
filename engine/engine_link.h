#pragma once
// The engine's publications as a Qt signal. The window and the agent make one
// link over their engine; it registers with the engine once, and any number
// of widgets follow it. A widget's connection ends with the widget (Qt cuts
// it when the receiver is destroyed, even in the middle of an emission), so
// nobody unregisters by hand and a widget gone before the engine publishes is
// never called.

#include <functional>

#include <QMetaObject>
#include <QObject>

#include "engine/engine.h"

namespace kamuro {

class EngineLink : public QObject {
    Q_OBJECT
public:
    // Registers with `engine`, which must outlive the link.
    explicit EngineLink(Engine& engine, QObject* parent = nullptr);
    ~EngineLink() override;
    EngineLink(const EngineLink&) = delete;
    EngineLink& operator=(const EngineLink&) = delete;

    Engine& engine() const { return m_engine; }
    const EngineState& state() const { return m_engine.state(); }

    using Listener = std::function<void(const EngineState&)>;
    // Calls `listener` at once with the state as it stands and then at
    // every publication, while `context` lives (and the link); the returned
    // connection may be cut earlier with QObject::disconnect.
    QMetaObject::Connection follow(const QObject* context, Listener listener);

Q_SIGNALS:
    // After every publication of the engine, in the order of connection.
    void stateChanged(const kamuro::EngineState& state);

private:
    Engine& m_engine;
    std::function<void()> m_unsubscribe;
};

} // namespace kamuro
