#include "app/job_memory.h"

#include <memory>

#include "engine/engine.h"
#include "ui/freed_memory.h"

namespace kamuro::shell {

void releaseMemoryAfterJobs(Engine& engine)
{
    auto wasWorking = std::make_shared<bool>(false);
    // The listener stays for the process's life: the handle is not kept.
    (void)engine.on([wasWorking](const EngineState& state) {
        const bool working = state.working.has_value();
        if (*wasWorking && !working) ui::releaseFreedMemorySoon();
        *wasWorking = working;
    });
}

} // namespace kamuro::shell
