#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <QTemporaryDir>

#include "app/autostart_switch.h"

namespace kamuro::shell {
namespace {

namespace fs = std::filesystem;

// The window's state file as a user or a crash may leave it: only the text
// "1" under the mark counts; every damaged form takes the default (no mark)
// instead of ending the program.
TEST(AutostartSwitch, OnlyTheTextOneIsTheMarkAndDamageReadsAsNone)
{
    struct Case {
        const char* why;
        const char* file; // nullptr: no window.json at all
        bool set;
    };
    const Case kCases[] = {
        {"the mark as written", R"({"cex-autostart-set":"1"})", true},
        {"no file", nullptr, false},
        {"a number in place of the text", R"({"cex-autostart-set":1})", false},
        {"true in place of the text", R"({"cex-autostart-set":true})", false},
        {"null", R"({"cex-autostart-set":null})", false},
        {"an object", R"({"cex-autostart-set":{"a":"1"}})", false},
        {"another text", R"({"cex-autostart-set":"0"})", false},
        {"not JSON", "{\"cex-autostart-set\":", false},
        {"an array", R"(["cex-autostart-set","1"])", false},
        {"a bare text", R"("1")", false},
        {"empty", "", false},
    };
    const QTemporaryDir temporary;
    ASSERT_TRUE(temporary.isValid());
    const fs::path dir = fs::path(temporary.path().toStdString()) / "data";
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        fs::remove_all(dir);
        fs::create_directories(dir);
        if (c.file) std::ofstream(dir / "window.json", std::ios::binary) << c.file;
        bool set = !c.set;
        EXPECT_NO_THROW(set = autostartWasSet(dir.string()));
        EXPECT_EQ(set, c.set);
    }
}

} // namespace
} // namespace kamuro::shell
