#include "app/exit_backstop.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "host/stop_request.h"

namespace kamuro::shell {

void beginStop()
{
    static std::once_flag armed;
    host::requestStop();
    std::call_once(armed, [] {
        std::thread([] {
            std::this_thread::sleep_for(kExitBackstop);
            std::fputs(kBackstopLine, stderr);
            std::fputc('\n', stderr);
            std::fflush(stderr);
            std::_Exit(0);
        }).detach();
    });
}

} // namespace kamuro::shell
