#pragma once
// The window's record of the update check. The update flow never writes it:
// it reports partial changes, which the window merges in.

#include <optional>
#include <string>

namespace kamuro::ui {

struct UpdateStatus {
    bool checking = false;
    std::optional<std::string> available; // the newer version found by the last check
    std::string error;                    // the last failed check's or installation's message
    bool installing = false;
    std::optional<std::string> checkedAt; // ISO 8601 UTC with milliseconds

    bool operator==(const UpdateStatus&) const = default;
};

// A partial record: only the fields that are set change. `available` and
// `checkedAt` can be set to none, hence the nested optionals.
struct UpdateReport {
    std::optional<bool> checking;
    std::optional<std::optional<std::string>> available;
    std::optional<std::string> error;
    std::optional<bool> installing;
    std::optional<std::optional<std::string>> checkedAt;
};

void merge(UpdateStatus& status, const UpdateReport& report);

} // namespace kamuro::ui
