#include "engine/records.h"
#include "engine/portal_job.h"

#include "core/text.h"
#include "engine/limits.h"

#include <unordered_set>

namespace kamuro {

namespace {

// Member `key` when it is a text.
std::optional<std::string> textOf(const Json& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

std::string textOr(const Json& object, const char* key, std::string fallback = {})
{
    return textOf(object, key).value_or(std::move(fallback));
}

std::optional<bool> boolOf(const Json& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_boolean()) return std::nullopt;
    return found->get<bool>();
}

void putOptional(Json& object, const char* key, const std::optional<std::string>& value)
{
    if (value) object[key] = *value;
}

std::optional<FileConflict> conflictFromJson(const Json& value)
{
    if (!value.is_object()) return std::nullopt;
    return FileConflict{textOr(value, "path"), textOr(value, "dir"), textOr(value, "name"), textOr(value, "sha")};
}

template <typename T, typename Parse>
std::vector<T> listFromJson(const Json& value, Parse parse)
{
    std::vector<T> items;
    if (!value.is_array()) return items;
    for (const auto& element : value) {
        if (auto item = parse(element)) items.push_back(std::move(*item));
    }
    return items;
}

} // namespace

std::string compactJson(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

std::string idText(const Json& value)
{
    if (value.is_string()) return value.get<std::string>();
    // Whole numbers as their digits; others in the shortest form that reads
    // back the same (7.0 -> "7", 0.5 -> "0.5"), as the portal writes a number
    // as text, so that 7 and "7" are one id on both sides.
    if (value.is_number_integer()) return value.dump();
    if (value.is_number_float()) return numberText(value.get<double>());
    return {};
}

Json toJson(const LinkRecord& link)
{
    return Json{{"server", link.server},
                {"deviceId", link.deviceId},
                {"deviceName", link.deviceName},
                {"workspace", link.workspace}};
}

std::optional<LinkRecord> linkFromJson(const Json& value)
{
    if (!value.is_object()) return std::nullopt;
    LinkRecord link;
    link.server = textOr(value, "server");
    link.deviceId = value.value("deviceId", Json());
    link.deviceName = textOr(value, "deviceName");
    link.workspace = value.value("workspace", Json());
    return link;
}

Json toJson(const FileConflict& conflict)
{
    return Json{{"path", conflict.path}, {"dir", conflict.dir}, {"name", conflict.name}, {"sha", conflict.sha}};
}

Json toJson(const JournalEntry& entry)
{
    Json json{
        {"id", entry.id}, {"kind", entry.kind.text()}, {"target", entry.target}, {"targetName", entry.targetName}};
    putOptional(json, "title", entry.title);
    putOptional(json, "by", entry.by);
    putOptional(json, "sentAt", entry.sentAt);
    json["status"] = entry.status.text();
    json["detail"] = entry.detail;
    json["at"] = entry.at;
    json["test"] = entry.test;
    putOptional(json, "lang", entry.lang);
    if (entry.dpi) json["dpi"] = *entry.dpi;
    if (entry.uncertain) json["uncertain"] = *entry.uncertain;
    if (entry.conflicts) json["conflicts"] = listToJson(*entry.conflicts);
    if (entry.kept) json["kept"] = *entry.kept;
    return json;
}

std::optional<JournalEntry> journalEntryFromJson(const Json& value)
{
    if (!value.is_object()) return std::nullopt;
    const auto id = value.find("id");
    if (id == value.end() || !(id->is_string() || id->is_number())) return std::nullopt;
    JournalEntry entry;
    entry.id = idText(*id);
    entry.kind = OpenEnum<JobKind>::fromText(textOr(value, "kind"));
    entry.target = textOr(value, "target");
    entry.targetName = textOr(value, "targetName");
    entry.title = textOf(value, "title");
    entry.by = textOf(value, "by");
    entry.sentAt = textOf(value, "sentAt");
    // A status that is missing or not a text reads as failed.
    const std::optional<std::string> status = textOf(value, "status");
    entry.status = status ? OpenEnum<JobStatus>::fromText(*status) : JobStatus::Failed;
    entry.detail = textOr(value, "detail");
    entry.at = textOr(value, "at");
    entry.test = boolOf(value, "test").value_or(false);
    entry.lang = textOf(value, "lang");
    if (const auto dpi = value.find("dpi"); dpi != value.end() && dpi->is_number_integer()) entry.dpi = dpi->get<int>();
    entry.uncertain = boolOf(value, "uncertain");
    if (const auto conflicts = value.find("conflicts"); conflicts != value.end() && conflicts->is_array()) {
        entry.conflicts = listFromJson<FileConflict>(*conflicts, conflictFromJson);
    }
    entry.kept = boolOf(value, "kept");
    return entry;
}

void cutJournalTexts(JournalEntry& entry)
{
    const auto cut = [](std::string& text, std::size_t units) { text = utf16Shortened(text, units); };
    const auto cutOptional = [&cut](std::optional<std::string>& text) {
        if (text) cut(*text, kJournalTextLimit);
    };
    cut(entry.target, kJournalTextLimit);
    cut(entry.targetName, kJournalTextLimit);
    cutOptional(entry.title);
    cutOptional(entry.by);
    cutOptional(entry.sentAt);
    cut(entry.detail, kJournalDetailLimit);
}

void boundJournal(std::vector<JournalEntry>& journal)
{
    std::vector<JournalEntry> kept;
    std::size_t bytes = 2; // "[" and "]"
    bool full = false;     // once an entry is left out, so are all older ones
    for (JournalEntry& entry : journal) {
        if (kept.size() == kJournalLimit) break;
        cutJournalTexts(entry);
        const std::size_t grown = bytes + compactJson(toJson(entry)).size() + (kept.empty() ? 0 : 1);
        full = full || (!kept.empty() && grown > kJournalBytesLimit);
        if (full && entry.status != JobStatus::Working) continue;
        bytes = grown;
        kept.push_back(std::move(entry));
    }
    journal = std::move(kept);
}

std::string journalText(std::vector<JournalEntry>& journal)
{
    for (JournalEntry& entry : journal) cutJournalTexts(entry);
    return compactJson(listToJson(journal));
}

Json toJson(const AckRecord& ack)
{
    Json json{{"id", ack.id}, {"ok", ack.ok}, {"detail", ack.detail}, {"at", ack.at}};
    if (ack.uncertain) json["uncertain"] = true;
    return json;
}

AckRecord resultOf(const JournalEntry& entry)
{
    return AckRecord{entry.id, entry.status == JobStatus::Done, utf16Prefix(entry.detail, kAckDetailLimit), entry.at,
                     entry.uncertain.value_or(false)};
}

std::optional<AckRecord> ackFromJson(const Json& value)
{
    if (!value.is_object()) return std::nullopt;
    const auto id = value.find("id");
    if (id == value.end() || !(id->is_string() || id->is_number())) return std::nullopt;
    return AckRecord{idText(*id), boolOf(value, "ok").value_or(false), textOr(value, "detail"), textOr(value, "at"),
                     boolOf(value, "uncertain").value_or(false)};
}

Json scanRequestJson(const ScanRecord& scan)
{
    return Json{{"clientId", scan.clientId}, {"raw", scan.raw}, {"action", scan.action}, {"at", scan.at}};
}

Json toJson(const ScanRecord& scan)
{
    Json json = scanRequestJson(scan);
    if (!scan.workspace.empty()) json["workspace"] = scan.workspace;
    return json;
}

std::optional<ScanRecord> scanFromJson(const Json& value)
{
    if (!value.is_object() || !textOf(value, "clientId")) return std::nullopt;
    return ScanRecord{textOr(value, "clientId"), textOr(value, "raw"),
                      textOr(value, "action", std::string(kScanActionDone)), textOr(value, "at"),
                      textOr(value, "workspace")};
}

std::string workspaceKey(const LinkRecord& link)
{
    const Json& workspace = link.workspace;
    std::string identity;
    if (workspace.is_object()) {
        identity = idText(workspace.value("id", Json()));
        if (identity.empty()) identity = textOr(workspace, "name");
    }
    return link.server + "#" + identity;
}

Json toJson(const WorkspaceInfo& workspace)
{
    Json json = Json::object();
    if (workspace.name) json["name"] = *workspace.name;
    if (workspace.codeTemplate) json["codeTemplate"] = *workspace.codeTemplate;
    if (workspace.labelSize) json["labelSize"] = *workspace.labelSize;
    return json;
}

WorkspaceInfo workspaceFromJson(const Json& value)
{
    WorkspaceInfo workspace;
    if (!value.is_object()) return workspace;
    // A member without a value (absent or null) is left out when stored.
    auto member = [&](const char* key) -> std::optional<Json> {
        const auto found = value.find(key);
        if (found == value.end() || found->is_null()) return std::nullopt;
        return *found;
    };
    workspace.name = member("name");
    workspace.codeTemplate = member("codeTemplate");
    workspace.labelSize = member("labelSize");
    return workspace;
}

PortalJob portalJobFromJson(Json value)
{
    PortalJob job;
    if (!value.is_object()) return job;
    job.id = idText(value.value("id", Json()));
    job.kind = OpenEnum<JobKind>::fromText(textOr(value, "kind"));
    job.target = textOr(value, "target");
    job.title = textOf(value, "title");
    job.by = textOf(value, "by");
    job.at = textOf(value, "at");
    if (const auto payload = value.find("payload"); payload != value.end() && payload->is_object()) {
        job.payload = std::move(*payload);
    }
    return job;
}

bool hasUsableJobId(const Json& job)
{
    if (!job.is_object()) return false;
    const auto id = job.find("id");
    if (id == job.end()) return false;
    return id->is_number() || (id->is_string() && !id->get_ref<const std::string&>().empty());
}

std::vector<JournalEntry> journalFromJson(const Json& value)
{
    // An id is unique in the journal: every entry is found by its id (a
    // settle, a keep, the loading of interrupted jobs), so a damaged file
    // that holds an id twice keeps its first, newest, entry only.
    std::vector<JournalEntry> entries = listFromJson<JournalEntry>(value, journalEntryFromJson);
    std::unordered_set<std::string> ids;
    std::erase_if(entries, [&ids](const JournalEntry& entry) { return !ids.insert(entry.id).second; });
    return entries;
}

std::vector<AckRecord> acksFromJson(const Json& value) { return listFromJson<AckRecord>(value, ackFromJson); }

std::vector<ScanRecord> scansFromJson(const Json& value) { return listFromJson<ScanRecord>(value, scanFromJson); }

} // namespace kamuro
