// The poll loop: long-polls the portal, applies its answer, carries out the
// jobs one at a time, records each in the journal and queues its result.

#include "engine/engine.h"

#include <algorithm>

#include "core/json_depth.h"
#include "core/stop_request.h"
#include "core/text.h"
#include "engine/job_ids.h"
#include "engine/poll_watch.h"
#include "engine/portal_texts.h"

namespace kamuro {

namespace {

constexpr std::int64_t kUnpairedCheckMs = 1000;

// 2, 4, 8, 16, 32 s, then 60 s for every further failure.
std::int64_t backoffMs(int failures)
{
    const std::int64_t delay = 2000LL << std::min(5, failures - 1);
    return std::min<std::int64_t>(60000, delay);
}

// The member `key` of `object`, read in place (null when there is none): a
// copy of a large member would cost as much again as the answer's nodes.
const Json& memberOf(const Json& object, const char* key)
{
    static const Json kNone;
    if (!object.is_object()) return kNone;
    const auto found = object.find(key);
    return found == object.end() ? kNone : *found;
}

// A member of a job as received, as JSON and cut short for a log line: a
// hostile id may be long.
std::string jobMemberText(const Json& job, const char* key)
{
    const Json& member = memberOf(job, key);
    return utf16Prefix(compactJson(member), 80);
}

} // namespace

QCoro::Task<> Engine::delay(std::int64_t ms)
{
    AbortSignal wake;
    m_wake = wake;
    co_await m_sleep(ms, wake);
    if (m_wake && *m_wake == wake) m_wake.reset();
}

void Engine::stop()
{
    m_running = false;
    m_stopRequested = true;
    if (m_abort) m_abort->abort();
    if (m_wake) m_wake->abort();
    // A scan request waiting on the portal ends too (each is in the stored
    // queue already). Copied first: an ended request leaves the map.
    std::vector<AbortSignal> scans;
    for (const auto& [clientId, request] : m_scansInFlight) scans.push_back(request);
    for (AbortSignal& request : scans) request.abort();
}

void Engine::kick()
{
    // Before the poll's status has arrived, cutting it loses nothing. After
    // that the portal may already have handed out the job the kick is about,
    // and a portal that hands a job out once would never send it again: the
    // body is read to its end and the next poll asks without waiting.
    if (m_pollAnswered) {
        m_kicked = true;
    } else if (m_abort) {
        m_abort->abort();
    }
    if (m_wake) m_wake->abort();
}

QCoro::Task<> Engine::run()
{
    if (m_running) co_return;
    m_running = true;
    m_stopRequested = false;
    int failures = 0;
    bool fresh = true;
    while (m_running) {
        if (!m_state.link) {
            co_await delay(kUnpairedCheckMs);
            fresh = true;
            continue;
        }
        enum class Outcome { Done, Cancelled, Failed } outcome = Outcome::Done;
        std::string message;
        const bool now = failures > 0 || fresh || m_kicked;
        m_kicked = false;
        try {
            co_await pollOnce(now ? 0 : 25);
            failures = 0;
            fresh = false;
        } catch (const Cancelled&) {
            outcome = Outcome::Cancelled;
        } catch (const std::exception& failure) {
            outcome = Outcome::Failed;
            message = failure.what();
        }
        if (outcome == Outcome::Done) continue;
        if (!m_running) break;
        if (outcome == Outcome::Cancelled) {
            co_await delay(0); // yield once to the event loop, counters unchanged
            continue;
        }
        ++failures;
        m_state.online = false;
        m_state.error = message;
        emit();
        co_await delay(backoffMs(failures));
    }
}

QCoro::Task<std::unique_ptr<HttpReply>> Engine::sendPoll(int wait, const std::vector<AckRecord>& done,
                                                         AbortSignal request)
{
    // Built member by member: GCC 12 miscompiles JSON initializer lists
    // inside coroutines.
    Json body = Json::object();
    body["version"] = m_info.version;
    body["host"] = m_info.host;
    body["os"] = m_info.os;
    body["printers"] = m_printers;
    body["done"] = listToJson(done);
    body["wait"] = wait;
    HttpRequest poll = portalRequest("api/device/poll", compactJson(body), true);
    poll.maxBodyBytes = kMaxPollAnswerBytes;
    std::unique_ptr<HttpReply> reply = co_await m_fetch(std::move(poll), request);
    co_return reply;
}

QCoro::Task<std::string> Engine::readPollBody(HttpReply& reply, const PollWatch& watch)
{
    std::string text;
    try {
        text = co_await reply.body();
    } catch (const Cancelled&) {
        // Cut off by the watch: the body stalled or dragged on, which the
        // loop treats like a lost connection.
        if (watch.expired()) throw NoAnswer();
        throw;
    } catch (const TooLarge&) {
        throw Failure(kPollTooLargeText);
    }
    co_return text;
}

PollAnswer Engine::parsePollAnswer(std::string text)
{
    // Taken by value: the text is gone before the answer is built from it.
    PollAnswerReader reader;
    reader.keepAck = [this](const std::string& id) { return m_results.contains(id); };
    reader.unusableJob = [this](const Json& job) { noteUnusableJob(job); };
    reader.stopped = [] { return stopRequested(); };
    std::optional<PollAnswer> answer = readPollAnswer(std::move(text), reader);
    // Cut short by a stop: not a failure, the loop ends.
    if (!answer && stopRequested()) throw Cancelled();
    if (!answer) throw Failure(kPollNotJsonText);
    return std::move(*answer);
}

void Engine::markInPoll(const std::vector<AckRecord>& done)
{
    m_inPoll.clear();
    for (const AckRecord& record : done) m_inPoll.insert(record.id);
    if (!m_inPoll.empty()) emit();
}

std::size_t Engine::acksWaiting() const
{
    std::size_t carried = 0;
    for (const std::string& id : m_inPoll) carried += m_results.contains(id) ? 1 : 0;
    return m_results.size() - carried;
}

QCoro::Task<std::optional<PollAnswer>> Engine::exchangePoll(int wait, const std::vector<AckRecord>& done)
{
    AbortSignal request;
    m_abort = request;
    m_pollAnswered = false;
    // Covers the wait for the status and the body read; kick, stop and
    // unlink cut the request through `request` too.
    PollWatch watch(m_sleep, m_monotonic, request, wait);
    std::unique_ptr<HttpReply> reply = co_await sendPoll(wait, done, request);
    const HttpReply* answered = reply.get();
    watch.statusArrived([answered] { return answered->received(); });
    m_pollAnswered = true;
    if (!paired()) co_return std::nullopt;
    if (reply->status() == 401) {
        watch.finish();
        co_await unlink(true);
        co_return std::nullopt;
    }
    if (!isSuccess(reply->status())) throw Failure(portalStatusText(reply->status()));
    std::string text = co_await readPollBody(*reply, watch);
    watch.finish();
    reply.reset();
    if (!paired()) co_return std::nullopt;
    std::optional<PollAnswer> answer = parsePollAnswer(std::move(text));
    co_return answer;
}

QCoro::Task<bool> Engine::pollOnce(int wait)
{
    // Pairing can end at any suspension (the window's unpairing, a 401 on a
    // scan): it is checked again after each one that precedes sending the
    // poll or applying its answer, so nothing goes out without a credential
    // and nothing arrives for a PC that is no longer paired.
    if (!paired()) co_return false;
    try {
        m_printers = co_await m_host.printers();
    } catch (const std::exception&) {
        // keep the previous list
    }
    // A stop while the list was read would not reach the poll sent next.
    if (!paired() || m_stopRequested) co_return false;
    const std::vector<AckRecord> done = m_results.oldest(kAcksPerPoll);
    markInPoll(done);
    std::optional<PollAnswer> exchanged;
    try {
        exchanged = co_await exchangePoll(wait, done);
    } catch (...) {
        // Not delivered after all: the results wait to be sent again.
        const bool carried = !m_inPoll.empty();
        m_inPoll.clear();
        if (carried) emit();
        throw;
    }
    // Answered: what the portal accepted leaves the queue below, the rest
    // waits for the next poll.
    m_inPoll.clear();
    if (!exchanged) co_return false;
    // The jobs stay texts until their turn: a burst of jobs parsed is tens of
    // megabytes of small nodes; kept as nodes while the batch is carried
    // out, the journal entries and widgets made meanwhile land between them,
    // and once they are freed the holes stay in the heap for good.
    PollAnswer answer = std::move(*exchanged);
    exchanged.reset();
    co_await applyPollAnswer(answer.rest);
    answer.rest = Json();
    const AnswerJobIds& ids = answer.ids;
    for (std::string& text : answer.jobs) {
        if (!paired()) co_return false;
        // A stop ends the batch between two jobs; the portal sends the rest
        // again, as they have no result.
        if (m_stopRequested) co_return true;
        // Written above from a value the answer's budget already admitted.
        Json item = parseLargeJsonWithin<Json>(std::move(text), kNoElementBudget);
        text = std::string();
        const bool refused = ids.ambiguous(idText(memberOf(item, "id")));
        if (refused) noteRefusedJob(item);
        PortalJob job = portalJobFromJson(std::move(item));
        if (refused) job.refusal = kAmbiguousJobIdText;
        co_await handle(std::move(job));
    }
    if (!paired()) co_return false;
    co_await flushScans();
    co_return true;
}

void Engine::noteUnusableJob(const Json& job)
{
    // The portal sends such a job with every poll, as no result ever
    // matches it: one line per job, not one per poll.
    constexpr std::size_t kRemembered = 1000;
    const std::size_t fingerprint = std::hash<std::string>()(compactJson(job));
    if (m_unusableJobs.count(fingerprint)) return;
    if (m_unusableJobs.size() >= kRemembered) m_unusableJobs.clear();
    m_unusableJobs.insert(fingerprint);
    const std::string id = jobMemberText(job, "id");
    m_log("job not carried out: its id " + (id == "null" ? std::string("is missing") : "is " + id) +
          ", so its result could not be reported (kind " + jobMemberText(job, "kind") + ", title " +
          jobMemberText(job, "title") + ")");
}

void Engine::noteRefusedJob(const Json& job)
{
    m_log("job refused: its id " + jobMemberText(job, "id") + " cannot be told apart from another job's (kind " +
          jobMemberText(job, "kind") + ", title " + jobMemberText(job, "title") + ")");
}

QCoro::Task<> Engine::applyPollAnswer(const Json& answer)
{
    const Json& acked = memberOf(answer, "acked");
    if (acked.is_array() && !acked.empty()) {
        std::vector<std::string> ids;
        ids.reserve(acked.size());
        for (const Json& id : acked) ids.push_back(idText(id));
        ResultQueue::Writes writes = m_results.erase(ids);
        co_await storeResults(std::move(writes));
    }

    const Json& device = memberOf(answer, "device");
    m_state.config = normalizeWorkshopConfig(memberOf(device, "config"));

    const Json& supportWa = memberOf(answer, "supportWa");
    if (supportWa.is_string() && supportWa.get<std::string>() != m_state.supportWa) {
        m_state.supportWa = supportWa.get<std::string>();
        saveDetached("supportWa", supportWa);
    }

    if (const Json& workspace = memberOf(answer, "workspace"); workspace.is_object()) {
        m_state.workspace = workspaceFromJson(workspace);
    }

    const Json& name = memberOf(device, "name");
    if (m_state.link && name.is_string() && !name.get<std::string>().empty() &&
        name.get<std::string>() != m_state.link->deviceName) {
        m_state.link->deviceName = name.get<std::string>();
        co_await saveLink();
    }

    co_await saveConfig();
    m_state.online = true;
    m_state.lastOk = nowText();
    m_state.error.clear();
    emit();
}

QCoro::Task<> Engine::handle(PortalJob job)
{
    // A job is known while its entry is in the journal or its result waits
    // to be accepted, whichever lasts longer: a batch larger than the
    // journal pushes entries out long before the portal has heard of their
    // results, and it sends such jobs again. A known job is never carried
    // out twice; a finished one whose result was already accepted is
    // reported again so the portal can close it.
    const bool queued = m_results.contains(job.id);
    if (const JournalEntry* known = findEntry(job.id)) {
        if (known->status != JobStatus::Working && !queued) co_await ack(job.id);
        co_return;
    }
    if (queued) co_return;

    std::optional<PrinterEntry> printer;
    std::optional<MachineEntry> machine;
    if (job.kind == JobKind::Labels) {
        if (const auto* found = findPrinter(m_state.config, job.target)) printer = *found;
    } else if (job.kind == JobKind::Files) {
        if (const auto* found = findMachine(m_state.config, job.target)) machine = *found;
    }

    JournalEntry entry;
    entry.id = job.id;
    entry.kind = job.kind;
    entry.target = job.target;
    entry.targetName = printer ? printer->name : machine ? machine->name : job.target;
    entry.title = job.title;
    entry.by = job.by;
    entry.sentAt = job.at;
    entry.status = JobStatus::Working;
    entry.at = nowText();
    entry.test = job.kind == JobKind::Labels && job.payload.value("test", Json()) == true;
    if (printer) {
        // A PDF printer's entry names the connection kind, which has the
        // same word ("pdf"), in place of a printer language.
        const bool pdf = printer->conn.kind == ConnectionKind::Pdf;
        entry.lang = std::string(pdf ? enumText(ConnectionKind::Pdf) : enumText(printer->profile.lang));
        entry.dpi = printer->profile.dpi;
    }
    m_state.journal.insert(m_state.journal.begin(), std::move(entry));
    boundJournal(m_state.journal);
    m_state.working = job.id;

    try {
        co_await saveJournal();
    } catch (...) {
        // Nothing was started: forget the entry so the job is carried out
        // when the portal sends it again, instead of sitting "working".
        std::erase_if(m_state.journal, [&](const JournalEntry& e) { return e.id == job.id; });
        m_state.working.reset();
        emit();
        throw;
    }
    emit();

    try {
        co_await carryOut(std::move(job), printer, machine);
    } catch (...) {
        m_state.working.reset();
        emit();
        throw;
    }
    m_state.working.reset();
    emit();
}

QCoro::Task<> Engine::carryOut(PortalJob job, std::optional<PrinterEntry> printer, std::optional<MachineEntry> machine)
{
    const std::string id = job.id;
    bool ok = false;
    bool uncertain = false;
    bool stopped = false;
    std::string detail;
    std::optional<std::vector<FileConflict>> conflicts;
    try {
        // The job moves on whole: its payload (a machine file's Base64, say)
        // is not copied on the way.
        if (job.refusal) throw Failure(*job.refusal);
        if (job.kind == JobKind::Labels) {
            detail = co_await printJob(std::move(job), std::move(printer));
        } else {
            detail = co_await filesJob(std::move(job.payload), std::move(machine));
        }
        ok = true;
    } catch (const ConflictError& conflict) {
        conflicts = conflict.conflicts();
        detail = conflict.what();
    } catch (const Stopped&) {
        stopped = true;
    } catch (const PartlySent& failure) {
        uncertain = true;
        detail = failure.what();
    } catch (const std::exception& failure) {
        // Any failure of the work (a host text, a drawing that cannot be
        // made, a malformed payload) becomes the job's result.
        detail = failure.what();
    }
    // The program is ending in the middle of the work: the host ended what
    // it was doing (a send, a hash) with a failure that is no outcome of the
    // job. The entry stays "working" on disk and the next start settles it,
    // as after a crash.
    if (stopped || (!ok && !conflicts && m_stopRequested)) co_return;
    if (conflicts) {
        if (JournalEntry* entry = findEntry(id)) entry->conflicts = std::move(conflicts);
    }
    co_await settle(id, ok, std::move(detail), uncertain);
}

QCoro::Task<> Engine::settle(std::string jobId, bool ok, std::string detail, bool uncertain)
{
    JournalEntry* entry = findEntry(jobId);
    if (!entry) co_return;
    entry->status = ok ? JobStatus::Done : JobStatus::Failed;
    entry->detail = std::move(detail);
    entry->uncertain = uncertain;
    entry->at = nowText();
    co_await saveJournal();
    co_await ack(jobId);
}

QCoro::Task<> Engine::ack(std::string jobId)
{
    const JournalEntry* entry = findEntry(jobId);
    // A result is reported to the portal the PC is paired with; one that
    // ends after unpairing belongs to none (the queue was emptied).
    if (!entry || !paired()) co_return;
    AckRecord record = resultOf(*entry);
    // Queued again while a poll carries its older version: this one has
    // not been sent.
    m_inPoll.erase(record.id);
    ResultQueue::Writes writes = m_results.push(std::move(record));
    co_await storeResults(std::move(writes));
    emit();
}

QCoro::Task<> Engine::unlink(bool revoked)
{
    m_key.reset();
    m_state.link.reset();
    m_state.revoked = revoked;
    ResultQueue::Writes emptied = m_results.clear();
    // Scans made before the portal refused the credential are kept, with
    // the workspace they were made for: pairing again with it sends them.
    PageWrites scansEmptied = revoked ? PageWrites() : m_scans.clear();
    // The request in flight and the window learn of it even when the store
    // fails below.
    if (m_abort) m_abort->abort();
    std::exception_ptr failure;
    try {
        co_await m_host.secretSet(std::nullopt);
        co_await saveLink();
        co_await storeResults(std::move(emptied));
        co_await storePages(std::move(scansEmptied));
    } catch (...) {
        failure = std::current_exception();
    }
    emit();
    if (failure) std::rethrow_exception(failure);
}

} // namespace kamuro
