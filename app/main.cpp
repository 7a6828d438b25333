// kamuro-cex: the workshop agent.

#include <cstdlib>
#include <iostream>
#include <memory>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include <QCoreApplication>
#include <QCoro/QCoroTask>

#include "app/command_line.h"
#include "app/headless.h"
#include "app/single_instance.h"
#include "app/host_choice.h"
#include "app/update_step.h"
#include "app/window_app.h"
#include "engine/engine.h"
#include "host/heap.h"
#include "host/native_services.h"
#include "host/process.h"
#include "host/selftest.h"
#include "host/store.h"

namespace {

using namespace kamuro;

constexpr const char* kNoDisplayText =
    "kamuro-cex: нет экрана для окна (DISPLAY не задан); без окна: kamuro-cex --headless "
    "[--pair КОД] [--server АДРЕС]";

constexpr const char* kAnotherCopyText =
    "kamuro-cex: с этой папкой данных уже работает другая копия программы (окно или --headless): %1 — "
    "задания принимает она; запускайте только одну";

int runAgent(int argc, char** argv, const shell::CommandLine& line)
{
    QCoreApplication app(argc, argv);
    const std::string dataDir = host::dataDirService();
    host::ensureDataDir(dataDir);
    // One writer of the state files: two agents on one folder would both
    // carry out a job the portal sends again.
    shell::SingleInstance instance(QString::fromStdString(dataDir));
    if (!instance.claimWithoutWindow()) {
        std::cerr << QString::fromUtf8(kAnotherCopyText).arg(QString::fromStdString(dataDir)).toStdString()
                  << std::endl;
        return 1;
    }
    host::NativeServices services(dataDir);
    std::unique_ptr<HostApi> hostApi = shell::makeHost(line, services, dataDir);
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

// Without a platform chosen and without a display, Qt would abort; say how
// to run instead.
bool hasDisplay()
{
#ifdef _WIN32
    return true;
#else
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    return set("QT_QPA_PLATFORM") || set("DISPLAY") || set("WAYLAND_DISPLAY");
#endif
}

} // namespace

int main(int argc, char** argv)
{
    host::tuneHeapForLongRuns();
    const shell::CommandLine line = shell::parseCommandLine(host::programArguments(argc, argv));
    if (line.selfTest) {
#ifdef _WIN32
        // The report's CR LF line ends go out as they are, not as CR CR LF.
        _setmode(_fileno(stdout), _O_BINARY);
#endif
        host::NativeServices services;
        return host::selfTestMain(services, line.selfTestDir, std::cout);
    }
    if (line.updateStep) return update::runUpdateStep(argc, argv);
    for (const auto& unknown : line.unknown) std::cerr << "kamuro-cex: unknown argument " << unknown << std::endl;
    try {
        if (line.headless) return runAgent(argc, argv, line);
        if (!hasDisplay()) {
            std::cerr << kNoDisplayText << std::endl;
            return 2;
        }
        return shell::runWindowed(argc, argv, line);
    } catch (const std::exception& failure) {
        // No data folder can be named or made.
        std::cerr << "cannot start: " << failure.what() << std::endl;
        return 1;
    }
}
