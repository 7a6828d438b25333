// The real program under a private X server: hidden start, a second start,
// closing and opening, the tray's quit, autostart at the first start.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/app/x_session.h"
#include "tests/e2e/child_process.h"

namespace kamuro::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const std::string kTitle = "KAMURO Цех";

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Polls `condition` every 50 ms for up to `limit`.
template <typename Condition>
bool eventually(Condition condition, std::chrono::milliseconds limit = 30s)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

class WindowProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root = fs::temp_directory_path() / ("kamuro-window-" + std::to_string(::getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_root);
        fs::create_directories(m_root / "data");
        fs::create_directories(m_root / "config");
    }
    void TearDown() override { fs::remove_all(m_root); }

    std::unique_ptr<ChildProcess> start(const XSession& x, std::vector<std::string> arguments)
    {
        return std::make_unique<ChildProcess>(
            KAMURO_CEX, arguments,
            std::map<std::string, std::string>{
                {"DISPLAY", x.display()},
                {"QT_QPA_PLATFORM", "xcb"},
                {"KAMURO_DATA_DIR", (m_root / "data").string()},
                {"XDG_CONFIG_HOME", (m_root / "config").string()},
                // No session bus: the tray icon docks the X way, the colour
                // scheme is read without waiting.
                {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (m_root / "no-bus").string()},
            });
    }

    // The running copy listens once it has claimed its data folder.
    bool claimed() const { return fs::exists(m_root / "data" / "instance.sock"); }
    fs::path autostartFile() const { return m_root / "config" / "autostart" / "ru.kamuro.cex.desktop"; }

    fs::path m_root;
};

TEST_F(WindowProcess, HiddenStartShowsNothingUntilASecondStart)
{
    XSession x(true);
    if (!x.ok()) GTEST_SKIP() << "Xvfb or trayer missing (scripts/install-deps installs them)";
    auto first = start(x, {"--hidden"});
    ASSERT_TRUE(eventually([&] { return claimed(); }));
    std::this_thread::sleep_for(1s);
    EXPECT_FALSE(x.viewableWindow(kTitle));

    // A second start, with or without --hidden, ends at once and the first
    // copy shows its window.
    for (const auto& arguments : {std::vector<std::string>{"--hidden"}, std::vector<std::string>{}}) {
        auto second = start(x, arguments);
        EXPECT_EQ(second->wait(15s), 0);
        EXPECT_TRUE(eventually([&] { return x.viewableWindow(kTitle).has_value(); }));
        EXPECT_EQ(x.windows(kTitle).size(), 1u);
        EXPECT_FALSE(first->wait(0ms)) << "the first copy must keep running";
    }
}

TEST_F(WindowProcess, ClosingHidesAndOpeningShowsTheSameWindow)
{
    XSession x(true);
    if (!x.ok()) GTEST_SKIP() << "Xvfb or trayer missing (scripts/install-deps installs them)";
    auto program = start(x, {});
    ASSERT_TRUE(eventually([&] { return x.viewableWindow(kTitle).has_value(); }));
    const unsigned long shown = x.viewableWindow(kTitle)->id;

    x.requestClose(shown);
    EXPECT_TRUE(eventually([&] { return !x.viewableWindow(kTitle); }));
    EXPECT_FALSE(program->wait(500ms)) << "closing must not end the program";

    auto second = start(x, {});
    EXPECT_EQ(second->wait(15s), 0);
    ASSERT_TRUE(eventually([&] { return x.viewableWindow(kTitle).has_value(); }));
    EXPECT_EQ(x.viewableWindow(kTitle)->id, shown) << "the same window, not a new one";
}

TEST_F(WindowProcess, WithoutATrayTheWindowIsShownEvenWhenHidden)
{
    XSession x(false);
    if (!x.ok()) GTEST_SKIP() << "Xvfb missing (scripts/install-deps installs it)";
    auto program = start(x, {"--hidden"});
    EXPECT_TRUE(eventually([&] { return x.viewableWindow(kTitle).has_value(); }));
}

// Defined below with the tray tests.
std::optional<XSession::Placed> trayIcon(const XSession& x);

// Without a tray, closing must not leave an agent nobody can see or quit:
// the window stays (minimised where a window manager does that). A tray
// that comes up later gets the icon, and closing hides the window again.
TEST_F(WindowProcess, WithoutATrayClosingKeepsTheWindowUntilATrayAppears)
{
    XSession x(false);
    if (!x.ok()) GTEST_SKIP() << "Xvfb missing (scripts/install-deps installs it)";
    auto program = start(x, {"--hidden"});
    ASSERT_TRUE(eventually([&] { return x.viewableWindow(kTitle).has_value(); }));
    const unsigned long shown = x.viewableWindow(kTitle)->id;
    x.requestClose(shown);
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(x.windows(kTitle).size(), 1u);
    EXPECT_TRUE(x.viewableWindow(kTitle)) << "without a tray the window was hidden";
    EXPECT_FALSE(program->wait(0ms));

    ASSERT_TRUE(x.startTray()) << "trayer missing (scripts/install-deps installs it)";
    EXPECT_TRUE(eventually([&] { return trayIcon(x).has_value(); })) << "the late tray got no icon";
    x.requestClose(shown);
    EXPECT_TRUE(eventually([&] { return !x.viewableWindow(kTitle); }));
    EXPECT_FALSE(program->wait(0ms));
}

TEST_F(WindowProcess, SessionEndExitsZero)
{
    XSession x(true);
    if (!x.ok()) GTEST_SKIP() << "Xvfb or trayer missing (scripts/install-deps installs them)";
    auto program = start(x, {"--hidden"});
    ASSERT_TRUE(eventually([&] { return claimed(); }));
    program->signal(SIGTERM);
    EXPECT_EQ(program->wait(15s), 0);
    // The claim went with it: the next start runs.
    auto next = start(x, {"--hidden"});
    EXPECT_TRUE(eventually([&] { return claimed(); }));
    EXPECT_FALSE(next->wait(1s));
}

// The tray icon is the window that Qt names after the program, small and
// inside the tray; its menu is a second such window once it opens.
std::optional<XSession::Placed> trayIcon(const XSession& x)
{
    for (const auto& window : x.viewableByClass("kamuro-cex"))
        if (window.width <= 64 && window.height <= 64 && window.width > 4) return window;
    return std::nullopt;
}

TEST_F(WindowProcess, TrayClickShowsTheWindowAndItsMenuQuits)
{
    XSession x(true);
    if (!x.ok()) GTEST_SKIP() << "Xvfb or trayer missing (scripts/install-deps installs them)";
    auto program = start(x, {"--hidden"});
    ASSERT_TRUE(eventually([&] { return trayIcon(x).has_value(); })) << "no tray icon docked";
    const XSession::Placed icon = *trayIcon(x);
    const int centreX = icon.x + icon.width / 2;
    const int centreY = icon.y + icon.height / 2;

    // Left click: the window comes up.
    ASSERT_TRUE(x.click(centreX, centreY, 1)) << "xdotool missing (scripts/install-deps installs it)";
    EXPECT_TRUE(eventually([&] { return x.viewableWindow(kTitle).has_value(); }));

    // Right click: the menu with its two items; the second one quits.
    ASSERT_TRUE(x.click(centreX, centreY, 3));
    std::optional<XSession::Placed> menu;
    ASSERT_TRUE(eventually([&] {
        for (const auto& window : x.viewableByClass("kamuro-cex"))
            if (window.height > 40 && window.width > 100 && window.width < 800) menu = window;
        return menu.has_value();
    }));
    ASSERT_TRUE(x.click(menu->x + menu->width / 2, menu->y + menu->height * 3 / 4, 1));
    EXPECT_EQ(program->wait(15s), 0);
}

TEST_F(WindowProcess, AutostartIsSwitchedOnAtTheFirstStartOnly)
{
    XSession x(true);
    if (!x.ok()) GTEST_SKIP() << "Xvfb or trayer missing (scripts/install-deps installs them)";
    {
        auto program = start(x, {"--hidden"});
        ASSERT_TRUE(eventually([&] { return fs::exists(autostartFile()); }));
        EXPECT_NE(readFile(autostartFile()).find(" --hidden\n"), std::string::npos);
        program->signal(SIGTERM);
        ASSERT_EQ(program->wait(15s), 0);
    }
    // The user switched it off; a later start leaves that choice alone.
    fs::remove(autostartFile());
    auto program = start(x, {"--hidden"});
    ASSERT_TRUE(eventually([&] { return claimed(); }));
    std::this_thread::sleep_for(1s);
    EXPECT_FALSE(fs::exists(autostartFile()));
}

} // namespace
} // namespace kamuro::test
