#pragma once
// A portal served on 127.0.0.1 inside the test process, with a clock the
// test moves by hand, and small helpers that talk to it over HTTP.

#include <atomic>
#include <chrono>
#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <httplib.h>

#include "tools/portal_sim/portal.h"
#include "tools/portal_sim/portal_server.h"

namespace kamuro::portal_sim::test {

class ManualClock {
public:
    TimePoint now() const { return TimePoint(std::chrono::milliseconds(m_ms.load())); }
    void advance(std::chrono::milliseconds step) { m_ms += step.count(); }
    Clock clock()
    {
        return [this] { return now(); };
    }

private:
    std::atomic<long long> m_ms{1'700'000'000'000}; // 2023-11-14T22:13:20.000Z
};

// An answer as the client saw it. `error` is not Success when no answer came.
struct Answer {
    httplib::Error error = httplib::Error::Success;
    int status = 0;
    std::string body;
    Json json; // the body parsed; null when it is not JSON
};

// A paired device: its id and its "authorization" header value.
struct Paired {
    std::string id;
    std::string authorization;
};

inline constexpr const char* kApi = "/kamuro/app/api/device/";

class PortalFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // POST `body` to `path`; `authorization` is sent when not empty.
    Answer post(const std::string& path, const std::string& body, const std::string& authorization = "");
    Answer post(const std::string& path, const Json& body, const std::string& authorization = "");
    Answer get(const std::string& path);
    // An admin call that must succeed; returns its JSON.
    Json admin(const std::string& method, const std::string& path, const Json& body = Json::object());

    std::string newCode();
    // Pairs a device with a fresh code; the test fails when pairing does.
    Paired pairDevice(const std::string& host = "PC-1");
    Answer poll(const Paired& device, const Json& done = Json::array(), int wait = 0);
    // Waits (with a generous safety limit) until `condition` holds.
    bool eventually(const std::function<bool()>& condition);

    httplib::Client client();

    ManualClock m_clock;
    Portal m_portal{PortalOptions{"/kamuro/app/", m_clock.clock()}};
    PortalServer m_server{m_portal};
    int m_port = 0;
};

} // namespace kamuro::portal_sim::test
