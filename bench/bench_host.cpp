// The host command layer, the state store and a status question to a
// loopback printer:
//   build/bench/kamuro_bench_host --benchmark_repetitions=10 --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <random>

#include "core/base64.h"
#include "host/commands.h"
#include "host/store.h"
#include "host/tcp.h"

#ifndef _WIN32
#include <atomic>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

using namespace kamuro::host;
using kamuro::base64Encode;

// Services that do nothing, so that only the command layer is measured.
class IdleServices : public HostServices {
public:
    HostInfo info() override { return {}; }
    std::vector<std::string> listPrinters() override { return {}; }
    SpooledDocument printRaw(const std::string&, const std::string& bytes, const std::string&) override
    {
        benchmark::DoNotOptimize(bytes.data());
        return {"RAW", "1"};
    }
    SpoolerStatus printerStatus(const std::string&, const std::optional<std::string>&) override { return {}; }
    void tcpSend(const std::string&, int, const std::string&) override {}
    std::string tcpQuery(const std::string&, int, const std::string&, const AnswerEnd&) override { return {}; }
    std::string writeFile(const std::string&, const std::string&, const std::string&) override { return ""; }
    std::optional<std::string> readFile(const std::string&, const std::string&) override { return std::nullopt; }
    std::optional<std::string> fileDigest(const std::string&, const std::string&) override { return std::nullopt; }
    DirCheck checkDir(const std::string&) override { return {}; }
    std::optional<std::string> stateRead(const std::string&) override { return std::nullopt; }
    void stateWrite(const std::string&, const std::string&) override {}
    std::optional<std::string> secretGet() override { return std::nullopt; }
    void secretSet(const std::optional<std::string>&) override {}
    void openPath(const std::string&) override {}
    void reveal(const std::string&) override {}
    void openSupport(const std::string&, const std::string&) override {}
};

std::string randomBytes(std::size_t size)
{
    std::mt19937 random(7);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
    return bytes;
}

// The command layer's own cost for a 100 KB printer file: argument checks,
// Base64 decoding, the call. The caller's encoding is measured on its own.
void printRawDispatch(benchmark::State& state)
{
    IdleServices services;
    const nlohmann::ordered_json args = {
        {"printer", "Xprinter XP-365B"}, {"data", base64Encode(randomBytes(100 * 1024))}, {"title", "KAMURO"}};
    for (auto _ : state) benchmark::DoNotOptimize(dispatch(services, "print_raw", args));
}

void base64Encode100KB(benchmark::State& state)
{
    const std::string file = randomBytes(100 * 1024);
    for (auto _ : state) benchmark::DoNotOptimize(base64Encode(file));
}

// A journal of 300 entries written as the engine stores it: a temporary
// file, flushed and renamed over the old one.
void stateWriteJournal(benchmark::State& state)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "kamuro-bench-store";
    std::filesystem::create_directories(dir);
    nlohmann::ordered_json journal = nlohmann::ordered_json::array();
    for (int i = 0; i < 300; ++i)
        journal.push_back({{"id", "job-" + std::to_string(100000 + i)},
                           {"kind", "labels"},
                           {"target", "p1"},
                           {"title", "Заказ 2024-0153 · этикетки деталей"},
                           {"status", "done"},
                           {"at", "2026-12-13T18:43:36.123Z"},
                           {"detail", "Напечатано 5 этикеток (TSPL, 203 dpi) на «Xprinter XP-365B»"}});
    const std::string text = journal.dump();
    for (auto _ : state) stateWriteService(dir.string(), "journal", text);
    state.counters["KB"] = static_cast<double>(text.size()) / 1024;
    std::filesystem::remove_all(dir);
}

#ifndef _WIN32
// A healthy printer's raw port on 127.0.0.1: every connection gets ZPL's
// three host status strings once its question is in.
class AnsweringPeer {
public:
    AnsweringPeer()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        ::listen(m_listener, 16);
        m_thread = std::thread([this] { serve(); });
    }
    ~AnsweringPeer()
    {
        m_done = true;
        m_thread.join();
        ::close(m_listener);
    }
    int port() const { return m_port; }

private:
    void serve()
    {
        const std::string answer = "\x02"
                                   "030,0,0,1234,000,0,0,0,000,0,0,0\x03\r\n\x02"
                                   "001,0,0,0,1,2,6,0,00000000,1,000\x03\r\n\x02"
                                   "1234,0\x03\r\n";
        while (!m_done) {
            pollfd entry{m_listener, POLLIN, 0};
            if (::poll(&entry, 1, 100) != 1) continue;
            const int connection = ::accept(m_listener, nullptr, nullptr);
            if (connection < 0) continue;
            char buffer[64];
            std::size_t heard = 0;
            while (heard < 3) {
                const ssize_t got = ::read(connection, buffer, sizeof buffer);
                if (got <= 0) break;
                heard += static_cast<std::size_t>(got);
            }
            ::send(connection, answer.data(), answer.size(), MSG_NOSIGNAL);
            while (::read(connection, buffer, sizeof buffer) > 0) {
            }
            ::close(connection);
        }
    }

    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

// One ~HS question, from connecting to the third ETX, on a connection of its own.
void tcpQueryLoopback(benchmark::State& state)
{
    AnsweringPeer peer;
    const AnswerEnd end{0x03, 3};
    for (auto _ : state) benchmark::DoNotOptimize(tcpQueryService("127.0.0.1", peer.port(), "~HS", end));
}
BENCHMARK(tcpQueryLoopback)->Unit(benchmark::kMicrosecond)->UseRealTime();
#endif

BENCHMARK(printRawDispatch)->Unit(benchmark::kMicrosecond);
BENCHMARK(base64Encode100KB)->Unit(benchmark::kMicrosecond);
BENCHMARK(stateWriteJournal)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
