#include "app/update/update_manifest.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "app/update/update_error.h"
#include "core/json_depth.h"

namespace kamuro::update {

namespace {

using Json = nlohmann::ordered_json;

[[noreturn]] void invalid(const std::string& fault) { throw UpdateError("the update manifest is not valid: " + fault); }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isIdentifierChar(char c) { return isDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-'; }

bool allDigits(std::string_view text) { return std::all_of(text.begin(), text.end(), isDigit); }

std::vector<std::string_view> split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t at = text.find(separator); at != std::string_view::npos; at = text.find(separator, start)) {
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    parts.push_back(text.substr(start));
    return parts;
}

// A numeric identifier: digits, and no leading zero unless it is "0".
bool isNumber(std::string_view text)
{
    return !text.empty() && allDigits(text) && (text.size() == 1 || text[0] != '0');
}

bool isIdentifier(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), isIdentifierChar);
}

struct Version {
    std::vector<std::string_view> core;       // three numbers
    std::vector<std::string_view> preRelease; // empty for a release
};

std::optional<Version> parseVersion(std::string_view text)
{
    const std::size_t plus = text.find('+');
    if (plus != std::string_view::npos) {
        const auto build = split(text.substr(plus + 1), '.');
        if (!std::all_of(build.begin(), build.end(), isIdentifier)) return std::nullopt;
        text = text.substr(0, plus);
    }
    Version version;
    const std::size_t dash = text.find('-');
    if (dash != std::string_view::npos) {
        version.preRelease = split(text.substr(dash + 1), '.');
        for (std::string_view id : version.preRelease) {
            if (!isIdentifier(id) || (allDigits(id) && !isNumber(id))) return std::nullopt;
        }
        text = text.substr(0, dash);
    }
    version.core = split(text, '.');
    if (version.core.size() != 3 || !std::all_of(version.core.begin(), version.core.end(), isNumber))
        return std::nullopt;
    return version;
}

// Numbers without leading zeros compare by length first: no overflow for
// any number of digits.
int compareNumbers(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

// One pre-release identifier against another: numbers numerically, numbers
// below alphanumerics, alphanumerics in ASCII order.
int compareIdentifiers(std::string_view a, std::string_view b)
{
    const bool aNumber = allDigits(a), bNumber = allDigits(b);
    if (aNumber && bNumber) return compareNumbers(a, b);
    if (aNumber != bNumber) return aNumber ? -1 : 1;
    return a.compare(b);
}

int comparePreRelease(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b)
{
    if (a.empty() || b.empty()) return a.empty() == b.empty() ? 0 : (a.empty() ? 1 : -1);
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        if (int order = compareIdentifiers(a[i], b[i]); order != 0) return order;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

Version versionOf(std::string_view text)
{
    std::optional<Version> version = parseVersion(text);
    if (!version) throw UpdateError("\"" + std::string(text) + "\" is not a semantic version");
    return *version;
}

int numberAt(std::string_view text, std::size_t at, std::size_t digits)
{
    int value = 0;
    for (std::size_t i = at; i < at + digits; ++i) {
        if (!isDigit(text[i])) return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

int daysInMonth(int year, int month)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// "+hh:mm", "-hh:mm", "Z" or "z", and nothing after it.
bool isOffset(std::string_view text)
{
    if (text == "Z" || text == "z") return true;
    if (text.size() != 6 || (text[0] != '+' && text[0] != '-') || text[3] != ':') return false;
    const int hour = numberAt(text, 1, 2), minute = numberAt(text, 4, 2);
    return hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59;
}

std::string requiredText(const Json& object, const char* name, const std::string& where)
{
    auto found = object.find(name);
    if (found == object.end()) invalid(where + "\"" + name + "\" is missing");
    if (!found->is_string()) invalid(where + "\"" + name + "\" is not a text");
    return found->get<std::string>();
}

std::optional<std::string> optionalText(const Json& object, const char* name)
{
    auto found = object.find(name);
    if (found == object.end() || found->is_null()) return std::nullopt;
    if (!found->is_string()) invalid(std::string("\"") + name + "\" is not a text");
    return found->get<std::string>();
}

std::vector<std::pair<std::string, PlatformEntry>> platformsOf(const Json& document)
{
    auto found = document.find("platforms");
    if (found == document.end()) invalid("\"platforms\" is missing");
    if (!found->is_object()) invalid("\"platforms\" is not an object");
    std::vector<std::pair<std::string, PlatformEntry>> platforms;
    for (const auto& [key, entry] : found->items()) {
        const std::string where = "the entry \"" + key + "\": ";
        if (!entry.is_object()) invalid("the entry \"" + key + "\" is not an object");
        platforms.emplace_back(
            key, PlatformEntry{requiredText(entry, "url", where), requiredText(entry, "signature", where)});
    }
    return platforms;
}

} // namespace

bool isSemanticVersion(std::string_view text) { return parseVersion(text).has_value(); }

int compareVersions(std::string_view a, std::string_view b)
{
    const Version left = versionOf(a), right = versionOf(b);
    for (std::size_t i = 0; i < 3; ++i) {
        if (int order = compareNumbers(left.core[i], right.core[i]); order != 0) return order;
    }
    return comparePreRelease(left.preRelease, right.preRelease);
}

bool isRfc3339(std::string_view text)
{
    // full-date "T" partial-time: 19 characters before any fraction.
    if (text.size() < 20 || text[4] != '-' || text[7] != '-' || (text[10] != 'T' && text[10] != 't') ||
        text[13] != ':' || text[16] != ':')
        return false;
    const int year = numberAt(text, 0, 4), month = numberAt(text, 5, 2), day = numberAt(text, 8, 2);
    const int hour = numberAt(text, 11, 2), minute = numberAt(text, 14, 2), second = numberAt(text, 17, 2);
    if (year < 0 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) return false;
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 60) return false;
    std::size_t at = 19;
    if (text[at] == '.') {
        const std::size_t digits = at + 1;
        for (at = digits; at < text.size() && isDigit(text[at]); ++at) {
        }
        if (at == digits) return false;
    }
    return isOffset(text.substr(at));
}

UpdateManifest parseManifest(std::string_view json)
{
    const Json document = parseJsonWithin<Json>(json);
    if (document.is_discarded()) invalid("it is not JSON");
    if (!document.is_object()) invalid("it is not a JSON object");
    UpdateManifest manifest;
    manifest.version = requiredText(document, "version", "");
    if (!isSemanticVersion(manifest.version)) invalid("\"" + manifest.version + "\" is not a semantic version");
    manifest.notes = optionalText(document, "notes");
    manifest.pubDate = optionalText(document, "pub_date");
    if (manifest.pubDate && !isRfc3339(*manifest.pubDate))
        invalid("\"pub_date\" \"" + *manifest.pubDate + "\" is not an RFC 3339 time");
    manifest.platforms = platformsOf(document);
    return manifest;
}

const std::vector<std::string>& platformKeys()
{
#ifdef _WIN32
    static const std::vector<std::string> kKeys = {"windows-x86_64-nsis", "windows-x86_64"};
#else
    static const std::vector<std::string> kKeys = {"linux-x86_64"};
#endif
    return kKeys;
}

const PlatformEntry& platformEntry(const UpdateManifest& manifest, const std::vector<std::string>& keys)
{
    for (const std::string& key : keys) {
        for (const auto& [name, entry] : manifest.platforms) {
            if (name == key) return entry;
        }
    }
    std::string named;
    for (const std::string& key : keys) named += (named.empty() ? "\"" : " or \"") + key + "\"";
    throw UpdateError("the update manifest has no entry for this platform (" + named + ")");
}

} // namespace kamuro::update
