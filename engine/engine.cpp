// Construction, publication and persistence of the engine's state.

#include "engine/engine.h"

#include <algorithm>
#include <chrono>
#include <iostream>

#include "async/timer_sleep.h"
#include "core/base64.h"
#include "core/json_depth.h"
#include "core/line_writer.h"
#include "core/text.h"
#include "core/time_text.h"

namespace kamuro {

namespace {

// The detail of a job that was running when the program stopped.
constexpr const char* kInterruptedText =
    "Программа остановилась во время работы — проверьте, напечатано ли; если нет — «Напечатать ещё раз»";

// The default log: standard error, a line at a time.
void logToStandardError(const std::string& line) { writeLine(std::cerr, line); }

std::int64_t steadyNowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

Engine::Engine(EngineDeps deps)
    : m_host(deps.host), m_fetch(deps.fetch ? std::move(deps.fetch) : makeNetworkFetch()),
      m_fonts(deps.fonts ? std::move(deps.fonts) : FontProvider(&loadLabelFonts)),
      m_sleep(deps.sleep ? std::move(deps.sleep) : Sleep(&timerSleep)),
      m_now(deps.now ? std::move(deps.now) : Clock(&systemNowMs)),
      m_log(deps.log ? std::move(deps.log) : Log(&logToStandardError)),
      m_monotonic(deps.monotonic ? std::move(deps.monotonic) : Clock(&steadyNowMs))
{
    m_state.config = normalizeWorkshopConfig(Json::object());
}

Engine::~Engine()
{
    stop();
    // Scan requests still out end now; their coroutines see the engine gone
    // and leave it alone (each scan is in the stored queue already).
    *m_alive = false;
    auto inFlight = std::move(m_scansInFlight);
    for (auto& [clientId, request] : inFlight) request.abort();
}

std::function<void()> Engine::on(Listener listener)
{
    const auto id = m_nextListener++;
    m_listeners.emplace_back(id, std::move(listener));
    m_listeners.back().second(m_state);
    return [this, id] { std::erase_if(m_listeners, [id](const auto& item) { return item.first == id; }); };
}

void Engine::emit()
{
    m_state.waiting = {acksWaiting(), m_scans.size()};
    // A listener may unregister itself (or another) while being called.
    const auto listeners = m_listeners;
    for (const auto& [id, listener] : listeners) listener(m_state);
}

std::optional<std::string> Engine::printed(const std::string& jobId) const
{
    const std::string* base64 = m_prints.find(jobId);
    if (!base64) return std::nullopt;
    try {
        return base64Decode(*base64);
    } catch (const Base64Error&) {
        return std::nullopt; // a damaged "prints" file: no preview rather than a wrong one
    }
}

QCoro::Task<> Engine::save(std::string name, Json value) { return saveText(std::move(name), compactJson(value)); }

QCoro::Task<> Engine::saveText(std::string name, std::string text)
{
    co_await m_host.write(std::move(name), std::move(text));
}

void Engine::saveDetached(std::string name, Json value)
{
    // Not awaited by the caller: a failure here is dropped, and the value is
    // written again with the next change of the same key.
    [](HostApi& host, std::string key, std::string text) -> QCoro::Task<> {
        try {
            co_await host.write(std::move(key), std::move(text));
        } catch (const std::exception&) {
        }
    }(m_host, std::move(name), compactJson(value));
}

// GCC 12 mishandles temporaries that live across a co_await (a known
// coroutine bug), so engine coroutines await plain calls on named values.
QCoro::Task<> Engine::saveJournal() { return saveText("journal", journalText(m_state.journal)); }
QCoro::Task<> Engine::saveLink() { return save("link", m_state.link ? toJson(*m_state.link) : Json()); }
QCoro::Task<> Engine::savePrints() { return saveText("prints", m_prints.toJsonText()); }
QCoro::Task<> Engine::saveWritten() { return saveText("written", m_written.toJsonText()); }
QCoro::Task<> Engine::saveAllowed() { return saveText("allowed", m_allowed.toJsonText()); }

QCoro::Task<> Engine::saveConfig()
{
    Json stored = Json::object();
    stored["config"] = toJson(m_state.config);
    stored["workspace"] = m_state.workspace ? toJson(*m_state.workspace) : Json();
    std::string text = compactJson(stored);
    // Almost every poll brings the same configuration: writing the same
    // text again would only cost a disk sync on the way to the jobs.
    if (text == m_storedConfig) co_return;
    const std::string name = "config";
    co_await saveText(name, text);
    m_storedConfig = std::move(text);
}

JournalEntry* Engine::findEntry(const std::string& jobId)
{
    const auto found = std::find_if(m_state.journal.begin(), m_state.journal.end(),
                                    [&](const JournalEntry& entry) { return entry.id == jobId; });
    return found == m_state.journal.end() ? nullptr : &*found;
}

std::string Engine::nowText() const { return isoTime(m_now()); }

QCoro::Task<std::optional<Json>> Engine::readKey(const std::string& name)
{
    // Missing, empty, unreadable or not JSON: the caller takes its default.
    std::optional<std::string> text;
    try {
        text = co_await m_host.read(name);
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
    if (!text || text->empty()) co_return std::nullopt;
    Json value = parseJsonWithin<Json>(*text);
    if (value.is_discarded()) co_return std::nullopt;
    co_return value;
}

QCoro::Task<> Engine::storePages(PageWrites writes)
{
    for (auto& write : writes) co_await saveText(std::move(write.name), std::move(write.text));
}

QCoro::Task<> Engine::storeResults(ResultQueue::Writes writes) { return storePages(std::move(writes)); }

QCoro::Task<std::vector<Json>> Engine::readPages(std::string base)
{
    // Page after page until the end mark (null, or a missing or empty value).
    std::vector<Json> pages;
    for (;;) {
        std::optional<Json> page = co_await readKey(queuePageName(base, pages.size()));
        if (!page || !page->is_array()) break;
        pages.push_back(std::move(*page));
    }
    co_return pages;
}

QCoro::Task<> Engine::loadResults()
{
    const std::string base = QueueRecord<AckRecord>::kName;
    const std::vector<Json> pages = co_await readPages(base);
    m_results = ResultQueue::fromPages(pages);
}

QCoro::Task<> Engine::loadKeys()
{
    if (auto link = co_await readKey("link")) m_state.link = linkFromJson(*link);
    if (auto journal = co_await readKey("journal")) m_state.journal = journalFromJson(*journal);
    co_await loadResults();
    // A queue stored whole before it was paged is its first page.
    const std::string scans = QueueRecord<ScanRecord>::kName;
    const std::vector<Json> scanPages = co_await readPages(scans);
    m_scans = ScanQueue::fromPages(scanPages);
    if (auto prints = co_await readKey("prints")) {
        m_prints = OrderedMap::fromJson(*prints);
        m_prints.dropOldestBeyond(kPrintsLimit);
        m_prints.dropOldestBeyondBytes(kPrintsBytesLimit);
    }
    if (auto written = co_await readKey("written")) m_written = OrderedMap::fromJson(*written);
    if (auto allowed = co_await readKey("allowed")) m_allowed = OrderedMap::fromJson(*allowed);
    if (auto supportWa = co_await readKey("supportWa"); supportWa && supportWa->is_string()) {
        m_state.supportWa = supportWa->get<std::string>();
    }
    if (auto config = co_await readKey("config"); config && config->is_object()) {
        m_state.config = normalizeWorkshopConfig(config->value("config", Json()));
        const Json workspace = config->value("workspace", Json());
        if (workspace.is_object()) m_state.workspace = workspaceFromJson(workspace);
    }
    // Within its limits even if the file held more (or longer texts), as
    // stored before the journal had a size in bytes.
    boundJournal(m_state.journal);
}

QCoro::Task<> Engine::load()
{
    try {
        m_info = co_await m_host.info();
    } catch (const std::exception&) {
        m_info = {};
    }
    co_await loadKeys();

    if (m_state.link) {
        try {
            m_key = co_await m_host.secretGet();
        } catch (const std::exception&) {
            m_key.reset();
        }
        if (!m_key || m_key->empty()) {
            m_key.reset();
            m_state.link.reset(); // the stored text stays until "link" is next written
        }
    }

    // Jobs that a stop cut off: reported as failed; for labels nobody knows
    // whether the printer printed.
    std::vector<std::pair<std::string, bool>> interrupted;
    for (const auto& entry : m_state.journal) {
        if (entry.status == JobStatus::Working) interrupted.emplace_back(entry.id, entry.kind == JobKind::Labels);
    }
    for (const auto& [id, isLabels] : interrupted) {
        co_await settle(id, false, kInterruptedText, isLabels);
    }
    emit();
}

} // namespace kamuro
