#pragma once
// The engine's default delay: a single-shot Qt timer on the main thread's
// event loop, cut short when `wake` fires.

#include <cstdint>

#include <QCoro/QCoroTask>

#include "engine/abort_signal.h"

namespace kamuro {

QCoro::Task<> timerSleep(std::int64_t ms, AbortSignal wake);

} // namespace kamuro
