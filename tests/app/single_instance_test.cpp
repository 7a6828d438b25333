#include <gtest/gtest.h>

#include <cstdlib>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>
#include <QProcess>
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

// A copy killed while holding the lock: its lock file stays behind. The copy
// is this test program again, running SingleInstance.DISABLED_HoldTheLockAndEnd.
void leaveLockOfAKilledCopy(const QString& dir)
{
    QProcess copy;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KAMURO_LOCK_DIR"), dir);
    copy.setProcessEnvironment(environment);
    copy.start(QCoreApplication::applicationFilePath(),
               {QStringLiteral("--gtest_also_run_disabled_tests"),
                QStringLiteral("--gtest_filter=SingleInstance.DISABLED_HoldTheLockAndEnd")});
    ASSERT_TRUE(copy.waitForFinished(60000));
    ASSERT_EQ(copy.exitCode(), 0) << copy.readAll().toStdString();
}

void leaveEmptyFile(const QString& path)
{
    QFile left(path);
    ASSERT_TRUE(left.open(QIODevice::WriteOnly));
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

// A copy without a window marks its claim, so that a window start can say
// why no window comes; the mark goes with the claim, and a mark left by a
// copy that crashed is cleared by the next copy that claims.
TEST(SingleInstance, ACopyWithoutAWindowIsKnownAsSuch)
{
    QTemporaryDir dir;
    {
        SingleInstance headless(dir.path());
        ASSERT_TRUE(headless.claimWithoutWindow());
        SingleInstance window(dir.path());
        EXPECT_FALSE(window.claim([] {}));
        EXPECT_TRUE(window.heldWithoutWindow());
        SingleInstance another(dir.path());
        EXPECT_FALSE(another.claimWithoutWindow());
    }
    {
        SingleInstance window(dir.path());
        ASSERT_TRUE(window.claim([] {}));
        SingleInstance later(dir.path());
        EXPECT_FALSE(later.claim([] {}));
        EXPECT_FALSE(later.heldWithoutWindow()) << "the copy that runs has a window";
    }
    QFile left(dir.filePath(QStringLiteral("instance.headless")));
    ASSERT_TRUE(left.open(QIODevice::WriteOnly));
    left.close();
    SingleInstance window(dir.path());
    ASSERT_TRUE(window.claim([] {}));
    EXPECT_FALSE(window.heldWithoutWindow());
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

    leaveLockOfAKilledCopy(dir.path());
    ASSERT_TRUE(QFile::exists(dir.filePath(QStringLiteral("instance.lock"))));
    const QString lockPath = dir.filePath(QStringLiteral("instance.lock"));
    QFile left(lockPath);
    ASSERT_TRUE(left.open(QIODevice::ReadOnly));
    const QByteArray lockText = left.readAll();
    left.close();
    {
        SingleInstance after(dir.path());
        EXPECT_TRUE(after.claim([] {}));
    }

    // The same lock under this process's number: the system gave the dead
    // copy's number to this process, which must still start.
    QByteArray reused = lockText;
    reused.replace(0, reused.indexOf('\n'), QByteArray::number(QCoreApplication::applicationPid()));
    ASSERT_TRUE(left.open(QIODevice::WriteOnly | QIODevice::Truncate));
    left.write(reused);
    left.close();
    SingleInstance again(dir.path());
    EXPECT_TRUE(again.claim([] {}));
}

TEST(SingleInstance, LockFilesLeftHalfWrittenByAKilledCopyDoNotHoldTheClaim)
{
    // Killed between creating a lock file and writing its number into it:
    // the lock itself, or the one Qt takes while it removes a stale lock.
    struct Case {
        const char* name;
        bool killedHolder;
        const char* emptyFile;
    };
    const Case kCases[] = {
        {"an empty lock", false, "instance.lock"},
        {"a stale lock and an empty removal lock", true, "instance.lock.rmlock"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        if (c.killedHolder) leaveLockOfAKilledCopy(dir.path());
        leaveEmptyFile(dir.filePath(QString::fromLatin1(c.emptyFile)));
        SingleInstance after(dir.path());
        EXPECT_TRUE(after.claimWithoutWindow());
    }
}

// Run as a child process by the test above: takes the lock and ends
// without giving it up, as a copy that was killed does.
TEST(SingleInstance, DISABLED_HoldTheLockAndEnd)
{
    const QString dir = qEnvironmentVariable("KAMURO_LOCK_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "run by ReleasedOrCrashedCopiesLeaveTheClaimFree";
    QLockFile lock(QDir(dir).filePath(QStringLiteral("instance.lock")));
    std::_Exit(lock.tryLock(0) ? 0 : 1); // no unlock on the way out
}

TEST(SingleInstance, SocketNameStaysWithinTheSystemLimit)
{
    const QString shortDir = QStringLiteral("/tmp/k");
#ifdef _WIN32
    // Named pipes: always a name of its own, never a path.
    EXPECT_TRUE(SingleInstance::serverName(shortDir).startsWith(QStringLiteral("ru.kamuro.cex-")));
#else
    EXPECT_EQ(SingleInstance::serverName(shortDir), QStringLiteral("/tmp/k/instance.sock"));
#endif
    const QString longDir = QStringLiteral("/tmp/") + QString(120, QLatin1Char('x'));
    const QString name = SingleInstance::serverName(longDir);
    EXPECT_TRUE(name.startsWith(QStringLiteral("ru.kamuro.cex-")));
    EXPECT_EQ(name, SingleInstance::serverName(longDir + QStringLiteral("/")));
    EXPECT_NE(name, SingleInstance::serverName(longDir + QStringLiteral("y")));
}

} // namespace
} // namespace kamuro::shell
