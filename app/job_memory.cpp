#include "app/job_memory.h"

#include <memory>

#include "engine/engine_link.h"

namespace kamuro::shell {

void releaseMemoryAfterJobs(EngineLink& link, std::function<void()> release)
{
    auto wasWorking = std::make_shared<bool>(false);
    // Followed for the link's life, which is the process's.
    link.follow(&link, [wasWorking, release = std::move(release)](const EngineState& state) {
        const bool working = state.working.has_value();
        if (*wasWorking && !working) release();
        *wasWorking = working;
    });
}

} // namespace kamuro::shell
