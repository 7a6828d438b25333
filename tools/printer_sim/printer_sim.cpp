#include "tools/printer_sim/printer_sim.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tools/printer_sim/status_answers.h"
#include "tools/printer_sim/status_query.h"

namespace kamuro::printer_sim {

namespace {

constexpr std::size_t kReadBytes = 64 * 1024;
constexpr int kBacklog = 16;

int listenLoopback(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("cannot open a socket");
    const int yes = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, kBacklog) != 0) {
        close(fd);
        throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(port));
    }
    return fd;
}

int boundPort(int fd)
{
    sockaddr_in address{};
    socklen_t size = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    return ntohs(address.sin_port);
}

// MSG_NOSIGNAL: a client gone before its answer must not end the process.
void sendAll(int fd, const std::string& bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        sent += static_cast<std::size_t>(n);
    }
}

std::filesystem::path connectionFile(const std::filesystem::path& dir, int number, PrinterLanguage language)
{
    std::array<char, 32> name{};
    std::snprintf(name.data(), name.size(), "connection-%03d.", number);
    return dir / (std::string(name.data()) + std::string(enumText(language)));
}

std::string prefix(int number) { return "connection " + std::to_string(number); }

std::string faultText(const FaultPlan& plan)
{
    std::string text = "fault after " + std::to_string(plan.afterBytes) + " bytes";
    if (plan.switchTo) text += ", state " + std::string(enumText(*plan.switchTo));
    if (plan.action == FaultAction::StopReading) text += ", reading stopped";
    if (plan.action == FaultAction::Close) text += ", connection dropped";
    return text;
}

} // namespace

struct PrinterSim::Link {
    int fd = -1;
    std::size_t index = 0; // into m_sim.connections
    QueryScanner scanner;
    std::ofstream file;
    bool reading = true;
};

PrinterSim::PrinterSim(PrinterLanguage language, PrinterState state, std::optional<std::filesystem::path> outDir)
    : m_language(language), m_outDir(std::move(outDir))
{
    m_sim.state = state;
}

PrinterSim::~PrinterSim() { stop(); }

void PrinterSim::setEventSink(std::function<void(const std::string&)> sink) { m_sink = std::move(sink); }

int PrinterSim::start(int port)
{
    if (m_outDir) std::filesystem::create_directories(*m_outDir);
    m_listen = listenLoopback(port);
    if (pipe2(m_wake, O_CLOEXEC) != 0) throw std::runtime_error("cannot open a pipe");
    m_thread = std::thread([this] { serve(); });
    return boundPort(m_listen);
}

void PrinterSim::stop()
{
    if (m_thread.joinable()) {
        const char wake = 1;
        (void)!write(m_wake[1], &wake, 1);
        m_thread.join();
    }
    for (int* fd : {&m_listen, &m_wake[0], &m_wake[1]}) {
        if (*fd >= 0) close(*fd);
        *fd = -1;
    }
}

void PrinterSim::setState(PrinterState state)
{
    {
        const std::lock_guard lock(m_mutex);
        m_sim.state = state;
    }
    m_changed.notify_all();
}

PrinterState PrinterSim::state() const
{
    const std::lock_guard lock(m_mutex);
    return m_sim.state;
}

void PrinterSim::planFault(FaultPlan plan)
{
    const std::lock_guard lock(m_mutex);
    m_fault = plan;
}

SimSnapshot PrinterSim::snapshot() const
{
    const std::lock_guard lock(m_mutex);
    return m_sim;
}

bool PrinterSim::waitUntil(const std::function<bool(const SimSnapshot&)>& condition,
                           std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return condition(m_sim); });
}

void PrinterSim::emit(const std::string& line)
{
    if (m_sink) m_sink(line);
}

void PrinterSim::serve()
{
    std::vector<Link> links;
    for (;;) {
        std::vector<pollfd> polled{{m_wake[0], POLLIN, 0}, {m_listen, POLLIN, 0}};
        std::vector<std::size_t> polledLinks;
        for (std::size_t i = 0; i < links.size(); ++i) {
            if (!links[i].reading) continue;
            polled.push_back({links[i].fd, POLLIN, 0});
            polledLinks.push_back(i);
        }
        if (poll(polled.data(), polled.size(), -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (polled[0].revents != 0) break;
        for (std::size_t k = 0; k < polledLinks.size(); ++k)
            if (polled[k + 2].revents != 0 && !readFrom(links[polledLinks[k]])) links[polledLinks[k]].fd = -1;
        std::erase_if(links, [](const Link& link) { return link.fd < 0; });
        if (polled[1].revents & POLLIN) acceptOne(links);
    }
    for (Link& link : links) close(link.fd);
}

void PrinterSim::acceptOne(std::vector<Link>& links)
{
    const int fd = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    Link link{fd, 0, QueryScanner(m_language), {}, true};
    int number = 0;
    {
        const std::lock_guard lock(m_mutex);
        link.index = m_sim.connections.size();
        number = static_cast<int>(link.index) + 1;
        ReceivedConnection record;
        record.number = number;
        if (m_outDir) {
            record.file = connectionFile(*m_outDir, number, m_language);
            link.file.open(*record.file, std::ios::binary | std::ios::trunc);
        }
        m_sim.connections.push_back(std::move(record));
    }
    links.push_back(std::move(link));
    m_changed.notify_all();
    emit(prefix(number) + " opened");
}

// Keeps the bytes of `chunk` (those up to a planned fault that stops or
// drops the connection) and answers the queries in them, each from the state
// when its bytes came: queries before the fault's byte count from the state
// before it. Called under m_mutex.
PrinterSim::Taken PrinterSim::takeBytes(Link& link, const std::string& chunk)
{
    ReceivedConnection& record = m_sim.connections[link.index];
    Taken taken;
    std::string before = chunk;
    std::string after;
    if (m_fault) {
        const std::size_t remaining = m_fault->afterBytes - std::min(m_fault->afterBytes, record.bytes.size());
        if (chunk.size() >= remaining) {
            before.resize(remaining);
            if (m_fault->action == FaultAction::KeepReading) after = chunk.substr(remaining);
            taken.fired = m_fault;
            m_fault.reset();
        }
    }
    keep(link, before, taken);
    if (taken.fired && taken.fired->switchTo) m_sim.state = *taken.fired->switchTo;
    keep(link, after, taken);
    return taken;
}

void PrinterSim::keep(Link& link, const std::string& bytes, Taken& taken)
{
    ReceivedConnection& record = m_sim.connections[link.index];
    record.bytes += bytes;
    if (link.file.is_open()) link.file.write(bytes.data(), static_cast<std::streamsize>(bytes.size())).flush();
    for (const StatusQuery query : link.scanner.feed(bytes)) {
        taken.answers += statusAnswer(query, m_sim.state);
        ++taken.queries;
        taken.events.push_back(prefix(record.number) + ": " + std::string(queryName(query)) + " in state " +
                               std::string(enumText(m_sim.state)));
    }
}

ConnectionEnd PrinterSim::endAfter(long received, const std::optional<FaultPlan>& fired)
{
    if (received <= 0) return ConnectionEnd::ClosedByPeer;
    if (fired && fired->action == FaultAction::StopReading) return ConnectionEnd::Stopped;
    if (fired && fired->action == FaultAction::Close) return ConnectionEnd::Dropped;
    return ConnectionEnd::Open;
}

bool PrinterSim::readFrom(Link& link)
{
    std::string chunk(kReadBytes, '\0');
    const ssize_t n = recv(link.fd, chunk.data(), chunk.size(), 0);
    if (n < 0 && errno == EINTR) return true;
    Taken taken;
    if (n > 0) {
        chunk.resize(static_cast<std::size_t>(n));
        const std::lock_guard lock(m_mutex);
        taken = takeBytes(link, chunk);
    }
    // The answers leave before the queries are counted, so whoever sees a
    // query counted finds its answer already sent.
    sendAll(link.fd, taken.answers);
    const ConnectionEnd end = endAfter(n, taken.fired);
    int number = 0;
    std::size_t total = 0;
    {
        const std::lock_guard lock(m_mutex);
        ReceivedConnection& record = m_sim.connections[link.index];
        record.statusQueries += taken.queries;
        m_sim.statusQueries += taken.queries;
        record.end = end;
        number = record.number;
        total = record.bytes.size();
    }
    for (const std::string& line : taken.events) emit(line);
    if (taken.fired) emit(prefix(number) + ": " + faultText(*taken.fired));
    if (end == ConnectionEnd::Stopped) link.reading = false;
    const bool done = end == ConnectionEnd::ClosedByPeer || end == ConnectionEnd::Dropped;
    if (done) {
        close(link.fd);
        emit(prefix(number) + " ended, " + std::to_string(total) + " bytes");
    }
    m_changed.notify_all();
    return !done;
}

} // namespace kamuro::printer_sim
