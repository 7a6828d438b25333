#include "app/hosts/native_host.h"

#include <exception>
#include <stdexcept>
#include <utility>

#include <QCoro/QCoroFuture>
#include <QtConcurrentRun>

#include <nlohmann/json.hpp>

#include "core/base64.h"
#include "core/failure.h"
#include "engine/engine_errors.h"
#include "engine/limits.h"
#include "host/commands.h"
#include "host/files.h"
#include "host/spooler_status.h"

namespace kamuro {
namespace {

using Json = nlohmann::ordered_json;

// tcp_send and tcp_query connections that may be open at once; a fifth waits
// for a free one.
constexpr int kSendThreads = 4;
// Files hashed at once. Hashing a file on a slow share takes long, and
// state writes queued behind it on the host thread would wait as long; a
// second thread keeps one stuck share from holding the next job's hash.
constexpr int kDigestThreads = 2;

// file_digest hashes every file the engine can have written: the largest is
// what a poll answer of the largest accepted size carries as Base64.
static_assert(host::kMaxDigestBytes == kMaxPollAnswerBytes / 4 * 3);

// What a worker hands back: the decoded answer, or the failure answer of
// the command layer ({"error": text, "kind"?}). No exception crosses from a
// worker to the awaiting side; that side turns the answer into a Failure of
// the matching kind.
template <typename T>
struct Outcome {
    std::optional<T> value;
    Json failure;
};

// The decoded answer of a command that answers null.
struct Nothing {};

template <typename T>
using Decoder = T (*)(const Json& answer);

// On a worker: the command and the decoding of its answer (Base64 included,
// so large bytes are never decoded on the main thread).
template <typename T>
Outcome<T> runCommand(host::HostServices& services, const std::string& name, const Json& arguments,
                      Decoder<T> decode) noexcept
{
    try {
        return {decode(host::dispatch(services, name, arguments)), {}};
    } catch (const std::exception& e) { // host::HostError among them: its text is the answer
        return {std::nullopt, host::failureAnswer(e)};
    } catch (...) {
        return {std::nullopt, host::failureAnswer(std::runtime_error("host command `" + name + "` failed"))};
    }
}

// On the awaiting side: the engine's exception for a failure answer.
[[noreturn]] void throwFailure(const Json& failure)
{
    const std::string text = failure.value("error", std::string());
    const std::string kind = failure.value("kind", std::string());
    if (kind == host::kPartlySentKind) throw PartlySent(text);
    if (kind == host::kStoppedKind) throw Stopped(text);
    if (kind == host::kNotAnsweringKind) throw NotAnswering(text);
    throw Failure(text);
}

// Queues one command on `pool` and resumes the caller on its own thread with
// the answer. The frame touches neither `pool` nor `services` after the wait,
// so a NativeHost destroyed meanwhile (it waits for its pools) is safe.
template <typename T>
QCoro::Task<T> runOn(QThreadPool& pool, host::HostServices& services, std::string name, Json arguments,
                     Decoder<T> decode)
{
    QFuture<Outcome<T>> future = QtConcurrent::run(&pool,
                                                   [&services, name = std::move(name), arguments = std::move(arguments),
                                                    decode] { return runCommand(services, name, arguments, decode); });
    Outcome<T> outcome = co_await future;
    if (!outcome.value) throwFailure(outcome.failure);
    co_return std::move(*outcome.value);
}

// ---- Answers --------------------------------------------------------------

Nothing noAnswer(const Json&) { return {}; }

std::string textAnswer(const Json& answer) { return answer.get<std::string>(); }

std::optional<std::string> optionalTextAnswer(const Json& answer)
{
    if (answer.is_null()) return std::nullopt;
    return answer.get<std::string>();
}

// read_file: null is "no such file", which is not the same as no bytes.
std::optional<std::string> bytesAnswer(const Json& answer)
{
    if (answer.is_null()) return std::nullopt;
    return base64Decode(answer.get<std::string>());
}

// tcp_query: the answer's bytes, always there.
std::string answerBytes(const Json& answer) { return base64Decode(answer.get<std::string>()); }

std::vector<std::string> textListAnswer(const Json& answer) { return answer.get<std::vector<std::string>>(); }

HostInfo hostInfoAnswer(const Json& answer)
{
    return {answer.at("host").get<std::string>(), answer.at("os").get<std::string>(),
            answer.at("version").get<std::string>(), answer.at("docs").get<std::string>()};
}

DirCheck dirCheckAnswer(const Json& answer)
{
    return {answer.at("exists").get<bool>(), answer.at("writable").get<bool>(),
            optionalTextAnswer(answer.value("error", Json()))};
}

Json optionalText(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

SpoolerStatus spoolerStatusAnswer(const Json& answer)
{
    host::SpoolerStatus status = host::spoolerStatusFromJson(answer);
    return {std::move(status.state), std::move(status.reasons), status.accepting, std::move(status.jobState)};
}

SpooledDocument spooledDocumentAnswer(const Json& answer)
{
    return {answer.at("type").get<std::string>(), answer.at("job").get<std::string>()};
}

// The operations that complete with nothing.
QCoro::Task<> completion(QCoro::Task<Nothing> command) { co_await command; }

} // namespace

NativeHost::NativeHost(host::HostServices& services) : m_services(services)
{
    // One thread that never expires: commands run one at a time, in the
    // order queued (equal priorities keep FIFO order), always on the same thread.
    m_hostThread.setMaxThreadCount(1);
    m_hostThread.setExpiryTimeout(-1);
    m_sendPool.setMaxThreadCount(kSendThreads);
    m_digestPool.setMaxThreadCount(kDigestThreads);
}

NativeHost::~NativeHost()
{
    m_digestPool.waitForDone();
    m_sendPool.waitForDone();
    m_hostThread.waitForDone();
}

QCoro::Task<HostInfo> NativeHost::info()
{
    return runOn(m_hostThread, m_services, "host_info", Json::object(), hostInfoAnswer);
}

QCoro::Task<std::vector<std::string>> NativeHost::printers()
{
    return runOn(m_hostThread, m_services, "list_printers", Json::object(), textListAnswer);
}

QCoro::Task<SpooledDocument> NativeHost::printRaw(std::string printer, std::string bytes, std::string title)
{
    Json arguments{{"printer", std::move(printer)}, {"data", base64Encode(bytes)}, {"title", std::move(title)}};
    return runOn(m_hostThread, m_services, "print_raw", std::move(arguments), spooledDocumentAnswer);
}

QCoro::Task<SpoolerStatus> NativeHost::printerStatus(std::string printer, std::optional<std::string> jobId)
{
    Json arguments{{"printer", std::move(printer)}, {"job", optionalText(jobId)}};
    return runOn(m_hostThread, m_services, "printer_status", std::move(arguments), spoolerStatusAnswer);
}

QCoro::Task<> NativeHost::tcpSend(std::string host, int port, std::string bytes)
{
    Json arguments{{"host", std::move(host)}, {"port", port}, {"data", base64Encode(bytes)}};
    return completion(runOn(m_sendPool, m_services, "tcp_send", std::move(arguments), noAnswer));
}

// A question is as short as a send is long: it shares the tcp pool, so a
// silent printer holds one of its threads for a second at most.
QCoro::Task<std::string> NativeHost::tcpQuery(std::string host, int port, std::string query, AnswerEnd end)
{
    Json rule{{"byte", end.byte}, {"count", end.count}, {"length", end.length}, {"max_bytes", end.maxBytes}};
    Json arguments{{"host", std::move(host)}, {"port", port}, {"data", base64Encode(query)}, {"end", std::move(rule)}};
    return runOn(m_sendPool, m_services, "tcp_query", std::move(arguments), answerBytes);
}

QCoro::Task<std::string> NativeHost::writeFile(std::string dir, std::string name, std::string bytes)
{
    Json arguments{{"dir", std::move(dir)}, {"name", std::move(name)}, {"data", base64Encode(bytes)}};
    return runOn(m_hostThread, m_services, "write_file", std::move(arguments), textAnswer);
}

QCoro::Task<std::optional<std::string>> NativeHost::readFile(std::string dir, std::string name)
{
    Json arguments{{"dir", std::move(dir)}, {"name", std::move(name)}};
    return runOn(m_hostThread, m_services, "read_file", std::move(arguments), bytesAnswer);
}

QCoro::Task<std::optional<std::string>> NativeHost::fileDigest(std::string dir, std::string name)
{
    Json arguments{{"dir", std::move(dir)}, {"name", std::move(name)}};
    return runOn(m_digestPool, m_services, "file_digest", std::move(arguments), optionalTextAnswer);
}

QCoro::Task<DirCheck> NativeHost::checkDir(std::string dir)
{
    return runOn(m_hostThread, m_services, "check_dir", Json{{"dir", std::move(dir)}}, dirCheckAnswer);
}

QCoro::Task<std::optional<std::string>> NativeHost::read(std::string name)
{
    Json arguments{{"name", std::move(name)}};
    return runOn(m_hostThread, m_services, "state_read", std::move(arguments), optionalTextAnswer);
}

QCoro::Task<> NativeHost::write(std::string name, std::string text)
{
    Json arguments{{"name", std::move(name)}, {"text", std::move(text)}};
    return completion(runOn(m_hostThread, m_services, "state_write", std::move(arguments), noAnswer));
}

QCoro::Task<std::optional<std::string>> NativeHost::secretGet()
{
    return runOn(m_hostThread, m_services, "secret_get", Json::object(), optionalTextAnswer);
}

QCoro::Task<> NativeHost::secretSet(std::optional<std::string> value)
{
    Json arguments{{"value", optionalText(value)}};
    return completion(runOn(m_hostThread, m_services, "secret_set", std::move(arguments), noAnswer));
}

QCoro::Task<> NativeHost::open(std::string path)
{
    return completion(runOn(m_hostThread, m_services, "open_path", Json{{"path", std::move(path)}}, noAnswer));
}

QCoro::Task<> NativeHost::reveal(std::string path)
{
    return completion(runOn(m_hostThread, m_services, "reveal", Json{{"path", std::move(path)}}, noAnswer));
}

QCoro::Task<> NativeHost::support(std::string wa, std::string text)
{
    Json arguments{{"wa", std::move(wa)}, {"text", std::move(text)}};
    return completion(runOn(m_hostThread, m_services, "open_support", std::move(arguments), noAnswer));
}

} // namespace kamuro
