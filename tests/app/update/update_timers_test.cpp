#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "app/update/update_timers.h"

namespace kamuro::shell {
namespace {

TEST(UpdateTimers, FirstCheckSoonThenEverySixHours)
{
    EXPECT_EQ(kFirstUpdateCheck.count(), 15'000);
    EXPECT_EQ(kUpdateCheckEvery.count(), 6 * 3600 * 1000);
}

// Short intervals stand in for 15 s and 6 h: the first check comes once,
// the repeating one keeps coming, each reports through the sink, and the
// idle test is the one handed in.
TEST(UpdateTimers, ChecksRunTheFlowWithTheEnginesIdleTest)
{
    int checks = 0;
    int idleAsked = 0;
    std::vector<ui::UpdateReport> reports;
    update::UpdateDeps deps;
    deps.native = true;
    deps.check = [&checks]() -> QCoro::Task<std::optional<update::OfferedUpdate>> {
        ++checks;
        co_return update::OfferedUpdate{"0.11.0", "https://example.invalid/setup.exe", "sig"};
    };
    deps.downloadAndInstall = [](update::OfferedUpdate) -> QCoro::Task<> {
        throw std::runtime_error("no installer here");
        co_return;
    };
    deps.relaunch = [] {};
    deps.sleep = [](std::int64_t) -> QCoro::Task<> { co_return; };
    deps.nowMs = [] { return std::int64_t{0}; };

    UpdateTimers timers(
        deps,
        [&idleAsked] {
            ++idleAsked;
            return true;
        },
        [&reports](const ui::UpdateReport& report) { reports.push_back(report); }, std::chrono::milliseconds(1),
        std::chrono::milliseconds(20));

    QElapsedTimer waited;
    waited.start();
    while (checks < 3 && waited.elapsed() < 10'000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_GE(checks, 3);
    EXPECT_GE(idleAsked, 3);
    ui::UpdateStatus status;
    for (const auto& report : reports) ui::merge(status, report);
    EXPECT_EQ(status.available, std::optional<std::string>("0.11.0"));
    EXPECT_EQ(status.error, "Обновление не удалось (no installer here)");
    EXPECT_FALSE(status.installing);
}

} // namespace
} // namespace kamuro::shell
