#include <gtest/gtest.h>

#include "tools/portal_sim/command_line.h"

namespace kamuro::portal_sim {
namespace {

TEST(PortalCommandLine, Options)
{
    struct Case {
        std::vector<std::string> args;
        int port;
        const char* base;
        const char* code;
        const char* portFile;
        bool demo;
        bool updates = false;
    };
    const Case kCases[] = {
        {{}, 0, "/kamuro/app/", "", "", false},
        {{"--port", "8080", "--code", "123456"}, 8080, "/kamuro/app/", "123456", "", false},
        {{"--base", "portal"}, 0, "/portal/", "", "", false},
        {{"--base", "/a/b/"}, 0, "/a/b/", "", "", false},
        {{"--port-file", "/tmp/p", "--demo", "demo"}, 0, "/kamuro/app/", "", "/tmp/p", true},
        {{"--updates", "releases"}, 0, "/kamuro/app/", "", "", false, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const SimOptions options = parseCommandLine(c.args);
        EXPECT_EQ(options.port, c.port);
        EXPECT_EQ(options.base, c.base);
        EXPECT_EQ(options.code.value_or(""), c.code);
        EXPECT_EQ(options.portFile.value_or("").string(), c.portFile);
        EXPECT_EQ(options.demoDir.has_value(), c.demo);
        EXPECT_EQ(options.updatesDir.has_value(), c.updates);
        if (options.updatesDir) {
            EXPECT_TRUE(options.updatesDir->is_absolute());
        }
        if (options.demoDir) {
            EXPECT_TRUE(options.demoDir->is_absolute());
        }
    }
}

// The demo's network printers join its folders in the configuration, ZPL
// on 127.0.0.1 at the ports given.
TEST(PortalCommandLine, DemoPrintersJoinTheDemoWorkshop)
{
    const SimOptions options = parseCommandLine(
        {"--demo", "demo", "--demo-printer", "Zebra @ склад@9101", "--demo-printer", "Пустой@9102"});
    ASSERT_EQ(options.demoPrinters.size(), 2u);
    EXPECT_EQ(options.demoPrinters[0].name, "Zebra @ склад");
    EXPECT_EQ(options.demoPrinters[1].port, 9102);
    const Json printers = demoConfig("/d", options.demoPrinters).at("printers");
    ASSERT_EQ(printers.size(), 4u);
    EXPECT_EQ(printers[2].at("id"), "net-1");
    EXPECT_EQ(printers[2].at("name"), "Zebra @ склад");
    EXPECT_EQ(printers[3].at("conn"), (Json{{"kind", "tcp"}, {"target", "127.0.0.1:9102"}}));
    EXPECT_EQ(printers[3].at("profile").at("lang"), "zpl");
}

TEST(PortalCommandLine, Refusals)
{
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const Case kCases[] = {
        {{"--port", "65536"}, "--port needs a number 0...65535"},
        {{"--port", "-1"}, "--port needs a number 0...65535"},
        {{"--code", "12345"}, "--code needs six digits"},
        {{"--code", "12345a"}, "--code needs six digits"},
        {{"--port"}, "unknown option or missing value: --port"},
        {{"--colour", "red"}, "unknown option: --colour"},
        {{"--demo-printer", "9101"}, "--demo-printer needs NAME@PORT"},
        {{"--demo-printer", "Zebra@x"}, "--port needs a number 0...65535"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.message);
        try {
            parseCommandLine(c.args);
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& refusal) {
            EXPECT_STREQ(refusal.what(), c.message);
        }
    }
}

} // namespace
} // namespace kamuro::portal_sim
