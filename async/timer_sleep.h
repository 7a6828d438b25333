#pragma once
// A delay for the engine and the updater: a single-shot Qt timer on the main thread's
// event loop, cut short when `wake` fires.

#include <cstdint>

#include <QCoro/QCoroTask>

#include "async/abort_signal.h"

namespace kamuro {

QCoro::Task<> timerSleep(std::int64_t ms, AbortSignal wake);

} // namespace kamuro
