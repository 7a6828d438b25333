#pragma once
// The update manifest the maker publishes next to the installers, and the
// two rules the updater applies to it: Semantic Versioning 2.0.0 precedence
// and RFC 3339 publication times. Pure: no network, no files.
//
//   {"version": "0.11.0", "notes": "...", "pub_date": "2026-12-01T10:00:00Z",
//    "platforms": {"windows-x86_64-nsis": {"url": "...", "signature": "..."}}}

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kamuro::update {

struct PlatformEntry {
    std::string url;       // where the installer is downloaded from
    std::string signature; // its minisign signature: the .minisig text or its Base64
};

struct UpdateManifest {
    std::string version; // a semantic version, checked
    std::optional<std::string> notes;
    std::optional<std::string> pubDate;                           // RFC 3339, checked
    std::vector<std::pair<std::string, PlatformEntry>> platforms; // in the document's order
};

// Parses the manifest document. Throws UpdateError "the update manifest is
// not valid: {fault}" for anything else than the shape above. Members not
// named above are ignored; so are entry members other than "url" and
// "signature".
UpdateManifest parseManifest(std::string_view json);

// A version as SemVer 2.0.0 writes it: MAJOR.MINOR.PATCH, optional
// "-pre.release" and "+build" parts, no leading zeros in numbers. A leading
// "v" is not part of a version and is refused.
bool isSemanticVersion(std::string_view text);

// Precedence of two semantic versions: negative, zero or positive as `a` is
// lower, equal or higher. Build metadata is ignored; a pre-release is lower
// than its release. Throws UpdateError when either is not a semantic version.
int compareVersions(std::string_view a, std::string_view b);

// An RFC 3339 date-time ("2026-12-01T10:00:00Z", "2026-12-01T10:00:00.5+03:00"):
// real calendar dates (leap years included), a time zone always present,
// second 60 allowed for a leap second. "T" and "Z" in either case.
bool isRfc3339(std::string_view text);

// The platform keys this build looks up, in order; the first present wins.
// Windows: "windows-x86_64-nsis", then "windows-x86_64"; Linux: "linux-x86_64".
const std::vector<std::string>& platformKeys();

// The entry of the first of `keys` that the manifest has. Throws UpdateError
// naming the keys looked for when none is there.
const PlatformEntry& platformEntry(const UpdateManifest& manifest, const std::vector<std::string>& keys);

} // namespace kamuro::update
