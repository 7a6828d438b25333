// The colour preference on Linux: the environment override, and the desktop
// portal asked over a private session bus (a dbus-daemon started here, with
// this test playing org.freedesktop.portal.Desktop).

#include "host/color_scheme.h"

#include "tests/host/host_test_support.h"

#include <gtest/gtest.h>

#include <dbus/dbus.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <thread>

using namespace kamuro::host;

namespace {

using namespace kamuro::host::test;
using Clock = std::chrono::steady_clock;

// Far above the 500 ms limit, far below libdbus's own 25 s default: a query
// that waited for the default would fail here.
constexpr auto kMostAQueryMayTake = std::chrono::seconds(3);

const char* nameOf(ColorScheme scheme) { return scheme == ColorScheme::Dark ? "dark" : "light"; }

// A session bus of our own: dbus-daemon with a minimal configuration,
// stopped when the object goes.
class PrivateSessionBus {
public:
    PrivateSessionBus() : m_folder("kamuro-bus")
    {
        const std::string config = m_folder / "bus.conf";
        writeBytes(config, "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                           "<busconfig><type>session</type><listen>unix:dir=" +
                               m_folder.str() +
                               "</listen>"
                               "<auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\"/><allow "
                               "receive_sender=\"*\"/>"
                               "<allow own=\"*\"/></policy></busconfig>\n");
        int output[2];
        if (::pipe(output) != 0) return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(output[1], STDOUT_FILENO);
            ::close(output[0]);
            const std::string configArgument = "--config-file=" + config;
            ::execlp("dbus-daemon", "dbus-daemon", configArgument.c_str(), "--nofork", "--print-address", nullptr);
            ::_exit(127);
        }
        ::close(output[1]);
        char c = 0;
        while (::read(output[0], &c, 1) == 1 && c != '\n') m_address += c;
        ::close(output[0]);
    }
    ~PrivateSessionBus()
    {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
    }
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    // Empty when dbus-daemon did not start.
    const std::string& address() const { return m_address; }

private:
    TempFolder m_folder;
    pid_t m_pid = -1;
    std::string m_address;
};

// How the stand-in portal answers Settings.Read.
enum class Answer { NestedVariant, Variant, StringVariant, ErrorReply, Silence };

// org.freedesktop.portal.Desktop on the bus, answering every Settings.Read
// as told, on its own thread.
class FakePortal {
public:
    explicit FakePortal(const std::string& address)
    {
        DBusError error;
        dbus_error_init(&error);
        m_connection = dbus_connection_open_private(address.c_str(), &error);
        if (m_connection && dbus_bus_register(m_connection, &error) &&
            dbus_bus_request_name(m_connection, "org.freedesktop.portal.Desktop", DBUS_NAME_FLAG_DO_NOT_QUEUE,
                                  &error) == DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER)
            m_ready = true;
        dbus_error_free(&error);
        if (m_ready) m_thread = std::thread([this] { serve(); });
    }
    ~FakePortal()
    {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
        if (m_connection) {
            dbus_connection_close(m_connection);
            dbus_connection_unref(m_connection);
        }
    }
    FakePortal(const FakePortal&) = delete;
    FakePortal& operator=(const FakePortal&) = delete;

    bool ready() const { return m_ready; }
    void answer(Answer answer, std::uint32_t scheme)
    {
        m_scheme = scheme;
        m_answer = answer;
    }
    int reads() const { return m_reads; }

private:
    void serve()
    {
        while (!m_stop && dbus_connection_read_write(m_connection, 20)) {
            while (DBusMessage* message = dbus_connection_pop_message(m_connection)) {
                if (isAppearanceRead(message)) {
                    ++m_reads;
                    reply(message);
                }
                dbus_message_unref(message);
            }
        }
    }

    static bool isAppearanceRead(DBusMessage* message)
    {
        const char* nameSpace = nullptr;
        const char* key = nullptr;
        return dbus_message_is_method_call(message, "org.freedesktop.portal.Settings", "Read") &&
               std::string(dbus_message_get_path(message)) == "/org/freedesktop/portal/desktop" &&
               dbus_message_get_args(message, nullptr, DBUS_TYPE_STRING, &nameSpace, DBUS_TYPE_STRING, &key,
                                     DBUS_TYPE_INVALID) &&
               std::string(nameSpace) == "org.freedesktop.appearance" && std::string(key) == "color-scheme";
    }

    void reply(DBusMessage* call)
    {
        const Answer answer = m_answer;
        if (answer == Answer::Silence) return;
        DBusMessage* reply = answer == Answer::ErrorReply
                                 ? dbus_message_new_error(call, "org.freedesktop.portal.Error.NotFound",
                                                          "Requested setting not found")
                                 : dbus_message_new_method_return(call);
        if (answer != Answer::ErrorReply) appendValue(reply, answer);
        dbus_connection_send(m_connection, reply, nullptr);
        dbus_connection_flush(m_connection);
        dbus_message_unref(reply);
    }

    void appendValue(DBusMessage* reply, Answer answer) const
    {
        DBusMessageIter top, outer, inner;
        dbus_message_iter_init_append(reply, &top);
        const dbus_uint32_t scheme = m_scheme;
        const char* text = "1";
        if (answer == Answer::StringVariant) {
            dbus_message_iter_open_container(&top, DBUS_TYPE_VARIANT, "s", &outer);
            dbus_message_iter_append_basic(&outer, DBUS_TYPE_STRING, &text);
        } else if (answer == Answer::Variant) {
            dbus_message_iter_open_container(&top, DBUS_TYPE_VARIANT, "u", &outer);
            dbus_message_iter_append_basic(&outer, DBUS_TYPE_UINT32, &scheme);
        } else {
            dbus_message_iter_open_container(&top, DBUS_TYPE_VARIANT, "v", &outer);
            dbus_message_iter_open_container(&outer, DBUS_TYPE_VARIANT, "u", &inner);
            dbus_message_iter_append_basic(&inner, DBUS_TYPE_UINT32, &scheme);
            dbus_message_iter_close_container(&outer, &inner);
        }
        dbus_message_iter_close_container(&top, &outer);
    }

    DBusConnection* m_connection = nullptr;
    bool m_ready = false;
    std::atomic<bool> m_stop{false};
    std::atomic<Answer> m_answer{Answer::NestedVariant};
    std::atomic<std::uint32_t> m_scheme{0};
    std::atomic<int> m_reads{0};
    std::thread m_thread;
};

TEST(ColorScheme, OverrideNamesExactlyLightOrDark)
{
    struct Case {
        std::optional<std::string> value;
        std::optional<ColorScheme> expected;
        const char* why;
    };
    const Case kCases[] = {
        {"light", ColorScheme::Light, "light"},
        {"dark", ColorScheme::Dark, "dark"},
        {"Dark", std::nullopt, "case matters"},
        {" dark", std::nullopt, "no trimming"},
        {"", std::nullopt, "empty"},
        {std::nullopt, std::nullopt, "unset"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(colorSchemeOverride(c.value), c.expected);
    }
}

TEST(ColorScheme, WithoutABusTheOverrideElseLightAtOnce)
{
    struct Case {
        std::optional<std::string> override;
        ColorScheme expected;
        const char* why;
    };
    const Case kCases[] = {
        {"dark", ColorScheme::Dark, "the override wins"},
        {"light", ColorScheme::Light, "the override wins"},
        {"purple", ColorScheme::Light, "another value is ignored; no bus answers"},
        {std::nullopt, ColorScheme::Light, "no bus answers"},
    };
    TempFolder folder;
    ScopedEnvironment address("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (folder / "missing-socket"));
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        ScopedEnvironment chosen("KAMURO_COLOR_SCHEME", c.override);
        const auto start = Clock::now();
        EXPECT_EQ(nameOf(preferredColorScheme()), nameOf(c.expected));
        EXPECT_LT(Clock::now() - start, kMostAQueryMayTake);
    }
}

TEST(ColorScheme, NoAddressAndNoRuntimeBusIsLight)
{
    TempFolder runtime;
    ScopedEnvironment chosen("KAMURO_COLOR_SCHEME", std::nullopt);
    ScopedEnvironment address("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
    ScopedEnvironment runtimeDir("XDG_RUNTIME_DIR", runtime.str());
    EXPECT_EQ(nameOf(preferredColorScheme()), nameOf(ColorScheme::Light));
}

TEST(ColorScheme, ABusThatNeverAnswersIsLightWithinTheLimit)
{
    // A listening socket nobody accepts from: the connection is made by the
    // kernel, and then nothing ever comes back.
    TempFolder folder;
    const std::string path = folder / "silent";
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un where{};
    where.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof where.sun_path);
    path.copy(where.sun_path, path.size());
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&where), sizeof where), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    ScopedEnvironment chosen("KAMURO_COLOR_SCHEME", std::nullopt);
    ScopedEnvironment address("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + path);
    const auto start = Clock::now();
    EXPECT_EQ(nameOf(preferredColorScheme()), nameOf(ColorScheme::Light));
    EXPECT_LT(Clock::now() - start, kMostAQueryMayTake);
    ::close(listener);
}

TEST(ColorScheme, PortalAnswersOverASessionBus)
{
    PrivateSessionBus bus;
    if (bus.address().empty()) GTEST_SKIP() << "dbus-daemon did not start (package dbus-daemon missing?)";
    FakePortal portal(bus.address());
    ASSERT_TRUE(portal.ready()) << "the stand-in portal could not take its name on " << bus.address();

    struct Case {
        Answer answer;
        std::uint32_t scheme;
        ColorScheme expected;
        const char* why;
    };
    const Case kCases[] = {
        {Answer::NestedVariant, 1, ColorScheme::Dark, "1 = prefers dark, in a variant in a variant"},
        {Answer::Variant, 1, ColorScheme::Dark, "1 = prefers dark, in one variant"},
        {Answer::NestedVariant, 0, ColorScheme::Light, "0 = no preference"},
        {Answer::Variant, 2, ColorScheme::Light, "2 = prefers light"},
        {Answer::StringVariant, 1, ColorScheme::Light, "not a uint32"},
        {Answer::ErrorReply, 1, ColorScheme::Light, "the portal knows no such setting"},
        {Answer::Silence, 1, ColorScheme::Light, "no answer within the limit"},
    };
    ScopedEnvironment chosen("KAMURO_COLOR_SCHEME", std::nullopt);
    ScopedEnvironment address("DBUS_SESSION_BUS_ADDRESS", bus.address());
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        portal.answer(c.answer, c.scheme);
        const int readsBefore = portal.reads();
        const auto start = Clock::now();
        EXPECT_EQ(nameOf(preferredColorScheme()), nameOf(c.expected));
        EXPECT_LT(Clock::now() - start, kMostAQueryMayTake);
        EXPECT_EQ(portal.reads(), readsBefore + 1) << "the portal was asked once";
    }
    {
        ScopedEnvironment override("KAMURO_COLOR_SCHEME", "light");
        portal.answer(Answer::Variant, 1);
        EXPECT_EQ(nameOf(preferredColorScheme()), nameOf(ColorScheme::Light)) << "the override wins over the portal";
    }
}

} // namespace
