#pragma once
// The self-updater as the window program uses it: the steps that go over
// the network (checking the manifest; downloading, verifying and putting
// the installer in place) run in a short-lived copy of the program (see
// update_step.h), so the resident program never loads the TLS libraries.
// Starting the installer (Windows) and the restart (Linux) stay here.
//
// A copy that cannot start, crashes, ends without an answer, answers
// something else, or says nothing for longer than the request's deadline
// and a grace for its start fails the step with an UpdateError, as a
// failed request does.

#include <functional>
#include <optional>
#include <string>

#include <QString>

#include <nlohmann/json.hpp>

#include <QCoro/QCoroTask>

#include "app/update/self_updater.h"
#include "app/update/update_flow.h"
#include "app/update/update_step.h"

namespace kamuro::update {

// What a copy may take beyond the request's own deadline: its start.
inline constexpr int kStepGraceMs = 10'000;

class ChildUpdater {
public:
    // `program` is the file started with kUpdateStepArgument; empty: this
    // process's own. `quit` as for SelfUpdater.
    explicit ChildUpdater(UpdaterSettings settings, std::function<void()> quit = {}, QString program = {},
                          int graceMs = kStepGraceMs);

    QCoro::Task<std::optional<OfferedUpdate>> check();
    QCoro::Task<> downloadAndInstall(OfferedUpdate update);
    void relaunch() { m_local.relaunch(); }

private:
    friend UpdateDeps updateDepsOf(ChildUpdater& updater, bool native);

    // Runs one step in a copy and answers its answer; UpdateError for a
    // failure the copy reports and for a copy that gives no answer.
    QCoro::Task<nlohmann::ordered_json> runStep(nlohmann::ordered_json request);

    UpdaterSettings m_settings;
    SelfUpdater m_local; // no request ever goes through it
    QString m_program;
    int m_graceMs;
};

// The flow's steps over `updater`; as updateDepsOf(SelfUpdater&, native).
UpdateDeps updateDepsOf(ChildUpdater& updater, bool native);

} // namespace kamuro::update
