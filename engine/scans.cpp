// Station scans: every scan is stored in the queue on disk first, then
// delivered; it leaves the queue once the portal has answered it, and a scan
// that got no answer is delivered, in order, after a later successful poll.
// Each scan remembers the workspace it was made for: when the portal refuses
// the credential the queue stays, and the next pairing sends it on to the
// same workspace or drops it for another.

#include "engine/engine.h"

#include <algorithm>
#include <random>

#include "core/json_depth.h"
#include "core/text.h"
#include "core/time_text.h"
#include "engine/portal_texts.h"
#include "engine/request_deadline.h"

namespace kamuro {

namespace {

// "pc-", the time in base 36, "-", 8 random base-36 characters.
std::string newClientId(std::int64_t nowMs)
{
    static std::mt19937_64 random{std::random_device{}()};
    std::string suffix;
    for (int i = 0; i < 8; ++i) suffix += kBase36Digits[random() % 36];
    return "pc-" + base36(nowMs) + "-" + suffix;
}

std::string rejectionText(const Json& answer, int status)
{
    static const std::pair<const char*, const char*> kTexts[] = {
        {"no_part", "Нет такой детали"},
        {"cancelled", "Этикетка отменена (заказ изменён)"},
        {"unreadable", "Не читается"},
        {"other_workspace", "Деталь другой мастерской"},
        {"no_station", "Участок этого компьютера не выбран в KAMURO"},
        {"station", "Не ваш участок"},
        {"no_box", "Нет такого короба"},
    };
    const Json code = answer.value("error", Json());
    for (const auto& [key, text] : kTexts) {
        if (code == key) return text;
    }
    return "Ошибка " + std::to_string(status);
}

// A number in its shortest form, a text as it is, anything else empty.
std::string fieldText(const Json& record, const char* key)
{
    if (!record.is_object()) return {};
    const Json value = record.value(key, Json());
    if (value.is_string()) return value.get<std::string>();
    if (value.is_number()) return numberText(value.get<double>());
    return {};
}

// "№{order} · {pos}/{total} {name} {L}×{W}" and the warning suffix; without
// `info` the name and size are left out.
std::string countedText(const Json& answer, bool& ok)
{
    const Json part = answer.value("part", Json());
    const Json info = part.is_object() ? part.value("info", Json()) : Json();
    std::string text = "№" + fieldText(answer.value("order", Json()), "number") + " · " + fieldText(part, "pos") + "/" +
                       fieldText(answer, "total");
    if (info.is_object()) {
        text += " " + fieldText(info, "name") + " " + fieldText(info, "L") + "×" + fieldText(info, "W");
    }
    const Json warn = answer.value("warn", Json());
    ok = warn.is_null() || (warn.is_string() && warn.get<std::string>().empty());
    if (warn == "repeat") {
        text += " · повтор, не засчитан";
    } else if (warn.is_string() && !warn.get<std::string>().empty()) {
        text += " · " + warn.get<std::string>();
    }
    return text;
}

ScanResult answerResult(const ScanRecord& record, const Json& answer)
{
    ScanResult result{record.raw, record.at, true, {}, false};
    if (answer.value("duplicate", Json()) == true) {
        result.text = "Уже засчитан";
    } else if (answer.value("part", Json()).is_null()) { // absent, or null: nothing counted
        const Json box = answer.value("box", Json());
        result.text = box.is_object() ? "Короб " + fieldText(box, "code") : "Принято";
    } else {
        result.text = countedText(answer, result.ok);
    }
    return result;
}

} // namespace

// Registers a scan request as in flight for as long as it runs, so the
// queue's flush passes over it. Left alone once the engine is gone.
class Engine::ScanInFlight {
public:
    ScanInFlight(Engine& engine, const std::string& clientId, AbortSignal request)
        : m_map(engine.m_scansInFlight), m_alive(engine.m_alive), m_clientId(clientId)
    {
        m_map.emplace(clientId, std::move(request));
    }
    ~ScanInFlight()
    {
        if (*m_alive) m_map.erase(m_clientId);
    }
    ScanInFlight(const ScanInFlight&) = delete;
    ScanInFlight& operator=(const ScanInFlight&) = delete;

private:
    std::map<std::string, AbortSignal>& m_map;
    std::shared_ptr<bool> m_alive;
    std::string m_clientId;
};

QCoro::Task<bool> Engine::dropScan(std::string clientId)
{
    if (!scanQueued(clientId)) co_return false;
    const std::vector<std::string> keys{clientId};
    PageWrites writes = m_scans.erase(keys);
    co_await storePages(std::move(writes));
    co_return true;
}

QCoro::Task<ScanResult> Engine::scan(std::string text, std::string action)
{
    const std::int64_t now = m_now();
    ScanRecord record{newClientId(now), trimText(text), std::move(action), isoTime(now)};
    if (paired()) record.workspace = workspaceKey(*m_state.link);
    // Stored before anything is sent: a request that never ends, a quit or
    // an update installing cannot lose the scan.
    PageWrites writes = m_scans.push(record);
    try {
        co_await storePages(std::move(writes));
    } catch (const std::exception&) {
        // Not stored, so not kept: the worker is told and scans again.
        m_scans.withdraw(record.clientId);
        emit();
        throw;
    }
    emit();

    const std::shared_ptr<bool> alive = m_alive;
    bool delivered = false;
    ScanResult result;
    try {
        result = co_await sendScan(record);
        delivered = true;
    } catch (const std::exception&) {
        // stays queued below, whatever the reason
    }
    if (!*alive) co_return result;
    if (delivered) {
        try {
            co_await dropScan(record.clientId);
        } catch (const std::exception&) {
            // Still stored: sent once more later, which the portal
            // counts as the same scan (its clientId).
        }
        emit();
        co_return result;
    }
    // An unpairing meanwhile emptied the queue: this scan waits for the next
    // pairing all the same.
    if (!scanQueued(record.clientId)) {
        PageWrites again = m_scans.push(record);
        co_await storePages(std::move(again));
    }
    emit();
    co_return ScanResult{record.raw, record.at, true, kScanQueuedText, true};
}

QCoro::Task<> Engine::dropScansOfOtherWorkspaces()
{
    if (!m_state.link) co_return;
    const std::string workspace = workspaceKey(*m_state.link);
    std::vector<std::string> others;
    std::string otherWorkspace;
    for (const ScanRecord& scan : m_scans.all()) {
        if (scan.workspace.empty() || scan.workspace == workspace) continue;
        others.push_back(scan.clientId);
        otherWorkspace = scan.workspace;
    }
    if (others.empty()) co_return;
    // Another workspace would count them against its own parts, or refuse
    // them as "other_workspace": they are of no use there.
    m_log("scans dropped: " + std::to_string(others.size()) + " made for workspace " + otherWorkspace +
          ", now paired with " + workspace);
    PageWrites writes = m_scans.erase(others);
    try {
        co_await storePages(std::move(writes));
    } catch (const std::exception&) {
        // The pairing stands; each page is written without them when it
        // next changes.
    }
    emit();
}

QCoro::Task<ScanResult> Engine::sendScan(ScanRecord record)
{
    if (!paired()) throw Failure("not linked");
    const std::shared_ptr<bool> alive = m_alive;
    AbortSignal request;
    ScanInFlight inFlight(*this, record.clientId, request);
    RequestDeadline deadline(m_sleep, request, kScanDeadlineMs);
    HttpRequest post = portalRequest("api/device/scan", compactJson(scanRequestJson(record)), true);
    std::unique_ptr<HttpReply> reply;
    std::string text;
    try {
        reply = co_await m_fetch(std::move(post), request);
        text = co_await smallAnswerBody(*reply);
    } catch (const Cancelled&) {
        if (deadline.expired()) throw NoAnswer();
        throw;
    }
    deadline.finish();
    if (!*alive) throw Cancelled();
    Json answer = parseJsonWithin<Json>(text);
    if (!answer.is_object()) answer = Json::object();
    const int status = reply->status();
    if (status >= 500) throw Failure(std::to_string(status));
    if (status == 401) {
        co_await unlink(true);
        throw Failure("revoked");
    }
    if (!isSuccess(status)) co_return ScanResult{record.raw, record.at, false, rejectionText(answer, status), false};
    co_return answerResult(record, answer);
}

QCoro::Task<> Engine::flushScans()
{
    const std::shared_ptr<bool> alive = m_alive;
    const std::int64_t started = m_monotonic();
    for (std::size_t sent = 0;; ++sent) {
        // The oldest scan nobody is delivering: a scan just typed, or one a
        // stalled direct delivery still holds, is not sent twice at once.
        // Among the oldest (in flight + 1) scans there is one if any.
        const std::vector<ScanRecord> oldest = m_scans.oldest(m_scansInFlight.size() + 1);
        const auto next = std::find_if(oldest.begin(), oldest.end(), [&](const ScanRecord& scan) {
            return m_scansInFlight.count(scan.clientId) == 0;
        });
        if (next == oldest.end() || m_stopRequested) co_return;
        if (sent == kScansPerPoll || m_monotonic() - started >= kScanBatchMs) {
            // The rest after the next poll, which jobs may be waiting for.
            m_kicked = true;
            co_return;
        }
        const ScanRecord record = *next;
        try {
            co_await sendScan(record);
        } catch (const std::exception&) {
            co_return; // stays queued; the next successful poll tries again
        }
        if (!*alive) co_return;
        // Found by its id: an unpairing meanwhile may have emptied the queue.
        co_await dropScan(record.clientId);
        emit();
    }
}

} // namespace kamuro
