#include "ui/freed_memory.h"

#include <QTimer>

namespace kamuro::ui {

namespace {

constexpr int kDelayMs = 1000;

std::function<void()>& releaser()
{
    static std::function<void()> theReleaser;
    return theReleaser;
}

bool& pending()
{
    static bool isPending = false;
    return isPending;
}

} // namespace

void setFreedMemoryReleaser(std::function<void()> release) { releaser() = std::move(release); }

void releaseFreedMemorySoon()
{
    if (!releaser() || pending()) return;
    pending() = true;
    QTimer::singleShot(kDelayMs, [] {
        pending() = false;
        if (releaser()) releaser()();
    });
}

} // namespace kamuro::ui
