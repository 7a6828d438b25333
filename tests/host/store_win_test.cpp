// State and secret store on Windows (files and user-scope data protection);
// runs under Wine in the cross-build.

#include "host/store.h"

#include "host/host_error.h"
#include "host/os_error_win.h"
#include "tests/host/host_test_support.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <dpapi.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <regex>
#include <string>

namespace kamuro::host {
namespace {

using namespace kamuro::host::test;

namespace fs = std::filesystem;

const std::string kSecret = "dev-7Qx!секрет-\xF0\x9F\x94\x91";

class StoreWin : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root = fs::temp_directory_path() / ("kamuro-store-" + std::to_string(::GetCurrentProcessId()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_root);
        fs::create_directories(m_root);
        // The data folder itself is made by the services, with its parents.
        m_data = m_root / "Local" / "ru.kamuro.cex";
    }
    void TearDown() override { fs::remove_all(m_root); }

    std::string data() const { return utf8Of(m_data); }
    fs::path file(const std::string& name) const { return m_data / name; }

    fs::path m_root;
    fs::path m_data;
};

TEST_F(StoreWin, StateRoundTripTable)
{
    struct Case {
        std::string name, text;
    };
    const Case cases[] = {
        {"journal", "[]"},
        {"pairing", R"({"portal":"https://example.test","device":"Цех №1"})"},
        {"supportWa", "79001234567"},
        {"empty", ""},
        {"not-json_", "just text\r\nwith two lines"},
        {std::string(40, 'a'), std::string(100'000, 'z')},
    };
    for (const Case& c : cases) {
        stateWriteService(data(), c.name, c.text);
        EXPECT_EQ(stateReadService(data(), c.name), std::optional<std::string>(c.text)) << c.name;
        // Exactly the bytes given, under the name as given, no temporary left.
        EXPECT_EQ(readBytes(file(c.name + ".json")), c.text) << c.name;
        EXPECT_FALSE(fs::exists(file(c.name + ".tmp"))) << c.name;
    }
}

TEST_F(StoreWin, StateNeverWrittenOrNotUtf8ReadsNull)
{
    EXPECT_EQ(stateReadService(data(), "journal"), std::nullopt);
    EXPECT_TRUE(fs::is_directory(m_data)); // made by the read
    writeBytes(file("journal.json"), "[\"\xC3\x28\"]");
    EXPECT_EQ(stateReadService(data(), "journal"), std::nullopt);
    // A folder in place of the file cannot be read either.
    fs::create_directory(file("config.json"));
    EXPECT_EQ(stateReadService(data(), "config"), std::nullopt);
}

TEST_F(StoreWin, StateReplacesOldContentAndLeftoverTemporary)
{
    stateWriteService(data(), "journal", "[1,2,3,4,5,6,7,8,9]");
    writeBytes(file("journal.tmp"), "half written");
    stateWriteService(data(), "journal", "[]");
    EXPECT_EQ(readBytes(file("journal.json")), "[]");
    EXPECT_FALSE(fs::exists(file("journal.tmp")));
    EXPECT_EQ(stateReadService(data(), "journal"), std::optional<std::string>("[]"));
}

TEST_F(StoreWin, StateBadNamesTouchNothing)
{
    const std::string names[] = {"", "a.b", "a b", std::string(41, 'a'), "журнал", "..\\x"};
    for (const std::string& name : names) {
        EXPECT_EQ(errorOf([&] { stateWriteService(data(), name, "x"); }), "bad state name") << name;
        EXPECT_EQ(errorOf([&] { (void)stateReadService(data(), name); }), "bad state name") << name;
    }
    EXPECT_FALSE(fs::exists(m_data));
}

TEST_F(StoreWin, StateFailedRenameKeepsTargetAndTemporary)
{
    // A folder where the file should be: the rename over it fails.
    fs::create_directories(file("journal.json"));
    const std::string error = errorOf([&] { stateWriteService(data(), "journal", "[]"); });
    EXPECT_TRUE(std::regex_match(error, std::regex(R"(.+ \(os error [0-9]+\))"))) << error;
    EXPECT_TRUE(fs::is_directory(file("journal.json")));
    EXPECT_EQ(readBytes(file("journal.tmp")), "[]");
    // Once the way is clear, the next write replaces the temporary file.
    fs::remove(file("journal.json"));
    stateWriteService(data(), "journal", "[1]");
    EXPECT_EQ(readBytes(file("journal.json")), "[1]");
    EXPECT_FALSE(fs::exists(file("journal.tmp")));
}

TEST_F(StoreWin, FolderUnderRegularFileFailsWithSystemText)
{
    writeBytes(m_root / "Local", "a file, not a folder");
    const std::string errors[] = {
        errorOf([&] { (void)stateReadService(data(), "journal"); }),
        errorOf([&] { stateWriteService(data(), "journal", "[]"); }),
        errorOf([&] { (void)secretGetService(data()); }),
        errorOf([&] { secretSetService(data(), kSecret); }),
    };
    for (const std::string& error : errors)
        EXPECT_TRUE(std::regex_match(error, std::regex(R"(.+ \(os error [0-9]+\))"))) << error;
}

TEST_F(StoreWin, FolderWithSlashesAndTrailingSeparatorIsMade)
{
    const std::string dir = utf8Of(m_root) + "/a/b\\c\\";
    stateWriteService(dir, "journal", "[]");
    EXPECT_EQ(readBytes(m_root / "a" / "b" / "c" / "journal.json"), "[]");
}

TEST_F(StoreWin, SecretRoundTrip)
{
    const std::string values[] = {kSecret, "", std::string(5000, 'k')};
    for (const std::string& value : values) {
        secretSetService(data(), value);
        EXPECT_EQ(secretGetService(data()), std::optional<std::string>(value));
        const std::string blob = readBytes(file("device.key"));
        EXPECT_GT(blob.size(), value.size());
        if (!value.empty()) {
            EXPECT_EQ(blob.find(value), std::string::npos);
        }
        EXPECT_FALSE(fs::exists(file("device.tmp")));
    }
}

TEST_F(StoreWin, SecretBlobIsUserScopeDataProtectionWithDescription)
{
    secretSetService(data(), kSecret);
    std::string blob = readBytes(file("device.key"));
    DATA_BLOB input{static_cast<DWORD>(blob.size()), reinterpret_cast<BYTE*>(blob.data())};
    DATA_BLOB output{0, nullptr};
    wchar_t* description = nullptr;
    ASSERT_TRUE(
        ::CryptUnprotectData(&input, &description, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &output));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(output.pbData), output.cbData), kSecret);
    EXPECT_EQ(toUtf8(description ? description : L""), "KAMURO Цех");
    ::LocalFree(output.pbData);
    ::LocalFree(description);
}

TEST_F(StoreWin, SecretNullDeletesAndMissingReadsNull)
{
    EXPECT_EQ(secretGetService(data()), std::nullopt);
    secretSetService(data(), std::nullopt); // no file: still fine
    secretSetService(data(), kSecret);
    ASSERT_TRUE(fs::exists(file("device.key")));
    secretSetService(data(), std::nullopt);
    EXPECT_FALSE(fs::exists(file("device.key")));
    EXPECT_EQ(secretGetService(data()), std::nullopt);
}

TEST_F(StoreWin, SecretReplacedByNewValueAndLeftoverTemporary)
{
    secretSetService(data(), "first");
    writeBytes(file("device.tmp"), "leftover");
    secretSetService(data(), "second");
    EXPECT_EQ(secretGetService(data()), std::optional<std::string>("second"));
    EXPECT_FALSE(fs::exists(file("device.tmp")));
}

TEST_F(StoreWin, SecretDamagedFailsWithDataProtectionText)
{
    secretSetService(data(), kSecret);
    std::string blob = readBytes(file("device.key"));
    const std::string damaged[] = {
        std::string(blob).replace(blob.size() - 1, 1, 1, static_cast<char>(blob.back() ^ 0x5A)),
        blob.substr(0, blob.size() / 2),
        "not a protection blob",
    };
    for (const std::string& bytes : damaged) {
        writeBytes(file("device.key"), bytes);
        const std::string error = errorOf([&] { (void)secretGetService(data()); });
        EXPECT_TRUE(std::regex_match(error, std::regex(R"(.+ \(0x[0-9A-F]{8}\)|0x[0-9A-F]{8})"))) << error;
        EXPECT_EQ(error.find("os error"), std::string::npos) << error;
        EXPECT_EQ(error.find("секрет"), std::string::npos) << error;
    }
}

TEST_F(StoreWin, SecretNotUtf8FailsWithUtf8Text)
{
    struct Case {
        std::string bytes, error;
    };
    const Case cases[] = {
        {"\xFF", "invalid utf-8 sequence of 1 bytes from index 0"},
        {"ok\xE2\x82", "incomplete utf-8 byte sequence from index 2"},
    };
    fs::create_directories(m_data);
    for (const Case& c : cases) {
        std::string plain = c.bytes;
        DATA_BLOB input{static_cast<DWORD>(plain.size()), reinterpret_cast<BYTE*>(plain.data())};
        DATA_BLOB output{0, nullptr};
        ASSERT_TRUE(::CryptProtectData(&input, L"test", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &output));
        writeBytes(file("device.key"), std::string(reinterpret_cast<const char*>(output.pbData), output.cbData));
        ::LocalFree(output.pbData);
        EXPECT_EQ(errorOf([&] { (void)secretGetService(data()); }), c.error);
    }
}

TEST(StoreWinDataDir, EnvironmentOverrideElseLocalAppData)
{
    {
        ScopedEnvironment dir(L"KAMURO_DATA_DIR", L"D:\\portable\\данные");
        EXPECT_EQ(dataDirService(), "D:\\portable\\данные");
    }
    ScopedEnvironment unset(L"KAMURO_DATA_DIR", nullptr);
    ScopedEnvironment empty(L"KAMURO_DATA_DIR", L"");
    wchar_t local[MAX_PATH * 4];
    const DWORD length = ::GetEnvironmentVariableW(L"LOCALAPPDATA", local, MAX_PATH * 4);
    if (length == 0 || length >= MAX_PATH * 4) GTEST_SKIP() << "LOCALAPPDATA is not set here";
    EXPECT_EQ(dataDirService(), toUtf8(std::wstring(local, length)) + "\\ru.kamuro.cex");
}

} // namespace
} // namespace kamuro::host
