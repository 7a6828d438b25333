#include "app/run_agent.h"

#include <iostream>
#include <memory>

#include <QCoreApplication>
#include <QCoro/QCoroTask>

#include "app/headless.h"
#include "app/hosts/host_choice.h"
#include "app/job_memory.h"
#include "app/single_instance.h"
#include "core/line_writer.h"
#include "engine/engine.h"
#include "engine/engine_link.h"
#include "host/heap.h"
#include "host/native_services.h"
#include "host/store.h"

namespace kamuro::shell {

namespace {

constexpr const char* kAnotherCopyText =
    "kamuro-cex: с этой папкой данных уже работает другая копия программы (окно или --headless): %1 — "
    "задания принимает она; запускайте только одну";

// The stop wakes what waited (the poll's watch, its timers) through the
// event loop, which ends as soon as the agent's run does: those wakings are
// let run to their ends, so nothing is left suspended at the exit.
void finishWokenWork()
{
    constexpr int kRounds = 20; // each round ends what the one before woke
    for (int round = 0; round < kRounds; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

} // namespace

int runAgent(int argc, char** argv, const CommandLine& line)
{
    for (const auto& unknown : line.unknown) writeLine(std::cerr, "kamuro-cex: unknown argument " + unknown);
    QCoreApplication app(argc, argv);
    const std::string dataDir = host::dataDirService();
    host::ensureDataDir(dataDir);
    // One writer of the state files: two agents on one folder would both
    // carry out a job the portal sends again.
    SingleInstance instance(QString::fromStdString(dataDir));
    if (!instance.claimWithoutWindow()) {
        writeLine(std::cerr, QString::fromUtf8(kAnotherCopyText).arg(QString::fromStdString(dataDir)).toStdString());
        return 1;
    }
    host::NativeServices services(dataDir);
    std::unique_ptr<HostApi> hostApi = makeHost(line.simulate, services, dataDir);
    Engine engine(EngineDeps{*hostApi, {}, {}, {}, {}});
    EngineLink link(engine);
    // A job of millions of values leaves a hundred megabytes freed but
    // resident; the agent has no views to wait for and hands it back at once.
    releaseMemoryAfterJobs(link, host::returnFreedHeap);
    int exitCode = 0;
    auto agent = runHeadless(link, line);
    agent.then([&exitCode](int code) {
        exitCode = code;
        QCoreApplication::exit(code);
    });
    if (!agent.isReady()) app.exec();
    finishWokenWork();
    return exitCode;
}

} // namespace kamuro::shell
