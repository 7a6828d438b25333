#include "host/native_services.h"

#include <utility>

#include "host/files.h"
#include "host/info.h"
#include "host/spooler.h"
#include "host/store.h"
#include "host/tcp.h"

namespace kamuro::host {

NativeServices::NativeServices(std::string dataDir) : m_dataDir(std::move(dataDir)) {}

const std::string& NativeServices::dataDir()
{
    if (m_dataDir.empty()) m_dataDir = dataDirService();
    return m_dataDir;
}

HostInfo NativeServices::info() { return hostInfoService(); }

std::vector<std::string> NativeServices::listPrinters() { return listPrintersService(); }

SpooledDocument NativeServices::printRaw(const std::string& printer, const std::string& bytes, const std::string& title)
{
    return printRawService(printer, bytes, title);
}

SpoolerStatus NativeServices::printerStatus(const std::string& printer, const std::optional<std::string>& jobId)
{
    return printerStatusService(printer, jobId);
}

void NativeServices::tcpSend(const std::string& host, int port, const std::string& bytes)
{
    tcpSendService(host, port, bytes);
}

std::string NativeServices::tcpQuery(const std::string& host, int port, const std::string& query, const AnswerEnd& end)
{
    return tcpQueryService(host, port, query, end);
}

std::string NativeServices::writeFile(const std::string& dir, const std::string& name, const std::string& bytes)
{
    return writeFileService(dir, name, bytes);
}

std::optional<std::string> NativeServices::readFile(const std::string& dir, const std::string& name)
{
    return readFileService(dir, name);
}

std::optional<std::string> NativeServices::fileDigest(const std::string& dir, const std::string& name)
{
    return fileDigestService(dir, name);
}

DirCheck NativeServices::checkDir(const std::string& dir) { return checkDirService(dir); }

std::optional<std::string> NativeServices::stateRead(const std::string& name)
{
    return stateReadService(dataDir(), name);
}

void NativeServices::stateWrite(const std::string& name, const std::string& text)
{
    stateWriteService(dataDir(), name, text);
}

std::optional<std::string> NativeServices::secretGet() { return secretGetService(dataDir()); }

void NativeServices::secretSet(const std::optional<std::string>& value) { secretSetService(dataDir(), value); }

void NativeServices::openPath(const std::string& path) { openPathService(path); }

void NativeServices::reveal(const std::string& path) { revealService(path); }

void NativeServices::openSupport(const std::string& wa, const std::string& text) { openSupportService(wa, text); }

} // namespace kamuro::host
