// The update server side of portal-sim: a folder's plain files under
// download/cex/, nothing else.

#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "tools/portal_sim/portal.h"
#include "tools/portal_sim/portal_server.h"

namespace kamuro::portal_sim {
namespace {

namespace fs = std::filesystem;

void writeFile(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

class UpdateFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder = fs::temp_directory_path() / ("kamuro-updates-" + std::to_string(::getpid()));
        fs::create_directories(m_folder / "sub");
        writeFile(m_folder / "latest.json", R"({"version":"0.11.0"})");
        writeFile(m_folder / "kamuro-cex-setup.exe", std::string("MZ\0\x01", 4));
        writeFile(m_folder / ".hidden", "secret");
        writeFile(m_folder / "sub/inner.bin", "inner");
        writeFile(m_folder.parent_path() / "outside-updates.txt", "outside");
        m_server = std::make_unique<PortalServer>(m_portal, m_folder);
        m_port = m_server->start(0);
    }
    void TearDown() override
    {
        m_server.reset();
        fs::remove_all(m_folder);
        fs::remove(m_folder.parent_path() / "outside-updates.txt");
    }

    fs::path m_folder;
    Portal m_portal;
    std::unique_ptr<PortalServer> m_server;
    int m_port = 0;
};

TEST_F(UpdateFiles, ServesThePlainFilesOfTheFolderOnly)
{
    struct Case {
        std::string path;
        int status;
        std::string body;
        std::string contentType;
    };
    const std::string notFound = R"({"error":"not_found"})";
    const Case kCases[] = {
        {"/kamuro/app/download/cex/latest.json", 200, R"({"version":"0.11.0"})", "application/json"},
        {"/kamuro/app/download/cex/kamuro-cex-setup.exe", 200, std::string("MZ\0\x01", 4), "application/octet-stream"},
        {"/kamuro/app/download/cex/missing.exe", 404, notFound, "application/json"},
        {"/kamuro/app/download/cex/.hidden", 404, notFound, "application/json"},
        {"/kamuro/app/download/cex/sub", 404, notFound, "application/json"},
        {"/kamuro/app/download/cex/sub/inner.bin", 404, "", ""},
        {"/kamuro/app/download/cex/sub%2Finner.bin", 404, "", ""},
        {"/kamuro/app/download/cex/..%5Coutside-updates.txt", 404, notFound, "application/json"},
        {"/kamuro/app/download/cex/..%2Foutside-updates.txt", 404, "", ""},
        {"/other/download/cex/latest.json", 404, "", ""},
    };
    httplib::Client client("127.0.0.1", m_port);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.path);
        const httplib::Result result = client.Get(c.path);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, c.status);
        // Paths outside the update route get the portal's own 404.
        if (!c.contentType.empty()) {
            EXPECT_EQ(result->body, c.body);
            EXPECT_EQ(result->get_header_value("Content-Type"), c.contentType);
        }
    }
}

TEST_F(UpdateFiles, FilesAreReadAtEachRequest)
{
    httplib::Client client("127.0.0.1", m_port);
    writeFile(m_folder / "latest.json", R"({"version":"0.12.0"})");
    const httplib::Result result = client.Get("/kamuro/app/download/cex/latest.json");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->body, R"({"version":"0.12.0"})");
}

} // namespace
} // namespace kamuro::portal_sim
