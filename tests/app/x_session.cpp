#include "tests/app/x_session.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace kamuro::test {

namespace {

constexpr const char* kXvfb = "/usr/bin/Xvfb";
constexpr const char* kTrayer = "/usr/bin/trayer";
constexpr const char* kXdotool = "/usr/bin/xdotool";

// One connection per question keeps the helper free of shared state.
struct Connection {
    explicit Connection(const std::string& name) : display(XOpenDisplay(name.c_str())) {}
    ~Connection()
    {
        if (display) XCloseDisplay(display);
    }
    ::Display* display;
};

std::string windowName(::Display* display, ::Window window)
{
    const Atom name = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long rest = 0;
    unsigned char* data = nullptr;
    std::string text;
    if (XGetWindowProperty(display, window, name, 0, 1024, False, utf8, &type, &format, &count, &rest, &data) ==
            Success &&
        data) {
        text.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
    }
    return text;
}

} // namespace

XSession::XSession(bool tray)
{
    if (!std::filesystem::exists(kXvfb) || (tray && !std::filesystem::exists(kTrayer))) return;
    if (!startServer()) return;
    if (tray) startTray();
    m_ok = true;
}

bool XSession::startTray()
{
    if (!std::filesystem::exists(kTrayer)) return false;
    m_tray = std::make_unique<ChildProcess>(kTrayer,
                                            std::vector<std::string>{"--edge", "top", "--align", "right", "--widthtype",
                                                                     "pixel", "--width", "200", "--height", "32"},
                                            std::map<std::string, std::string>{{"DISPLAY", m_display}});
    // The tray is usable once it owns the system tray selection.
    for (int i = 0; i < 100; ++i) {
        Connection connection(m_display);
        const Atom selection = XInternAtom(connection.display, "_NET_SYSTEM_TRAY_S0", False);
        if (XGetSelectionOwner(connection.display, selection) != None) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

bool XSession::startServer()
{
    // A display number of this process's own: test processes started side
    // by side never race for one. A number some other server holds makes
    // Xvfb end at once, and the next one is tried.
    const int base = 1000 + static_cast<int>(::getpid() % 5000) * 8;
    for (int attempt = 0; attempt < 8; ++attempt) {
        const std::string display = ":" + std::to_string(base + attempt);
        m_server = std::make_unique<ChildProcess>(kXvfb, std::vector<std::string>{display, "-displayfd", "1",
                                                                                  "-noreset", "-screen", "0",
                                                                                  "1280x1024x24", "-nolisten", "tcp"});
        // -displayfd 1: the number is printed once the server takes clients.
        // -noreset: without it the server resets when its last client
        // leaves (our own check below), refusing clients meanwhile.
        if (!m_server->waitForLine("", std::chrono::seconds(20))) continue;
        m_display = display;
        if (Connection(m_display).display) return true;
    }
    return false;
}

XSession::~XSession()
{
    // Ended politely, so the server removes its lock and socket files.
    for (auto* program : {m_tray.get(), m_server.get()}) {
        if (!program) continue;
        program->signal(SIGTERM);
        program->wait(std::chrono::seconds(10));
    }
    m_tray.reset();
    m_server.reset();
}

std::vector<XSession::Window> XSession::windows(const std::string& title) const
{
    std::vector<Window> found;
    Connection connection(m_display);
    if (!connection.display) return found;
    ::Window root = 0;
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    XQueryTree(connection.display, DefaultRootWindow(connection.display), &root, &parent, &children, &count);
    for (unsigned int i = 0; i < count; ++i) {
        if (windowName(connection.display, children[i]) != title) continue;
        XWindowAttributes attributes;
        XGetWindowAttributes(connection.display, children[i], &attributes);
        found.push_back({children[i], attributes.map_state == IsViewable});
    }
    if (children) XFree(children);
    return found;
}

std::optional<XSession::Window> XSession::viewableWindow(const std::string& title) const
{
    for (const Window& window : windows(title))
        if (window.viewable) return window;
    return std::nullopt;
}

void XSession::requestClose(unsigned long window) const
{
    Connection connection(m_display);
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(connection.display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(connection.display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(connection.display, window, False, NoEventMask, &event);
    XFlush(connection.display);
}

std::vector<XSession::Placed> XSession::viewableByClass(const std::string& name) const
{
    std::vector<Placed> found;
    Connection connection(m_display);
    if (!connection.display) return found;
    ::Display* display = connection.display;
    const ::Window rootWindow = DefaultRootWindow(display);
    std::function<void(::Window)> visit = [&](::Window window) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) return;
        XClassHint hint = {};
        if (XGetClassHint(display, window, &hint)) {
            if (hint.res_class && name == hint.res_class) {
                int x = 0;
                int y = 0;
                ::Window child = 0;
                XTranslateCoordinates(display, window, rootWindow, 0, 0, &x, &y, &child);
                found.push_back({window, x, y, attributes.width, attributes.height});
            }
            if (hint.res_name) XFree(hint.res_name);
            if (hint.res_class) XFree(hint.res_class);
        }
        ::Window root = 0;
        ::Window parent = 0;
        ::Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, window, &root, &parent, &children, &count)) return;
        for (unsigned int i = 0; i < count; ++i) visit(children[i]);
        if (children) XFree(children);
    };
    visit(rootWindow);
    return found;
}

bool XSession::click(int x, int y, int button) const
{
    if (!std::filesystem::exists(kXdotool)) return false;
    const std::string command = "DISPLAY=" + m_display + " " + kXdotool + " mousemove " + std::to_string(x) + " " +
                                std::to_string(y) + " click " + std::to_string(button);
    return std::system(command.c_str()) == 0;
}

} // namespace kamuro::test
