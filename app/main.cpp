// kamuro-cex: the workshop agent.

#include <iostream>
#include <memory>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include <QCoreApplication>
#include <QCoro/QCoroTask>

#include "engine/engine.h"
#include "app/native_host.h"
#include "host/native_services.h"
#include "host/selftest.h"
#include "app/command_line.h"
#include "app/headless.h"
#include "app/simulated_host.h"
#include "host/store.h"

namespace {

using namespace kamuro;

constexpr const char* kNoWindowText =
    "kamuro-cex: в этой сборке нет окна; запустите без окна: kamuro-cex --headless "
    "[--pair КОД] [--server АДРЕС]";

std::unique_ptr<HostApi> makeHost(const shell::CommandLine& line, host::HostServices& services)
{
    if (!line.simulate) return std::make_unique<NativeHost>(services);
    const std::string dataDir = host::dataDirService();
    host::ensureDataDir(dataDir);
    return std::make_unique<SimulatedHost>(QString::fromStdString(dataDir + "/simulated-storage.json"));
}

int runAgent(int argc, char** argv, const shell::CommandLine& line)
{
    QCoreApplication app(argc, argv);
    host::NativeServices services;
    std::unique_ptr<HostApi> hostApi = makeHost(line, services);
    Engine engine(EngineDeps{*hostApi, {}, {}, {}, {}});
    int exitCode = 0;
    auto agent = shell::runHeadless(engine, line);
    agent.then([&exitCode](int code) {
        exitCode = code;
        QCoreApplication::exit(code);
    });
    if (!agent.isReady()) app.exec();
    return exitCode;
}

} // namespace

int main(int argc, char** argv)
{
    const shell::CommandLine line = shell::parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (line.selfTest) {
#ifdef _WIN32
        // The report's CR LF line ends go out as they are, not as CR CR LF.
        _setmode(_fileno(stdout), _O_BINARY);
#endif
        host::NativeServices services;
        return host::selfTestMain(services, line.selfTestDir, std::cout);
    }
    for (const auto& unknown : line.unknown) std::cerr << "kamuro-cex: unknown argument " << unknown << std::endl;
    if (!line.headless) {
        std::cerr << kNoWindowText << std::endl;
        return 2;
    }
    return runAgent(argc, argv, line);
}
