#pragma once
// HostApi over the machine's own services. Every operation becomes one host
// command (name + JSON arguments, bytes as Base64) run by the command layer
// on the host thread: one worker that carries each command to its end before
// it takes the next, in arrival order. Only tcp_send, tcp_query and
// file_digest run on small pools of their own, so a slow network peer or a
// file hashed on a slow share never holds up the queue (and a slow spooler
// never holds up a send or a printer's status). Each awaiting coroutine
// resumes on the thread that started it (the main thread's event loop).

#include <QThreadPool>

#include "engine/host_api.h"

namespace kamuro::host {
class HostServices;
}

namespace kamuro {

class NativeHost : public HostApi {
public:
    // `services` answers the commands; it must outlive this object. Threads
    // are started on first use.
    explicit NativeHost(host::HostServices& services);
    // Waits for every command already queued to finish.
    ~NativeHost() override;

    NativeHost(const NativeHost&) = delete;
    NativeHost& operator=(const NativeHost&) = delete;

    bool native() const override { return true; }

    QCoro::Task<HostInfo> info() override;
    QCoro::Task<std::vector<std::string>> printers() override;
    QCoro::Task<SpooledDocument> printRaw(std::string printer, std::string bytes, std::string title) override;
    QCoro::Task<> tcpSend(std::string host, int port, std::string bytes) override;
    QCoro::Task<std::string> tcpQuery(std::string host, int port, std::string query, AnswerEnd end) override;
    QCoro::Task<SpoolerStatus> printerStatus(std::string printer, std::optional<std::string> jobId) override;
    QCoro::Task<std::string> writeFile(std::string dir, std::string name, std::string bytes) override;
    QCoro::Task<std::optional<std::string>> readFile(std::string dir, std::string name) override;
    QCoro::Task<std::optional<std::string>> fileDigest(std::string dir, std::string name) override;
    QCoro::Task<DirCheck> checkDir(std::string dir) override;
    QCoro::Task<std::optional<std::string>> read(std::string name) override;
    QCoro::Task<> write(std::string name, std::string text) override;
    QCoro::Task<std::optional<std::string>> secretGet() override;
    QCoro::Task<> secretSet(std::optional<std::string> value) override;
    QCoro::Task<> open(std::string path) override;
    QCoro::Task<> reveal(std::string path) override;
    QCoro::Task<> support(std::string wa, std::string text) override;

private:
    host::HostServices& m_services;
    QThreadPool m_hostThread; // one thread, FIFO: every command but tcp_send, tcp_query and file_digest
    QThreadPool m_sendPool;   // tcp_send and tcp_query only
    QThreadPool m_digestPool; // file_digest only
};

} // namespace kamuro
