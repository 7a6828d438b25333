#pragma once
// The services behind the host commands, one member per command. The command
// layer decodes arguments (Base64 included) and encodes answers; a service
// sees plain values and fails by throwing HostError with its text.

#include <optional>
#include <string>
#include <vector>

#include "host/host_types.h"
#include "host/spooler_status.h"
#include "host/tcp.h"

namespace kamuro::host {

class HostServices {
public:
    virtual ~HostServices() = default;

    virtual HostInfo info() = 0;                         // host_info
    virtual std::vector<std::string> listPrinters() = 0; // list_printers
    virtual SpooledDocument printRaw(const std::string& printer, const std::string& bytes,
                                     const std::string& title) = 0; // print_raw
    virtual SpoolerStatus printerStatus(const std::string& printer,
                                        const std::optional<std::string>& jobId) = 0;      // printer_status
    virtual void tcpSend(const std::string& host, int port, const std::string& bytes) = 0; // tcp_send
    // tcp_query: the answer's bytes up to and including its end
    virtual std::string tcpQuery(const std::string& host, int port, const std::string& query, const AnswerEnd& end) = 0;
    virtual std::string writeFile(const std::string& dir, const std::string& name,
                                  const std::string& bytes) = 0; // write_file: full path
    virtual std::optional<std::string> readFile(const std::string& dir, const std::string& name) = 0; // read_file
    virtual std::optional<std::string> fileDigest(const std::string& dir,
                                                  const std::string& name) = 0;    // file_digest: SHA-256 hex
    virtual DirCheck checkDir(const std::string& dir) = 0;                         // check_dir
    virtual std::optional<std::string> stateRead(const std::string& name) = 0;     // state_read
    virtual void stateWrite(const std::string& name, const std::string& text) = 0; // state_write
    virtual std::optional<std::string> secretGet() = 0;                            // secret_get
    virtual void secretSet(const std::optional<std::string>& value) = 0;           // secret_set (none deletes)
    virtual void openPath(const std::string& path) = 0;                            // open_path
    virtual void reveal(const std::string& path) = 0;                              // reveal
    virtual void openSupport(const std::string& wa, const std::string& text) = 0;  // open_support
};

} // namespace kamuro::host
