#include "portal_fixture.h"

#include <thread>

namespace kamuro::portal_sim::test {

namespace {

Answer answerOf(const httplib::Result& result)
{
    Answer answer;
    answer.error = result.error();
    if (!result) return answer;
    answer.status = result->status;
    answer.body = result->body;
    answer.json = parseJson(result->body).value_or(Json());
    return answer;
}

} // namespace

void PortalFixture::SetUp() { m_port = m_server.start(0); }

void PortalFixture::TearDown() { m_server.stop(); }

httplib::Client PortalFixture::client()
{
    httplib::Client client("127.0.0.1", m_port);
    // A safety net only: no assertion depends on how long anything takes.
    client.set_read_timeout(std::chrono::seconds(60));
    client.set_tcp_nodelay(true);
    return client;
}

Answer PortalFixture::post(const std::string& path, const std::string& body, const std::string& authorization)
{
    httplib::Headers headers;
    if (!authorization.empty()) headers.emplace("authorization", authorization);
    return answerOf(client().Post(path, headers, body, "application/json"));
}

Answer PortalFixture::post(const std::string& path, const Json& body, const std::string& authorization)
{
    return post(path, body.dump(), authorization);
}

Answer PortalFixture::get(const std::string& path) { return answerOf(client().Get(path)); }

Json PortalFixture::admin(const std::string& method, const std::string& path, const Json& body)
{
    const Answer answer = method == "GET" ? get(path) : post(path, body);
    EXPECT_EQ(answer.status, 200) << method << " " << path << ": " << answer.body;
    return answer.json;
}

std::string PortalFixture::newCode() { return admin("POST", "/admin/codes").at("code").get<std::string>(); }

Paired PortalFixture::pairDevice(const std::string& host)
{
    const Json request{{"code", newCode()}, {"host", host}, {"os", "Linux"}, {"version", "1.0"}};
    const Answer answer = post(std::string(kApi) + "pair", request);
    EXPECT_EQ(answer.status, 200) << answer.body;
    const std::string id = answer.json.at("device").at("id").get<std::string>();
    return Paired{id, "Device " + id + "." + answer.json.at("key").get<std::string>()};
}

Answer PortalFixture::poll(const Paired& device, const Json& done, int wait)
{
    const Json body{{"version", "1.0"}, {"host", "PC-1"}, {"os", "Linux"}, {"printers", Json::array({"Zebra"})},
                    {"done", done},     {"wait", wait}};
    return post(std::string(kApi) + "poll", body, device.authorization);
}

bool PortalFixture::eventually(const std::function<bool()>& condition)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > limit) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace kamuro::portal_sim::test
