#pragma once
// The update's network steps run in a short-lived copy of the program
// ("kamuro-cex --update-step"): the HTTPS requests load the TLS libraries,
// which stay mapped in a process for good, and the resident agent stays
// small only when they are never loaded into it. The copy reads one request
// (JSON) on its standard input, does the step with the self-updater and
// writes one answer (JSON, one line) on its standard output; while an
// installer downloads it writes an empty line whenever bytes arrive, so the
// waiting program can tell a slow line from a copy that hangs.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app/update/self_updater.h"

namespace kamuro::update {

inline constexpr const char* kUpdateStepArgument = "--update-step";

enum class UpdateStep {
    Check,   // answers {"update": null or {"version","url","signature"}}
    Install, // answers {"installer": path written on Windows, "" on Linux}
};

// The request for `step`; `update` is the offer to install (Install only).
nlohmann::ordered_json updateStepRequest(UpdateStep step, const UpdaterSettings& settings,
                                         const std::optional<OfferedUpdate>& update);

nlohmann::ordered_json offeredUpdateJson(const OfferedUpdate& update);
// Throws UpdateError when `json` is not an offer.
OfferedUpdate offeredUpdateOf(const nlohmann::ordered_json& json);

// The copy's side: reads the request from standard input, writes the answer
// ({"error": text} for any failure) and answers the exit code (0).
int runUpdateStep(int argc, char** argv);

} // namespace kamuro::update
