#pragma once
// The engine's records and their JSON forms. `toJson` writes the keys in
// their stored order and leaves absent optionals out (never null);
// `fromJson` takes what it can from any JSON value: a member of the wrong
// type counts as missing, so a damaged state file loads what is sound.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/enum_text.h"

namespace kamuro {

using Json = nlohmann::ordered_json;

// What a job asks for: labels for a printer, or files for a machine.
enum class JobKind { Labels, Files };
template <>
struct EnumWords<JobKind> {
    static constexpr std::array kWords{std::pair{JobKind::Labels, std::string_view("labels")},
                                       std::pair{JobKind::Files, std::string_view("files")}};
};

// Where a job's journal entry stands: in progress, then settled.
enum class JobStatus { Working, Done, Failed };
template <>
struct EnumWords<JobStatus> {
    static constexpr std::array kWords{std::pair{JobStatus::Working, std::string_view("working")},
                                       std::pair{JobStatus::Done, std::string_view("done")},
                                       std::pair{JobStatus::Failed, std::string_view("failed")}};
};

// The action a scan asks for when its caller names none; the scanner view
// always asks for it.
inline constexpr std::string_view kScanActionDone = "done";

// Compact JSON text as the engine stores and sends it. A text that is not
// valid UTF-8 (a host message, a path) gets U+FFFD in place of the bad bytes
// instead of failing the whole write.
std::string compactJson(const Json& value);

// A job id or a device id as a text: strings as they are, numbers as the
// portal writes them as text (7 and 7.0 -> "7", 0.5 -> "0.5"), anything
// else empty.
std::string idText(const Json& value);

struct LinkRecord {
    std::string server; // base URL, always ending in "/"
    Json deviceId;      // as the portal gave it
    std::string deviceName;
    Json workspace; // the pairing answer's workspace record, whole

    bool operator==(const LinkRecord&) const = default;
};
Json toJson(const LinkRecord& link);
std::optional<LinkRecord> linkFromJson(const Json& value); // none for null or a non-object

struct FileConflict {
    std::string path; // folder as configured + "\" + name
    std::string dir;  // folder as configured
    std::string name; // the file name after safeFileName
    std::string sha;  // SHA-256 of the foreign file, 64 lower-case hex digits, or
                      // "size:" and its size for one too large to hash

    bool operator==(const FileConflict&) const = default;
};
Json toJson(const FileConflict& conflict);

struct JournalEntry {
    std::string id;
    OpenEnum<JobKind> kind; // as received: another kind is kept as its text
    std::string target;
    std::string targetName;
    std::optional<std::string> title;
    std::optional<std::string> by;
    std::optional<std::string> sentAt;
    OpenEnum<JobStatus> status; // a stored word outside the set is kept as it is
    std::string detail;
    std::string at; // created, then settled
    bool test = false;
    std::optional<std::string> lang; // label jobs with a configured printer
    std::optional<int> dpi;
    std::optional<bool> uncertain; // written at settling
    std::optional<std::vector<FileConflict>> conflicts;
    std::optional<bool> kept;

    bool operator==(const JournalEntry&) const = default;
};
Json toJson(const JournalEntry& entry);
std::optional<JournalEntry> journalEntryFromJson(const Json& value); // none without a text id
// Cuts the entry's texts to their stored lengths (kJournalTextLimit,
// kJournalDetailLimit). The id is never cut: the entry is found by it.
void cutJournalTexts(JournalEntry& entry);
// Keeps the journal, newest first, within its limits, as an entry joins it:
// texts cut, then the newest entries, at most kJournalLimit of them in at
// most kJournalBytesLimit of text. Within the count the newest entry and
// every "working" one stay whatever their size: their jobs have yet to
// settle and be reported.
// Settling never drops an entry, so a result is always queued from it.
void boundJournal(std::vector<JournalEntry>& journal);
// The journal's stored text, its texts cut first.
std::string journalText(std::vector<JournalEntry>& journal);

struct AckRecord {
    std::string id;
    bool ok = false;
    std::string detail; // at most 900 UTF-16 code units
    std::string at;
    bool uncertain = false; // written only when true

    bool operator==(const AckRecord&) const = default;
};
Json toJson(const AckRecord& ack);
// The result reported for a settled entry: ok when it is done, its detail
// cut to kAckDetailLimit.
AckRecord resultOf(const JournalEntry& entry);
std::optional<AckRecord> ackFromJson(const Json& value);

struct ScanRecord {
    std::string clientId;
    std::string raw;
    std::string action;
    std::string at;
    // The workspace the PC was paired with when the scan was made
    // (workspaceKey), empty when it was not paired. Stored, never sent.
    std::string workspace = {};

    bool operator==(const ScanRecord&) const = default;
};
Json toJson(const ScanRecord& scan);
// What the scan request carries: the record without its workspace.
Json scanRequestJson(const ScanRecord& scan);
std::optional<ScanRecord> scanFromJson(const Json& value);

// What tells one workspace from another across pairings: the portal's
// address and the workspace record's `id`, or its `name` when it has none.
// A new pairing makes a new device, so the device id cannot tell it.
std::string workspaceKey(const LinkRecord& link);

struct WorkspaceInfo {
    std::optional<Json> name, codeTemplate, labelSize; // each as received

    bool operator==(const WorkspaceInfo&) const = default;
};
Json toJson(const WorkspaceInfo& workspace);
WorkspaceInfo workspaceFromJson(const Json& value);

// Lists: elements that do not parse are skipped; a journal keeps the first
// entry of each id.
template <typename T>
Json listToJson(const std::vector<T>& items)
{
    Json list = Json::array();
    for (const auto& item : items) list.push_back(toJson(item));
    return list;
}
std::vector<JournalEntry> journalFromJson(const Json& value);
std::vector<AckRecord> acksFromJson(const Json& value);
std::vector<ScanRecord> scansFromJson(const Json& value);

} // namespace kamuro
