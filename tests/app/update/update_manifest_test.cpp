// The manifest's shape, version precedence (SemVer 2.0.0) and RFC 3339
// times, as the updater applies them before any download.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/update/update_error.h"
#include "app/update/update_manifest.h"
#include "tests/app/update/minisign_signer.h"

namespace kamuro::update {
namespace {

using test::errorOf;

const std::string kEntry = R"({"url":"https://kamuro.ru/s.exe","signature":"sig"})";

TEST(UpdateManifest, ReadsVersionNotesDateAndEntriesInOrder)
{
    const UpdateManifest manifest = parseManifest(
        R"({"version":"0.11.0-rc.1+b7","notes":"Исправления","pub_date":"2026-12-01T10:00:00.5+03:00","extra":1,)"
        R"("platforms":{"windows-x86_64":{"url":"https://a/1.exe","signature":"s1","size":5},)"
        R"("linux-x86_64":{"url":"https://a/2","signature":"s2"}}})");
    EXPECT_EQ(manifest.version, "0.11.0-rc.1+b7");
    EXPECT_EQ(manifest.notes, "Исправления");
    EXPECT_EQ(manifest.pubDate, "2026-12-01T10:00:00.5+03:00");
    ASSERT_EQ(manifest.platforms.size(), 2u);
    EXPECT_EQ(manifest.platforms[0].first, "windows-x86_64");
    EXPECT_EQ(manifest.platforms[0].second.url, "https://a/1.exe");
    EXPECT_EQ(manifest.platforms[1].second.signature, "s2");

    const UpdateManifest bare = parseManifest(R"({"version":"1.0.0","platforms":{}})");
    EXPECT_FALSE(bare.notes);
    EXPECT_FALSE(bare.pubDate);
    EXPECT_TRUE(bare.platforms.empty());
}

TEST(UpdateManifest, RefusesEveryOtherShapeNamingTheFault)
{
    struct Case {
        std::string json;
        std::string fault;
    };
    const Case kCases[] = {
        {"not json", "it is not JSON"},
        {R"(["version"])", "it is not a JSON object"},
        {R"({"platforms":{}})", R"("version" is missing)"},
        {R"({"version":11,"platforms":{}})", R"("version" is not a text)"},
        {R"({"version":"v0.11.0","platforms":{}})", R"("v0.11.0" is not a semantic version)"},
        {R"({"version":"0.11","platforms":{}})", R"("0.11" is not a semantic version)"},
        {R"({"version":"0.11.0"})", R"("platforms" is missing)"},
        {R"({"version":"0.11.0","platforms":[]})", R"("platforms" is not an object)"},
        {R"({"version":"0.11.0","platforms":{"linux-x86_64":"https://a"}})",
         R"(the entry "linux-x86_64" is not an object)"},
        {R"({"version":"0.11.0","platforms":{"linux-x86_64":{"signature":"s"}}})",
         R"(the entry "linux-x86_64": "url" is missing)"},
        {R"({"version":"0.11.0","platforms":{"linux-x86_64":{"url":"https://a","signature":null}}})",
         R"(the entry "linux-x86_64": "signature" is not a text)"},
        {R"({"version":"0.11.0","notes":5,"platforms":{}})", R"("notes" is not a text)"},
        {R"({"version":"0.11.0","pub_date":"yesterday","platforms":{}})",
         R"("pub_date" "yesterday" is not an RFC 3339 time)"},
        {R"({"version":"0.11.0","pub_date":"2026-13-01T10:00:00Z","platforms":{}})",
         R"("pub_date" "2026-13-01T10:00:00Z" is not an RFC 3339 time)"},
        {R"({"version":"0.11.0","pub_date":"2026-12-01T10:00:00","platforms":{}})",
         R"("pub_date" "2026-12-01T10:00:00" is not an RFC 3339 time)"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(errorOf([&] { parseManifest(c.json); }), "the update manifest is not valid: " + c.fault);
    }
}

TEST(UpdateManifest, SemanticVersionGrammar)
{
    struct Case {
        const char* text;
        bool valid;
    };
    const Case kCases[] = {
        {"0.10.0", true},
        {"1.0.0-alpha", true},
        {"1.0.0-0A.is.legal", true},
        {"1.0.0+001", true},
        {"1.0.0-x-y.7+exp.sha", true},
        {"v1.0.0", false},
        {"1.0", false},
        {"1.0.0.0", false},
        {"01.0.0", false},
        {"1.00.0", false},
        {"1.0.0-", false},
        {"1.0.0-01", false},
        {"1.0.0-a..b", false},
        {"1.0.0+", false},
        {"1.0.0-a_b", false},
        {" 1.0.0", false},
        {"", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(isSemanticVersion(c.text), c.valid);
    }
}

TEST(UpdateManifest, VersionPrecedence)
{
    struct Case {
        const char* a;
        const char* b;
        int order; // sign of compareVersions(a, b)
    };
    const Case kCases[] = {
        {"0.10.0", "0.10.0", 0},
        {"0.11.0", "0.10.0", 1},
        {"0.9.0", "0.10.0", -1}, // numbers, not text
        {"1.0.0", "0.99.99", 1},
        {"0.10.1", "0.10.0", 1},
        {"1.0.0-alpha", "1.0.0", -1}, // a pre-release is lower than its release
        // The chain SemVer 2.0.0 gives in its precedence rule 11.
        {"1.0.0-alpha", "1.0.0-alpha.1", -1},
        {"1.0.0-alpha.1", "1.0.0-alpha.beta", -1},
        {"1.0.0-alpha.beta", "1.0.0-beta", -1},
        {"1.0.0-beta", "1.0.0-beta.2", -1},
        {"1.0.0-beta.2", "1.0.0-beta.11", -1},
        {"1.0.0-beta.11", "1.0.0-rc.1", -1},
        {"1.0.0-rc.1", "1.0.0", -1},
        {"1.0.0+build.5", "1.0.0", 0}, // build metadata is ignored
        {"1.0.0-rc.1+a", "1.0.0-rc.1+b", 0},
        {"18446744073709551616.0.0", "18446744073709551615.0.0", 1}, // beyond 64 bits
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        const int order = compareVersions(c.a, c.b);
        EXPECT_EQ((order > 0) - (order < 0), c.order);
        const int reverse = compareVersions(c.b, c.a);
        EXPECT_EQ((reverse > 0) - (reverse < 0), -c.order);
    }
    EXPECT_EQ(errorOf([] { compareVersions("v1.0.0", "1.0.0"); }), "\"v1.0.0\" is not a semantic version");
}

TEST(UpdateManifest, Rfc3339Times)
{
    struct Case {
        const char* text;
        bool valid;
    };
    const Case kCases[] = {
        {"2026-12-01T10:00:00Z", true},
        {"2026-12-01T10:00:00.5+03:00", true},
        {"2026-12-01t10:00:00.123456z", true},
        {"2024-02-29T23:59:59-12:00", true}, // leap year
        {"2016-12-31T23:59:60Z", true},      // leap second
        {"2026-13-01T10:00:00Z", false},
        {"2026-02-29T10:00:00Z", false}, // not a leap year
        {"1900-02-29T10:00:00Z", false}, // century, not a leap year
        {"2026-04-31T10:00:00Z", false},
        {"2026-12-01T24:00:00Z", false},
        {"2026-12-01T10:60:00Z", false},
        {"2026-12-01T10:00:00", false}, // no time zone
        {"2026-12-01T10:00:00.Z", false},
        {"2026-12-01T10:00:00+3:00", false},
        {"2026-12-01T10:00:00+03:60", false},
        {"2026-12-01 10:00:00Z", false},
        {"2026-12-01", false},
        {"yesterday", false},
        {"2026-12-01T10:00:00Zjunk", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(isRfc3339(c.text), c.valid);
    }
}

TEST(UpdateManifest, PlatformKeysAreLookedUpInOrder)
{
    const std::vector<std::string> windows = {"windows-x86_64-nsis", "windows-x86_64"};
    struct Case {
        std::string platforms;
        std::string url; // of the entry taken, or the error
    };
    const Case kCases[] = {
        {R"({"windows-x86_64":{"url":"plain","signature":"s"},"windows-x86_64-nsis":{"url":"nsis","signature":"s"}})",
         "nsis"},
        {R"({"windows-x86_64":{"url":"plain","signature":"s"}})", "plain"},
        {R"({"linux-x86_64":{"url":"linux","signature":"s"}})",
         R"(the update manifest has no entry for this platform ("windows-x86_64-nsis" or "windows-x86_64"))"},
        {"{}", R"(the update manifest has no entry for this platform ("windows-x86_64-nsis" or "windows-x86_64"))"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.platforms);
        const UpdateManifest manifest = parseManifest(R"({"version":"0.11.0","platforms":)" + c.platforms + "}");
        std::string url;
        const std::string error = errorOf([&] { url = platformEntry(manifest, windows).url; });
        EXPECT_EQ(error == "(no error)" ? url : error, c.url);
    }
#ifdef _WIN32
    EXPECT_EQ(platformKeys(), windows);
#else
    EXPECT_EQ(platformKeys(), std::vector<std::string>{"linux-x86_64"});
#endif
}

} // namespace
} // namespace kamuro::update
