#include "tests/engine/engine_fixture.h"

#include <algorithm>

#include <QCoreApplication>

#include "async/async_event.h"
#include "core/base64.h"
#include "core/sha256.h"
#include "host/files.h"
#include "host/tcp.h"

namespace kamuro::test {

void drainEvents()
{
    // A chain of continuations posts one event per step; a few hundred
    // rounds end every chain the engine makes between two delays.
    for (int round = 0; round < 300; ++round) QCoreApplication::processEvents();
}

// --- FakeHost -------------------------------------------------------------

void FakeHost::failIf(const std::string& operation) const
{
    const auto found = failures.find(operation);
    if (found == failures.end()) return;
    if (partlySent.count(operation)) throw PartlySent(found->second);
    if (stopped.count(operation)) throw Stopped(found->second);
    throw Failure(found->second);
}

std::string FakeHost::folderOf(const std::string& dir)
{
    const std::size_t end = dir.find_last_not_of("\\/");
    return end == std::string::npos ? std::string() : dir.substr(0, end + 1);
}

std::string FakeHost::pathOf(const std::string& dir, const std::string& name) { return folderOf(dir) + "\\" + name; }

Json FakeHost::stored(const std::string& name) const
{
    const auto found = state.find(name);
    return found == state.end() ? Json() : Json::parse(found->second);
}

QCoro::Task<HostInfo> FakeHost::info()
{
    failIf("info");
    HostInfo answer = hostInfo; // a copy: GCC 12 moves from a member named in co_return
    co_return answer;
}

QCoro::Task<std::vector<std::string>> FakeHost::printers()
{
    if (onPrinters) onPrinters();
    failIf("printers");
    std::vector<std::string> answer = printerNames; // a copy: GCC 12 moves from a member named in co_return
    co_return answer;
}

QCoro::Task<SpooledDocument> FakeHost::printRaw(std::string printer, std::string bytes, std::string title)
{
    if (onPrintRawStart) onPrintRawStart();
    failIf("printRaw");
    if (std::find(printerNames.begin(), printerNames.end(), printer) == printerNames.end())
        throw Failure("принтер «" + printer + "» не найден");
    printed.push_back({printer, bytes, title});
    if (onPrintRaw) onPrintRaw();
    SpooledDocument document{"RAW", std::to_string(printed.size())};
    co_return document;
}

QCoro::Task<SpoolerStatus> FakeHost::printerStatus(std::string printer, std::optional<std::string> jobId)
{
    statusQueries.emplace_back(printer, jobId);
    failIf("printerStatus");
    if (std::find(printerNames.begin(), printerNames.end(), printer) == printerNames.end())
        throw Failure("принтер «" + printer + "» не найден");
    const auto found = printerStatuses.find(printer);
    SpoolerStatus answer = found == printerStatuses.end() ? SpoolerStatus{"idle", {}, true, std::nullopt}
                                                          : found->second;
    co_return answer;
}

QCoro::Task<> FakeHost::tcpSend(std::string host, int port, std::string bytes)
{
    failIf("tcpSend");
    sent.push_back({host, port, bytes});
    co_return;
}

QCoro::Task<std::string> FakeHost::tcpQuery(std::string host, int port, std::string query, AnswerEnd end)
{
    queries.push_back({host, port, query, end});
    failIf("tcpQuery");
    const auto printer = answers.find({host, port});
    if (printer == answers.end()) throw NotAnswering(std::string(host::kTcpNotAnsweringText));
    const auto answer = printer->second.find(query);
    if (answer == printer->second.end()) throw NotAnswering(std::string(host::kTcpNotAnsweringText));
    // Read as the machine's host reads it: up to its end, at most maxBytes.
    const std::string_view bytes = std::string_view(answer->second).substr(0, end.maxBytes);
    const std::optional<std::size_t> length = host::answerLength(bytes,
                                                                 {end.byte, end.count, end.length, end.maxBytes});
    if (!length && bytes.size() == end.maxBytes) throw Failure(std::string(host::kTcpAnswerTooLongText));
    if (!length) throw NotAnswering(host::tcpNotAnsweringText(bytes.size()));
    std::string whole(bytes.substr(0, *length));
    co_return whole;
}

QCoro::Task<std::string> FakeHost::writeFile(std::string dir, std::string name, std::string bytes)
{
    failIf("writeFile");
    if (missingFolders.count(folderOf(dir))) throw Failure(host::noFolderText(dir));
    ++fileWrites;
    const std::string path = pathOf(dir, name);
    files[path] = bytes;
    co_return path;
}

QCoro::Task<std::optional<std::string>> FakeHost::readFile(std::string dir, std::string name)
{
    failIf("readFile");
    const auto found = files.find(pathOf(dir, name));
    if (found == files.end()) co_return std::nullopt;
    std::optional<std::string> bytes = found->second; // a copy: GCC 12 moves what co_return names
    co_return bytes;
}

QCoro::Task<std::optional<std::string>> FakeHost::fileDigest(std::string dir, std::string name)
{
    failIf("fileDigest");
    const auto found = files.find(pathOf(dir, name));
    if (found == files.end()) co_return std::nullopt;
    std::optional<std::string> digest = sha256Hex(found->second);
    co_return digest;
}

QCoro::Task<DirCheck> FakeHost::checkDir(std::string dir)
{
    failIf("checkDir");
    const bool exists = missingFolders.count(folderOf(dir)) == 0;
    co_return DirCheck{exists, exists, std::nullopt};
}

QCoro::Task<std::optional<std::string>> FakeHost::read(std::string name)
{
    failIf("read:" + name);
    const auto found = state.find(name);
    if (found == state.end()) co_return std::nullopt;
    std::optional<std::string> text = found->second; // a copy, as above
    co_return text;
}

QCoro::Task<> FakeHost::write(std::string name, std::string text)
{
    failIf("write:" + name);
    writes.push_back(name);
    writtenBytes[name] += text.size();
    state[name] = text;
    co_return;
}

QCoro::Task<std::optional<std::string>> FakeHost::secretGet()
{
    failIf("secretGet");
    std::optional<std::string> answer = secret; // a copy: GCC 12 moves from a member named in co_return
    co_return answer;
}

QCoro::Task<> FakeHost::secretSet(std::optional<std::string> value)
{
    failIf("secretSet");
    secret = value;
    co_return;
}

QCoro::Task<> FakeHost::open(std::string path)
{
    failIf("open");
    if (!files.count(path) || !host::hasPdfExtension(path)) throw Failure(std::string(host::kOnlySavedPdfText));
    opened.push_back(path);
    co_return;
}

QCoro::Task<> FakeHost::reveal(std::string) { co_return; }
QCoro::Task<> FakeHost::support(std::string, std::string) { co_return; }

// --- FakePortal -----------------------------------------------------------

std::string FakePortal::Request::header(const std::string& name) const
{
    for (const auto& [key, value] : headers) {
        if (key == name) return value;
    }
    return {};
}

std::vector<FakePortal::Request> FakePortal::requestsTo(const std::string& path) const
{
    std::vector<Request> matching;
    for (const auto& request : requests) {
        if (request.path == path) matching.push_back(request);
    }
    return matching;
}

FakePortal::Answer FakePortal::answerFor(const std::string& path)
{
    if (auto queued = m_queued.find(path); queued != m_queued.end() && !queued->second.empty()) {
        Answer answer = queued->second.front();
        queued->second.pop_front();
        return answer;
    }
    if (auto standing = m_standing.find(path); standing != m_standing.end()) return standing->second;
    return Answer{};
}

namespace {

// A reply whose body arrives when the portal releases it; the request's
// signal cuts it off before that, as on the network.
class HeldReply : public HttpReply {
public:
    // `arrived` fires when the portal releases the body.
    HeldReply(int status, std::string body, AsyncEvent arrived, AbortSignal abort)
        : m_status(status), m_body(std::move(body)), m_arrived(std::move(arrived)), m_abort(std::move(abort))
    {
    }
    int status() const override { return m_status; }
    std::size_t received() const override { return m_arrived.fired() ? m_body.size() : 0; }
    QCoro::Task<std::string> body() override
    {
        AsyncEvent ended = m_arrived;
        const auto ticket = m_abort.onAbort([ended]() mutable { ended.fire(); });
        co_await ended;
        m_abort.forget(ticket);
        if (m_abort.aborted()) throw Cancelled();
        std::string body = m_body;
        co_return body;
    }

private:
    int m_status;
    std::string m_body;
    AsyncEvent m_arrived;
    AbortSignal m_abort;
};

// A body longer than the request takes: refused as the network's fetch
// refuses it.
class OversizedReply : public HttpReply {
public:
    explicit OversizedReply(int status) : m_status(status) {}
    int status() const override { return m_status; }
    std::size_t received() const override { return 0; }
    QCoro::Task<std::string> body() override
    {
        throw TooLarge();
        co_return std::string();
    }

private:
    int m_status;
};

} // namespace

void FakePortal::releaseBodies()
{
    for (AsyncEvent& body : m_heldBodies) body.fire();
    m_heldBodies.clear();
}

Fetch FakePortal::fetch()
{
    return [this](HttpRequest request, AbortSignal abort) -> QCoro::Task<std::unique_ptr<HttpReply>> {
        const std::string path = request.url.rfind(m_base, 0) == 0 ? request.url.substr(m_base.size()) : request.url;
        requests.push_back(Request{path, request.headers, Json::parse(request.body, nullptr, false)});
        const Answer answer = answerFor(path);
        // Like a real request, the answer comes from the event loop.
        AsyncEvent arrived;
        const auto ticket = abort.onAbort([arrived]() mutable { arrived.fire(); });
        if (!answer.silent) arrived.fire();
        co_await arrived;
        abort.forget(ticket);
        if (abort.aborted()) throw Cancelled();
        if (answer.noAnswer) throw NoAnswer();
        if (afterStatus) afterStatus(path);
        if (request.maxBodyBytes > 0 && answer.body.size() > request.maxBodyBytes)
            co_return std::make_unique<OversizedReply>(answer.status);
        if (answer.holdBody) {
            m_heldBodies.emplace_back();
            co_return std::make_unique<HeldReply>(answer.status, answer.body, m_heldBodies.back(), abort);
        }
        co_return std::make_unique<BufferedReply>(answer.status, answer.body);
    };
}

// --- FakeClock ------------------------------------------------------------

Sleep FakeClock::sleep()
{
    return [this](std::int64_t ms, AbortSignal wake) -> QCoro::Task<> {
        sleeps.push_back(ms);
        AsyncEvent done;
        const std::uint64_t order = ++m_order;
        m_timers[order] = Timer{m_now + ms, order, [done]() mutable { done.fire(); }};
        const auto ticket = wake.onAbort([done]() mutable { done.fire(); });
        co_await done;
        wake.forget(ticket);
        m_timers.erase(order);
    };
}

bool FakeClock::runUntil(const std::function<bool()>& done, int maxDelays)
{
    for (int step = 0; step <= maxDelays; ++step) {
        drainEvents();
        if (done()) return true;
        if (m_timers.empty()) return false;
        auto next = m_timers.begin();
        for (auto it = m_timers.begin(); it != m_timers.end(); ++it) {
            if (it->second.due < next->second.due) next = it;
        }
        m_now = std::max(m_now, next->second.due);
        auto fire = next->second.fire;
        m_timers.erase(next);
        fire();
    }
    return false;
}

void FakeClock::finishAll()
{
    while (!m_timers.empty()) {
        auto fire = m_timers.begin()->second.fire;
        m_timers.erase(m_timers.begin());
        fire();
        drainEvents();
    }
}

// --- EngineRig ------------------------------------------------------------

EngineRig::EngineRig() { restart(); }

void EngineRig::restart()
{
    engine.reset();
    drainEvents(); // requests the old engine left behind end here
    engine = std::make_unique<Engine>(EngineDeps{host,
                                                 portal.fetch(),
                                                 {},
                                                 clock.sleep(),
                                                 clock.clock(),
                                                 [this](const std::string& line) { logged.push_back(line); },
                                                 clock.clock()});
}

EngineRig::~EngineRig()
{
    engine->stop();
    clock.finishAll();
    drainEvents();
}

void EngineRig::load() { run(engine->load()); }

void EngineRig::loadPaired()
{
    host.state["link"] = Json{
        {"server", portal.base()},
        {"deviceId", "d1"},
        {"deviceName", "ПК у пилы"},
        {"workspace",
         {{"name", "Цех"}}}}.dump();
    host.secret = "d1.secret-key";
    load();
}

// --- payloads -------------------------------------------------------------

Json labelJobJson(const std::string& id, const std::string& target, int count, int copies)
{
    Json layouts = Json::array();
    for (int i = 0; i < count; ++i) {
        layouts.push_back(
            {{"w", 58},
             {"h", 40},
             {"prims", {{{"t", "text"}, {"x", 2}, {"y", 30}, {"s", "Деталь " + std::to_string(i + 1)}, {"size", 4}}}}});
    }
    return {{"id", id},
            {"kind", "labels"},
            {"target", target},
            {"title", "Заказ 12"},
            {"by", "Мастер"},
            {"at", "2026-12-13T09:00:00.000Z"},
            {"payload", {{"layouts", layouts}, {"copies", copies}}}};
}

Json filesJobJson(const std::string& id, const std::string& target,
                  const std::vector<std::pair<std::string, std::string>>& files)
{
    Json list = Json::array();
    for (const auto& [name, bytes] : files) list.push_back({{"name", name}, {"data", base64Encode(bytes)}});
    return {{"id", id},
            {"kind", "files"},
            {"target", target},
            {"title", "Программы"},
            {"by", "Технолог"},
            {"at", "2026-12-13T09:00:00.000Z"},
            {"payload", {{"files", list}}}};
}

Json sampleConfig(const std::string& folder)
{
    return {{"printers",
             {{{"id", "win"},
               {"name", "Склад"},
               {"conn", {{"kind", "windows"}, {"target", "Xprinter"}}},
               {"profile", {{"lang", "zpl"}, {"dpi", 203}}}},
              {{"id", "net"},
               {"name", "Сеть"},
               {"conn", {{"kind", "tcp"}, {"target", "10.0.0.5"}}},
               {"profile", {{"lang", "tspl"}, {"dpi", 300}}}},
              {{"id", "dir"},
               {"name", "Папка"},
               {"conn", {{"kind", "file"}, {"target", "C:\\labels"}}},
               {"profile", {{"lang", "ezpl"}}}},
              {{"id", "pdf"}, {"name", "PDF"}, {"conn", {{"kind", "pdf"}, {"target", ""}}}}}},
            {"machines",
             {{{"id", "cnc"}, {"name", "Раскрой"}, {"folder", folder}},
              {{"id", "nofolder"}, {"name", "Пресс"}, {"folder", ""}}}},
            {"station", "saw"}};
}

} // namespace kamuro::test
