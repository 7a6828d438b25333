#pragma once
// A private X server (Xvfb) for tests of the real window, optionally with a
// notification area (trayer), and what a test asks the server: which
// top-level windows of a title are on screen, and a polite close request as
// a window manager sends it.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/child_process.h"

namespace kamuro::test {

class XSession {
public:
    // Starts Xvfb on a display of this process's own; with `tray`, trayer
    // docks tray icons.
    // ok() is false when either program is missing.
    explicit XSession(bool tray);
    ~XSession();

    bool ok() const { return m_ok; }
    // Starts trayer now, as a panel that comes up after the program does;
    // returns once it holds the tray selection (false when it never does).
    bool startTray();
    std::string display() const { return m_display; } // ":N"

    // Top-level windows whose _NET_WM_NAME is `title`, and whether mapped.
    struct Window {
        unsigned long id = 0;
        bool viewable = false;
    };
    std::vector<Window> windows(const std::string& title) const;
    std::optional<Window> viewableWindow(const std::string& title) const;
    // Sends WM_DELETE_WINDOW, as a window manager does for the close button.
    void requestClose(unsigned long window) const;

    // Viewable windows anywhere in the tree (tray icons live inside the
    // tray, menus at the top) whose WM_CLASS class is `name`, with their
    // place on the screen.
    struct Placed {
        unsigned long id = 0;
        int x = 0, y = 0, width = 0, height = 0;
    };
    std::vector<Placed> viewableByClass(const std::string& name) const;
    // A click of mouse button `button` (1 left, 3 right) at a screen point,
    // through xdotool; false when xdotool is missing or fails.
    bool click(int x, int y, int button) const;

private:
    bool startServer();

    bool m_ok = false;
    std::string m_display;
    std::unique_ptr<ChildProcess> m_server;
    std::unique_ptr<ChildProcess> m_tray;
};

} // namespace kamuro::test
