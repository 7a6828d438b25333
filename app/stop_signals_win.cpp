#include "app/stop_signals.h"

#include <windows.h>

#include <QCoreApplication>
#include <QMetaObject>

#include "core/stop_request.h"

namespace kamuro::shell {

namespace {

std::function<void()>* g_callback = nullptr;

// Runs on a thread the system creates; the work is posted to the event loop.
BOOL WINAPI consoleHandler(DWORD)
{
    if (!g_callback) return FALSE;
    // Set at once, so work holding the event loop ends on its own.
    requestStop();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { (*g_callback)(); }, Qt::QueuedConnection);
    return TRUE;
}

} // namespace

void onStopRequest(std::function<void()> callback)
{
    g_callback = new std::function<void()>(std::move(callback));
    ::SetConsoleCtrlHandler(consoleHandler, TRUE);
}

} // namespace kamuro::shell
