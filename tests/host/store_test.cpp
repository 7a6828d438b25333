// State and secret store: name rules, file names, data folder resolution,
// UTF-8 error texts, and the services against real temporary folders.

#include "host/store.h"

#include "host/host_error.h"
#include "tests/host/host_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <sys/stat.h>

namespace fs = std::filesystem;
using kamuro::host::HostError;
using kamuro::host::SecretBinding;

namespace {

using namespace kamuro::host::test;

// Runs `action`, expects a HostError and returns its text.
template <typename Action>
std::string failureText(Action&& action)
{
    try {
        action();
    } catch (const HostError& error) {
        return error.what();
    }
    ADD_FAILURE() << "no HostError";
    return {};
}

fs::perms permsOf(const fs::path& path) { return fs::status(path).permissions() & fs::perms::mask; }

const SecretBinding kHere{"0123456789abcdef0123456789abcdef", 1000};
const std::string kSecret = "dev-7Qx!секрет-\xF0\x9F\x94\x91";

class StoreFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::random_device random;
        m_root = fs::temp_directory_path() / ("kamuro-store-" + std::to_string(random()) + std::to_string(random()));
        fs::create_directories(m_root);
        m_data = m_root / "data";
    }
    void TearDown() override { fs::remove_all(m_root); }

    std::string data() const { return m_data.string(); }

    fs::path m_root;
    fs::path m_data; // not created: the services must make it
};

} // namespace

// --- portable rules ------------------------------------------------------

TEST(StoreName, RulesTable)
{
    struct Case {
        std::string name;
        bool ok;
    };
    const Case kCases[] = {
        {"journal", true},
        {"supportWa", true},
        {"a", true},
        {"A-z_0-9", true},
        {std::string(40, 'x'), true},
        {"", false},
        {std::string(41, 'x'), false},
        {"a.b", false},
        {"a b", false},
        {"журнал", false},
        {"a/b", false},
        {"..", false},
        {"a\\b", false},
        {"a+b", false},
        {std::string("a\0b", 3), false},
        {"journal\n", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        if (c.ok) {
            EXPECT_NO_THROW(kamuro::host::checkStateName(c.name));
        } else {
            EXPECT_EQ(failureText([&] { kamuro::host::checkStateName(c.name); }), "bad state name");
        }
    }
}

TEST(StoreName, FileNamesKeepCase)
{
    EXPECT_EQ(kamuro::host::stateFileName("supportWa"), "supportWa.json");
    EXPECT_EQ(kamuro::host::stateFileName("journal"), "journal.json");
}

TEST(StoreName, TemporaryPathTable)
{
    struct Case {
        const char* path;
        const char* temporary;
    };
    const Case kCases[] = {
        {"/d/journal.json", "/d/journal.tmp"}, {"/d/device.key", "/d/device.tmp"}, {"journal.json", "journal.tmp"},
        {"/d.x/plain", "/d.x/plain.tmp"},      {"/d/a.b.json", "/d/a.b.tmp"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(kamuro::host::temporaryPath(c.path), c.temporary);
    }
}

TEST(StoreDataDir, ResolutionTable)
{
    using Env = kamuro::host::DataDirEnv;
    using Opt = std::optional<std::string>;
    struct Case {
        const char* what;
        Env env;
        Opt dir;
    };
    const Opt none;
    const Case kCases[] = {
        {"override wins", {"/srv/k", "/x/share", "/home/u"}, "/srv/k"},
        {"override as given", {"rel/k", none, none}, "rel/k"},
        {"empty override ignored", {"", "/x/share", "/home/u"}, "/x/share/ru.kamuro.cex"},
        {"xdg", {none, "/x/share", "/home/u"}, "/x/share/ru.kamuro.cex"},
        {"xdg trailing slash", {none, "/x/share/", "/home/u"}, "/x/share/ru.kamuro.cex"},
        {"empty xdg ignored", {none, "", "/home/u"}, "/home/u/.local/share/ru.kamuro.cex"},
        {"relative xdg ignored", {none, "x/share", "/home/u"}, "/home/u/.local/share/ru.kamuro.cex"},
        {"home", {none, none, "/home/u"}, "/home/u/.local/share/ru.kamuro.cex"},
        {"home root", {none, none, "/"}, "/.local/share/ru.kamuro.cex"},
        {"nothing", {none, none, none}, none},
        {"empty home", {none, none, ""}, none},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(kamuro::host::resolveDataDir(c.env), c.dir);
    }
}

TEST(StoreUtf8, ErrorTextTable)
{
    using Opt = std::optional<std::string>;
    struct Case {
        std::string bytes;
        Opt text;
    };
    const Case kCases[] = {
        {"", std::nullopt},
        {"plain [] {}", std::nullopt},
        {"Цех \xE2\x82\xAC \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF", std::nullopt},
        {"\x80", "invalid utf-8 sequence of 1 bytes from index 0"},
        {"ab\xFF", "invalid utf-8 sequence of 1 bytes from index 2"},
        {"\xC0\xAF", "invalid utf-8 sequence of 1 bytes from index 0"},         // overlong
        {"\xE0\x80\x80", "invalid utf-8 sequence of 1 bytes from index 0"},     // overlong
        {"\xED\xA0\x80", "invalid utf-8 sequence of 1 bytes from index 0"},     // surrogate
        {"\xF4\x90\x80\x80", "invalid utf-8 sequence of 1 bytes from index 0"}, // above U+10FFFF
        {"\xF5\x80\x80\x80", "invalid utf-8 sequence of 1 bytes from index 0"},
        {"x\xC3(", "invalid utf-8 sequence of 1 bytes from index 1"},
        {"\xE2\x82(", "invalid utf-8 sequence of 2 bytes from index 0"},
        {"ok\xF0\x9F\x98(", "invalid utf-8 sequence of 3 bytes from index 2"},
        {"ab\xC3", "incomplete utf-8 byte sequence from index 2"},
        {"\xE2\x82", "incomplete utf-8 byte sequence from index 0"},
        {"Ц\xF0\x9F\x98", "incomplete utf-8 byte sequence from index 2"},
        {"\xE0", "incomplete utf-8 byte sequence from index 0"},
    };
    for (std::size_t i = 0; i < std::size(kCases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(kamuro::host::utf8ErrorText(kCases[i].bytes), kCases[i].text);
    }
}

// --- state files ---------------------------------------------------------

TEST_F(StoreFolder, StateNeverWrittenReadsNull)
{
    EXPECT_EQ(kamuro::host::stateReadService(data(), "journal"), std::nullopt);
    EXPECT_TRUE(fs::is_directory(m_data)); // made by the read
}

TEST_F(StoreFolder, StateRoundTripTable)
{
    const std::string kTexts[] = {
        "[]",
        "",
        "{\"pairing\":{\"id\":7}}",
        "Журнал «Цех» — 58 шт.",
        "not json at all",
        std::string("nul\0inside", 10),
        std::string(1 << 20, 'z'),
    };
    for (const std::string& text : kTexts) {
        SCOPED_TRACE(text.substr(0, 40));
        kamuro::host::stateWriteService(data(), "entry", text);
        EXPECT_EQ(readBytes(m_data / "entry.json"), text);
        EXPECT_EQ(kamuro::host::stateReadService(data(), "entry"), text);
        EXPECT_FALSE(fs::exists(m_data / "entry.tmp"));
    }
}

TEST_F(StoreFolder, StateJournalExactBytes)
{
    kamuro::host::stateWriteService(data(), "journal", "[]");
    EXPECT_EQ(fs::file_size(m_data / "journal.json"), 2U);
    EXPECT_EQ(readBytes(m_data / "journal.json"), "[]");
    EXPECT_FALSE(fs::exists(m_data / "journal.tmp"));
}

TEST_F(StoreFolder, StateEmptyTextIsEmptyFileNotNull)
{
    kamuro::host::stateWriteService(data(), "support", "");
    EXPECT_EQ(fs::file_size(m_data / "support.json"), 0U);
    const auto text = kamuro::host::stateReadService(data(), "support");
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, "");
}

TEST_F(StoreFolder, StateKeepsNameCase)
{
    kamuro::host::stateWriteService(data(), "supportWa", "\"79001234567\"");
    EXPECT_TRUE(fs::exists(m_data / "supportWa.json"));
    EXPECT_EQ(kamuro::host::stateReadService(data(), "supportWa"), "\"79001234567\"");
    EXPECT_EQ(kamuro::host::stateReadService(data(), "supportwa"), std::nullopt);
}

TEST_F(StoreFolder, StateNotUtf8ReadsNull)
{
    fs::create_directories(m_data);
    writeBytes(m_data / "config.json", "{\"a\":\"\xC3\"}");
    EXPECT_EQ(kamuro::host::stateReadService(data(), "config"), std::nullopt);
}

TEST_F(StoreFolder, StateUnreadableFileReadsNull)
{
    fs::create_directories(m_data / "config.json"); // a folder where the file should be
    EXPECT_EQ(kamuro::host::stateReadService(data(), "config"), std::nullopt);
}

TEST_F(StoreFolder, StateBadNameTouchesNothing)
{
    const char* kNames[] = {"a.b", "", "../x", "журнал"};
    for (const char* name : kNames) {
        SCOPED_TRACE(name);
        EXPECT_EQ(failureText([&] { kamuro::host::stateReadService(data(), name); }), "bad state name");
        EXPECT_EQ(failureText([&] { kamuro::host::stateWriteService(data(), name, "[]"); }), "bad state name");
    }
    EXPECT_EQ(failureText([&] { kamuro::host::stateReadService(data(), std::string(41, 'a')); }), "bad state name");
    EXPECT_FALSE(fs::exists(m_data));
    kamuro::host::stateWriteService(data(), std::string(40, 'a'), "1");
    EXPECT_EQ(kamuro::host::stateReadService(data(), std::string(40, 'a')), "1");
}

TEST_F(StoreFolder, StateReplacesOldContent)
{
    kamuro::host::stateWriteService(data(), "queue", "[1,2,3]");
    kamuro::host::stateWriteService(data(), "queue", "[4]");
    EXPECT_EQ(readBytes(m_data / "queue.json"), "[4]");
    EXPECT_EQ(kamuro::host::stateReadService(data(), "queue"), "[4]");
    EXPECT_FALSE(fs::exists(m_data / "queue.tmp"));
}

TEST_F(StoreFolder, StateFailedOpenOfTemporaryLeavesOldFile)
{
    kamuro::host::stateWriteService(data(), "journal", "[\"old\"]");
    fs::create_directories(m_data / "journal.tmp"); // the temporary file cannot be opened
    EXPECT_EQ(failureText([&] { kamuro::host::stateWriteService(data(), "journal", "[\"new\"]"); }),
              "not a file: " + kamuro::host::test::utf8Of(m_data / "journal.tmp"));
    EXPECT_EQ(readBytes(m_data / "journal.json"), "[\"old\"]");
    EXPECT_EQ(kamuro::host::stateReadService(data(), "journal"), "[\"old\"]");
}

TEST_F(StoreFolder, AFifoOrALinkAtAStateFileIsNeverWaitedOnOrFollowed)
{
    kamuro::host::stateWriteService(data(), "written", "{}");
    const std::string outside = m_root / "outside.json";
    writeBytes(outside, "[\"outside\"]");
    struct Case {
        const char* why;
        std::function<void(const fs::path&)> plant;
    };
    const Case kCases[] = {
        {"a FIFO: open(2) would wait for a writer forever",
         [](const fs::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
        {"a link out of the data folder", [&](const fs::path& path) { fs::create_symlink(outside, path); }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        fs::remove(m_data / "journal.json");
        c.plant(m_data / "journal.json");
        EXPECT_EQ(kamuro::host::stateReadService(data(), "journal"), std::nullopt);
        c.plant(m_data / "journal.tmp");
        EXPECT_EQ(failureText([&] { kamuro::host::stateWriteService(data(), "journal", "[1]"); }),
                  "not a file: " + utf8Of(m_data / "journal.tmp"));
        fs::remove(m_data / "journal.tmp");
        kamuro::host::stateWriteService(data(), "journal", "[1]");
        EXPECT_EQ(kamuro::host::stateReadService(data(), "journal"), "[1]");
        EXPECT_EQ(readBytes(outside), "[\"outside\"]");
    }
}

TEST_F(StoreFolder, StateFailedRenameLeavesTemporaryAndNextWriteRecovers)
{
    fs::create_directories(m_data / "pending.json" / "inside"); // rename over a non-empty folder fails
    EXPECT_EQ(failureText([&] { kamuro::host::stateWriteService(data(), "pending", "[1]"); }),
              "Is a directory (os error 21)");
    EXPECT_EQ(readBytes(m_data / "pending.tmp"), "[1]"); // left behind, not deleted
    EXPECT_TRUE(fs::is_directory(m_data / "pending.json" / "inside"));

    fs::remove_all(m_data / "pending.json");
    kamuro::host::stateWriteService(data(), "pending", "[2]");
    EXPECT_EQ(readBytes(m_data / "pending.json"), "[2]");
    EXPECT_FALSE(fs::exists(m_data / "pending.tmp"));
}

TEST_F(StoreFolder, StateLeftoverTemporaryIsReplaced)
{
    fs::create_directories(m_data);
    writeBytes(m_data / "scans.tmp", "half writ");
    fs::permissions(m_data / "scans.tmp", fs::perms(0644));
    kamuro::host::stateWriteService(data(), "scans", "[]");
    EXPECT_EQ(readBytes(m_data / "scans.json"), "[]");
    EXPECT_EQ(permsOf(m_data / "scans.json"), fs::perms(0600));
    EXPECT_FALSE(fs::exists(m_data / "scans.tmp"));
}

TEST_F(StoreFolder, FolderAndFileModes)
{
    const fs::path deep = m_root / "a" / "b" / "ru.kamuro.cex";
    kamuro::host::stateWriteService(deep.string(), "journal", "[]");
    kamuro::host::secretSetService(deep.string(), kSecret, kHere);
    EXPECT_EQ(permsOf(m_root / "a"), fs::perms(0700));
    EXPECT_EQ(permsOf(m_root / "a" / "b"), fs::perms(0700));
    EXPECT_EQ(permsOf(deep), fs::perms(0700));
    EXPECT_EQ(permsOf(deep / "journal.json"), fs::perms(0600));
    EXPECT_EQ(permsOf(deep / "device.key"), fs::perms(0600));
}

TEST_F(StoreFolder, FolderWithTrailingSeparatorIsMade)
{
    const std::string dir = (m_root / "x" / "y").string() + "/";
    kamuro::host::stateWriteService(dir, "journal", "[]");
    EXPECT_EQ(readBytes(m_root / "x" / "y" / "journal.json"), "[]");
}

TEST_F(StoreFolder, FolderUnderRegularFileFailsEveryCommand)
{
    writeBytes(m_root / "plain", "x");
    const std::string dir = (m_root / "plain" / "data").string();
    const std::string kNotDir = "Not a directory (os error 20)";
    EXPECT_EQ(failureText([&] { kamuro::host::stateReadService(dir, "journal"); }), kNotDir);
    EXPECT_EQ(failureText([&] { kamuro::host::stateWriteService(dir, "journal", "[]"); }), kNotDir);
    EXPECT_EQ(failureText([&] { kamuro::host::secretGetService(dir, kHere); }), kNotDir);
    EXPECT_EQ(failureText([&] { kamuro::host::secretSetService(dir, kSecret, kHere); }), kNotDir);
    EXPECT_EQ(failureText([&] { kamuro::host::secretSetService(dir, std::nullopt, kHere); }), kNotDir);
    const std::string itself = (m_root / "plain").string();
    EXPECT_EQ(failureText([&] { kamuro::host::stateWriteService(itself, "journal", "[]"); }), kNotDir);
    EXPECT_EQ(readBytes(m_root / "plain"), "x");
}

// --- secret ----------------------------------------------------------------

TEST_F(StoreFolder, SecretRoundTrip)
{
    kamuro::host::secretSetService(data(), kSecret, kHere);
    EXPECT_EQ(kamuro::host::secretGetService(data(), kHere), kSecret);

    const std::string blob = readBytes(m_data / "device.key");
    EXPECT_EQ(blob.size(), kSecret.size() + 24 + 16); // nonce + tag + text
    EXPECT_EQ(blob.find(kSecret), std::string::npos);
    EXPECT_EQ(blob.find("dev-7Qx"), std::string::npos);
    EXPECT_FALSE(fs::exists(m_data / "device.tmp"));
}

TEST_F(StoreFolder, SecretEmptyTextRoundTrips)
{
    kamuro::host::secretSetService(data(), std::string(), kHere);
    const auto got = kamuro::host::secretGetService(data(), kHere);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, "");
}

TEST_F(StoreFolder, SecretSealedTwiceDiffers)
{
    kamuro::host::secretSetService(data(), kSecret, kHere);
    const std::string first = readBytes(m_data / "device.key");
    kamuro::host::secretSetService(data(), kSecret, kHere);
    const std::string second = readBytes(m_data / "device.key");
    EXPECT_NE(first, second); // a fresh random nonce each time
    EXPECT_EQ(kamuro::host::secretGetService(data(), kHere), kSecret);
}

TEST_F(StoreFolder, SecretReplacedByNewValue)
{
    kamuro::host::secretSetService(data(), "first", kHere);
    kamuro::host::secretSetService(data(), "second", kHere);
    EXPECT_EQ(kamuro::host::secretGetService(data(), kHere), "second");
}

TEST_F(StoreFolder, SecretNullDeletes)
{
    kamuro::host::secretSetService(data(), kSecret, kHere);
    ASSERT_TRUE(fs::exists(m_data / "device.key"));
    kamuro::host::secretSetService(data(), std::nullopt, kHere);
    EXPECT_FALSE(fs::exists(m_data / "device.key"));
    EXPECT_EQ(kamuro::host::secretGetService(data(), kHere), std::nullopt);
}

TEST_F(StoreFolder, SecretNullWithoutFileSucceeds)
{
    EXPECT_NO_THROW(kamuro::host::secretSetService(data(), std::nullopt, kHere));
    EXPECT_TRUE(fs::is_directory(m_data));
    EXPECT_EQ(kamuro::host::secretGetService(data(), kHere), std::nullopt);
}

TEST_F(StoreFolder, SecretNullDeleteFailureIgnored)
{
    fs::create_directories(m_data / "device.key" / "inside"); // unlink of a folder fails
    EXPECT_NO_THROW(kamuro::host::secretSetService(data(), std::nullopt, kHere));
}

TEST_F(StoreFolder, SecretUnreadableFileReadsNull)
{
    fs::create_directories(m_data / "device.key");
    EXPECT_EQ(kamuro::host::secretGetService(data(), kHere), std::nullopt);
}

TEST_F(StoreFolder, SecretTamperedOrForeignFails)
{
    const std::string kUnseal = "cannot unseal device.key: Bad message (os error 74)";
    kamuro::host::secretSetService(data(), kSecret, kHere);
    const std::string blob = readBytes(m_data / "device.key");

    struct Case {
        const char* what;
        std::string bytes;
        SecretBinding binding;
    };
    std::string nonceFlipped = blob;
    nonceFlipped[3] = static_cast<char>(nonceFlipped[3] ^ 0x01);
    std::string tagFlipped = blob;
    tagFlipped[30] = static_cast<char>(tagFlipped[30] ^ 0x80);
    std::string textFlipped = blob;
    textFlipped.back() = static_cast<char>(textFlipped.back() ^ 0x01);
    const Case kCases[] = {
        {"another machine", blob, {"fedcba9876543210fedcba9876543210", kHere.uid}},
        {"another user", blob, {kHere.machineId, kHere.uid + 1}},
        {"nonce changed", nonceFlipped, kHere},
        {"tag changed", tagFlipped, kHere},
        {"text changed", textFlipped, kHere},
        {"cut short", blob.substr(0, blob.size() - 1), kHere},
        {"only a nonce", blob.substr(0, 24), kHere},
        {"empty file", "", kHere},
        {"the plain secret", kSecret, kHere},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        writeBytes(m_data / "device.key", c.bytes);
        const std::string text = failureText([&] { kamuro::host::secretGetService(data(), c.binding); });
        EXPECT_EQ(text, kUnseal);
        EXPECT_EQ(text.find("dev-7Qx"), std::string::npos);
    }
    writeBytes(m_data / "device.key", blob);
    EXPECT_EQ(kamuro::host::secretGetService(data(), kHere), kSecret);
}

TEST_F(StoreFolder, SecretNotUtf8FailsWithUtf8Text)
{
    kamuro::host::secretSetService(data(), "abc\xE2\x82", kHere);
    EXPECT_EQ(failureText([&] { kamuro::host::secretGetService(data(), kHere); }),
              "incomplete utf-8 byte sequence from index 3");
    kamuro::host::secretSetService(data(), "ab\xFFx", kHere);
    EXPECT_EQ(failureText([&] { kamuro::host::secretGetService(data(), kHere); }),
              "invalid utf-8 sequence of 1 bytes from index 2");
}

TEST_F(StoreFolder, SecretLeftoverTemporaryIsReplaced)
{
    fs::create_directories(m_data);
    writeBytes(m_data / "device.tmp", "stale");
    fs::permissions(m_data / "device.tmp", fs::perms(0666));
    kamuro::host::secretSetService(data(), kSecret, kHere);
    EXPECT_FALSE(fs::exists(m_data / "device.tmp"));
    EXPECT_EQ(permsOf(m_data / "device.key"), fs::perms(0600));
    EXPECT_EQ(kamuro::host::secretGetService(data(), kHere), kSecret);
}

TEST_F(StoreFolder, SecretBoundToThisMachineAndUser)
{
    if (!fs::exists("/etc/machine-id") && !fs::exists("/var/lib/dbus/machine-id"))
        GTEST_SKIP() << "this machine has no machine id";
    const SecretBinding here = kamuro::host::currentSecretBinding();
    EXPECT_FALSE(here.machineId.empty());
    EXPECT_EQ(here.machineId.find_first_of(" \t\r\n"), std::string::npos);

    kamuro::host::secretSetService(data(), kSecret);
    EXPECT_EQ(kamuro::host::secretGetService(data()), kSecret);
    EXPECT_EQ(kamuro::host::secretGetService(data(), here), kSecret);

    const SecretBinding otherUser{here.machineId, here.uid + 1};
    EXPECT_EQ(failureText([&] { kamuro::host::secretGetService(data(), otherUser); }),
              "cannot unseal device.key: Bad message (os error 74)");
}
