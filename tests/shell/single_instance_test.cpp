#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLockFile>
#include <QTemporaryDir>

#include "app/single_instance.h"

namespace kamuro::shell {
namespace {

// Runs the event loop until `done` holds or 5 s pass.
template <typename Predicate>
bool processUntil(Predicate done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return done();
}

TEST(SingleInstance, ALaterStartHandsOverAndTheFirstIsAsked)
{
    QTemporaryDir dir;
    int asked = 0;
    SingleInstance first(dir.path());
    ASSERT_TRUE(first.claim([&] { ++asked; }));

    SingleInstance second(dir.path());
    EXPECT_FALSE(second.claim([] {}));
    EXPECT_TRUE(processUntil([&] { return asked == 1; }));

    // Another data folder is another copy.
    QTemporaryDir other;
    SingleInstance third(other.path());
    EXPECT_TRUE(third.claim([] {}));
}

TEST(SingleInstance, ReleasedOrCrashedCopiesLeaveTheClaimFree)
{
    QTemporaryDir dir;
    {
        SingleInstance first(dir.path());
        ASSERT_TRUE(first.claim([] {}));
        first.release();
        SingleInstance next(dir.path());
        EXPECT_TRUE(next.claim([] {}));
    }

    // A copy killed while holding the lock: its lock file stays behind.
    const pid_t child = fork();
    if (child == 0) {
        QLockFile lock(dir.filePath(QStringLiteral("instance.lock")));
        _exit(lock.tryLock(0) ? 0 : 1);  // _exit: no unlock on the way out
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    ASSERT_TRUE(QFile::exists(dir.filePath(QStringLiteral("instance.lock"))));
    SingleInstance after(dir.path());
    EXPECT_TRUE(after.claim([] {}));
}

TEST(SingleInstance, SocketNameStaysWithinTheSystemLimit)
{
    const QString shortDir = QStringLiteral("/tmp/k");
    EXPECT_EQ(SingleInstance::serverName(shortDir), QStringLiteral("/tmp/k/instance.sock"));
    const QString longDir = QStringLiteral("/tmp/") + QString(120, QLatin1Char('x'));
    const QString name = SingleInstance::serverName(longDir);
    EXPECT_TRUE(name.startsWith(QStringLiteral("ru.kamuro.cex-")));
    EXPECT_EQ(name, SingleInstance::serverName(longDir + QStringLiteral("/")));
    EXPECT_NE(name, SingleInstance::serverName(longDir + QStringLiteral("y")));
}

} // namespace
} // namespace kamuro::shell
