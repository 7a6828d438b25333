// The poll over the real network stack against a portal that answers badly
// on purpose: a body that drips, one that stops, one that never ends. The
// engine's sleep and clock run ten times faster than the wall clock, so the
// limits (a 30 s pause, the deadline plus 60 s) pass in seconds.

#include <gtest/gtest.h>

#include <chrono>

#include <QCoro/QCoroTask>

#include "async/timer_sleep.h"
#include "engine/portal_texts.h"
#include "tests/engine/engine_fixture.h"
#include "tests/engine/loopback_server.h"

namespace kamuro::test {
namespace {

constexpr std::int64_t kSpeedUp = 10;

Sleep fastSleep()
{
    return [](std::int64_t ms, AbortSignal wake) { return timerSleep(ms / kSpeedUp, wake); };
}

Clock fastClock()
{
    const auto start = std::chrono::steady_clock::now();
    return [start] {
        const auto real = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                                start);
        return FakeClock::kStart + real.count() * kSpeedUp;
    };
}

struct PollOutcome {
    bool ended = false;
    std::string error; // "" when the poll went through
};

QCoro::Task<> pollCatching(Engine& engine, PollOutcome& outcome)
{
    try {
        co_await engine.pollOnce(0);
    } catch (const std::exception& failure) {
        outcome.error = failure.what();
    }
    outcome.ended = true;
}

class NetworkPoll : public ::testing::Test {
protected:
    // Polls a portal whose answer `answer` writes, and says how it ended.
    PollOutcome poll(httplib::Server::Handler answer)
    {
        m_server.routes().Post("/kamuro/app/api/device/poll", std::move(answer));
        m_server.start();
        FakeHost host;
        host.state["link"] = Json{
            {"server", m_server.url("/kamuro/app/")},
            {"deviceId", "d1"},
            {"deviceName", "ПК"},
            {"workspace",
             Json::object()}}.dump();
        host.secret = "d1.key";
        PollOutcome outcome;
        {
            const Clock clock = fastClock();
            Engine engine(EngineDeps{host, makeNetworkFetch(), {}, fastSleep(), clock, {}, clock});
            QCoro::waitFor(engine.load());
            auto task = pollCatching(engine, outcome);
            // A bound for a broken build only: the limits end the poll long before.
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (!outcome.ended && std::chrono::steady_clock::now() < giveUp) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            }
            m_server.release();
            engine.stop();
            while (!outcome.ended) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        // The poll's watch ends on the event loop: let it, so no coroutine
        // is left suspended.
        drainEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return outcome;
    }

    LoopbackServer m_server;
};

TEST_F(NetworkPoll, ADrippingBodyFailsThePollAtTheDeadlinePlusAMinute)
{
    // One byte of white space every 100 ms (a byte a second to the engine),
    // until the test ends: before the limit, this held the poll for as long
    // as it dripped.
    const PollOutcome outcome = poll([this](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("application/octet-stream", [this](size_t offset, httplib::DataSink& sink) {
            if (offset == 0) return sink.write("{", 1);
            if (m_server.waitForRelease(100ms)) {
                sink.write("}", 1);
                sink.done();
                return true;
            }
            return sink.write(" ", 1);
        });
    });
    EXPECT_EQ(outcome.error, kFailedToFetch);
}

TEST_F(NetworkPoll, ABodyThatStopsFailsThePollAfterThirtySeconds)
{
    const PollOutcome outcome = poll([this](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("application/octet-stream", [this](size_t offset, httplib::DataSink& sink) {
            if (offset == 0) return sink.write("{", 1);
            m_server.waitForRelease();
            sink.write("}", 1);
            sink.done();
            return true;
        });
    });
    EXPECT_EQ(outcome.error, kFailedToFetch);
}

TEST_F(NetworkPoll, AnAnswerBeyondTheLimitFailsThePollWithItsText)
{
    // A valid answer of 120 MiB, streamed without a length.
    const PollOutcome outcome = poll([](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("application/octet-stream", [](size_t offset, httplib::DataSink& sink) {
            constexpr std::size_t kTotal = 120u << 20;
            if (offset == 0) return sink.write(R"({"pad":")", 8);
            if (offset >= kTotal) {
                sink.write(R"("})", 2);
                sink.done();
                return true;
            }
            const std::string piece(1 << 20, 'x');
            return sink.write(piece.data(), piece.size());
        });
    });
    EXPECT_EQ(outcome.error, kPollTooLargeText);
}

TEST_F(NetworkPoll, APlainAnswerStillGoesThrough)
{
    const PollOutcome outcome = poll([](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"acked":[],"jobs":[]})", "application/json");
    });
    EXPECT_TRUE(outcome.ended);
    EXPECT_EQ(outcome.error, "");
}

} // namespace
} // namespace kamuro::test
