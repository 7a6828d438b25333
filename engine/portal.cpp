// The portal's requests: pairing and job repeat here; the poll and the scan
// are sent by the loop and the scan code through `portalRequest`.

#include "engine/engine.h"

#include "core/hex.h"
#include "core/json_depth.h"
#include "engine/portal_texts.h"
#include "engine/request_deadline.h"

namespace kamuro {

namespace {

std::string withTrailingSlash(std::string url)
{
    if (url.empty() || url.back() != '/') url += '/';
    return url;
}

std::string digitsOf(const std::string& code)
{
    std::string digits;
    for (char c : code) {
        if (c >= '0' && c <= '9') digits += c;
    }
    return digits;
}

// A body that is not a JSON object counts as an empty record.
Json objectOrEmpty(const std::string& body)
{
    Json value = parseJsonWithin<Json>(body);
    return value.is_object() ? value : Json::object();
}

std::string pairingFailureText(const Json& answer, int status)
{
    const Json error = answer.value("error", Json());
    if (error == "too_many_tries") return kTooManyTriesText;
    if (error == "bad_code") return kBadCodeText;
    return "Ошибка " + std::to_string(status);
}

// Outside the coroutine: GCC 12 miscompiles JSON initializer lists in
// coroutine bodies.
std::string pairingBody(const std::string& code, const HostInfo& info)
{
    const Json body{{"code", code}, {"host", info.host}, {"os", info.os}, {"version", info.version}};
    return compactJson(body);
}

struct PortalAnswer {
    int status = 0;
    std::string body;
};

// Sends a pairing or repeat request and reads its answer (its body when
// asked) within kRequestDeadlineMs; a missed deadline fails with "Failed to
// fetch", as no answer at all does. The fetch and the sleep are copies, so
// the request never reaches into an engine that went away meanwhile.
QCoro::Task<PortalAnswer> exchangeWithin(Fetch fetch, Sleep sleep, HttpRequest request, bool readBody)
{
    AbortSignal signal;
    RequestDeadline deadline(sleep, signal, kRequestDeadlineMs);
    PortalAnswer answer;
    try {
        std::unique_ptr<HttpReply> reply = co_await fetch(std::move(request), signal);
        answer.status = reply->status();
        if (readBody) answer.body = co_await smallAnswerBody(*reply);
    } catch (const Cancelled&) {
        if (deadline.expired()) throw NoAnswer();
        throw;
    }
    deadline.finish();
    co_return answer;
}

} // namespace

bool isSuccess(int status) { return status >= 200 && status <= 299; }

QCoro::Task<std::string> smallAnswerBody(HttpReply& reply)
{
    std::string text;
    try {
        text = co_await reply.body();
    } catch (const TooLarge&) {
        text.clear();
    }
    co_return text;
}

std::string portalStatusText(int status) { return "KAMURO ответил " + std::to_string(status); }

std::string pathSegment(const std::string& text)
{
    // Letters, digits, "-" and "_" stay; every other byte (".", "/", "?",
    // "%", non-ASCII...) is percent-encoded, so the text can never leave its
    // segment or become "." or "..".
    return percentEncode(text, "-_");
}

std::string Engine::defaultServer() { return std::string(KAMURO_PORTAL_ORIGIN) + "/kamuro/app/"; }

HttpRequest Engine::portalRequest(const std::string& path, std::string body, bool withCredential) const
{
    HttpRequest request;
    request.url = (m_state.link ? m_state.link->server : std::string()) + path;
    request.headers.emplace_back("content-type", "application/json");
    if (withCredential && m_key) request.headers.emplace_back("authorization", "Device " + *m_key);
    request.body = std::move(body);
    request.maxBodyBytes = kMaxAnswerBytes;
    return request;
}

QCoro::Task<> Engine::pair(std::string code, std::string server)
{
    const std::string base = withTrailingSlash(std::move(server));
    HttpRequest request;
    request.url = base + "api/device/pair";
    request.headers.emplace_back("content-type", "application/json");
    request.body = pairingBody(digitsOf(code), m_info);
    request.maxBodyBytes = kMaxAnswerBytes;

    const PortalAnswer reply = co_await exchangeWithin(m_fetch, m_sleep, std::move(request), true);
    const Json answer = objectOrEmpty(reply.body);
    if (!isSuccess(reply.status)) throw Failure(pairingFailureText(answer, reply.status));

    const Json device = answer.value("device", Json());
    const Json key = answer.value("key", Json());
    const Json deviceId = device.is_object() ? device.value("id", Json()) : Json();
    if (idText(deviceId).empty() || !key.is_string() || key.get<std::string>().empty()) {
        throw Failure(kPairingIncompleteText);
    }
    const std::string credential = idText(deviceId) + "." + key.get<std::string>();
    co_await m_host.secretSet(credential);
    m_key = credential;

    LinkRecord link;
    link.server = base;
    link.deviceId = deviceId;
    const Json name = device.value("name", Json());
    link.deviceName = name.is_string() ? name.get<std::string>() : std::string();
    link.workspace = answer.value("workspace", Json());
    m_state.link = link;
    m_state.revoked = false;
    co_await saveLink();
    co_await dropScansOfOtherWorkspaces();
    emit();
    kick();
}

QCoro::Task<> Engine::repeat(std::string jobId)
{
    if (!paired()) co_return;
    HttpRequest request = portalRequest("api/device/jobs/" + pathSegment(jobId) + "/repeat", "{}", true);
    const PortalAnswer reply = co_await exchangeWithin(m_fetch, m_sleep, std::move(request), false);
    if (!isSuccess(reply.status)) throw Failure(portalStatusText(reply.status));
    kick();
}

} // namespace kamuro
