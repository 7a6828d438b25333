#include "app/stop_signals.h"

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>

#include "core/stop_request.h"

namespace kamuro::shell {

namespace {

// The self-pipe: the handler only sets the stop request (a lock-free
// atomic store) and writes one byte, which async-signal safety allows; the
// event loop reads it. The request is set at once so that work holding the
// event loop (reading a huge answer) ends on its own.
int g_pipe[2] = {-1, -1};

extern "C" void stopHandler(int)
{
    requestStop();
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(g_pipe[1], &byte, 1);
}

} // namespace

void onStopRequest(std::function<void()> callback)
{
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return; // no clean stop, but the agent still runs
    auto* notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, [callback = std::move(callback)] {
        char bytes[16];
        while (::read(g_pipe[0], bytes, sizeof bytes) > 0) {
        }
        callback();
    });
    struct sigaction action = {};
    action.sa_handler = stopHandler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

} // namespace kamuro::shell
