#include "app/job_memory.h"

#include <memory>

#include "engine/engine.h"

namespace kamuro::shell {

void releaseMemoryAfterJobs(Engine& engine, std::function<void()> release)
{
    auto wasWorking = std::make_shared<bool>(false);
    // The listener stays for the process's life: the handle is not kept.
    (void)engine.on([wasWorking, release = std::move(release)](const EngineState& state) {
        const bool working = state.working.has_value();
        if (*wasWorking && !working) release();
        *wasWorking = working;
    });
}

} // namespace kamuro::shell
