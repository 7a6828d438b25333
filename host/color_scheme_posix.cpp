// The colour preference on Linux: the desktop portal's Settings.Read of
// ("org.freedesktop.appearance", "color-scheme"), whose answer is a uint32
// inside a variant (portals of some versions wrap it in a second variant):
// 0 = no preference, 1 = prefers dark, 2 = prefers light.
//
// The query runs on a worker thread with a private libdbus connection and
// blocking calls. libdbus bounds a call's wait for its reply but not the
// authentication before it (it polls without a timeout), so the caller waits
// for the worker only until the 500 ms deadline and then shuts the socket
// down, which ends every wait of libdbus on it; the worker then finishes on
// its own and the caller has already answered light.

#include "host/color_scheme.h"

#include "host/environment.h"

#include <dbus/dbus.h>
#include <sys/stat.h>

#include <sys/socket.h>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

namespace kamuro::host {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kBusService = "org.freedesktop.DBus";
constexpr const char* kBusPath = "/org/freedesktop/DBus";
constexpr const char* kPortalService = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kSettingsInterface = "org.freedesktop.portal.Settings";
constexpr const char* kAppearanceNamespace = "org.freedesktop.appearance";
constexpr const char* kColorSchemeKey = "color-scheme";
constexpr std::uint32_t kPrefersDark = 1;
constexpr int kMaxVariantDepth = 4;

struct ConnectionCloser {
    // A private connection must be closed before its last reference goes.
    void operator()(DBusConnection* connection) const
    {
        dbus_connection_close(connection);
        dbus_connection_unref(connection);
    }
};
struct MessageReleaser {
    void operator()(DBusMessage* message) const { dbus_message_unref(message); }
};
using Connection = std::unique_ptr<DBusConnection, ConnectionCloser>;
using Message = std::unique_ptr<DBusMessage, MessageReleaser>;

class Error {
public:
    Error() { dbus_error_init(&m_error); }
    ~Error() { dbus_error_free(&m_error); }
    Error(const Error&) = delete;
    Error& operator=(const Error&) = delete;
    DBusError* get() { return &m_error; }

private:
    DBusError m_error;
};

// DBUS_SESSION_BUS_ADDRESS, else the bus of a systemd user session at
// $XDG_RUNTIME_DIR/bus. libdbus's own last resort, X11 autolaunch, could
// start a bus daemon; a program without a bus simply stays light.
std::optional<std::string> sessionBusAddress()
{
    if (auto address = environmentValue("DBUS_SESSION_BUS_ADDRESS"); address && !address->empty()) return address;
    const std::optional<std::string> runtime = environmentValue("XDG_RUNTIME_DIR");
    if (!runtime || runtime->empty()) return std::nullopt;
    const std::string socketPath = *runtime + "/bus";
    struct stat info {};
    if (::stat(socketPath.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode)) return std::nullopt;
    char* escaped = dbus_address_escape_value(socketPath.c_str());
    if (!escaped) return std::nullopt;
    std::string address = std::string("unix:path=") + escaped;
    dbus_free(escaped);
    return address;
}

// The reply to `call`, or none on an error, an error reply or the deadline.
Message callBefore(DBusConnection* connection, DBusMessage* call, Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return nullptr;
    Error error;
    return Message(dbus_connection_send_with_reply_and_block(connection, call, static_cast<int>(left), error.get()));
}

// The uint32 inside the reply's first argument, through up to four variants.
std::optional<std::uint32_t> answeredNumber(DBusMessage* reply)
{
    DBusMessageIter value;
    if (!dbus_message_iter_init(reply, &value)) return std::nullopt;
    for (int depth = 0; depth <= kMaxVariantDepth; ++depth) {
        const int type = dbus_message_iter_get_arg_type(&value);
        if (type == DBUS_TYPE_UINT32) {
            dbus_uint32_t number = 0;
            dbus_message_iter_get_basic(&value, &number);
            return number;
        }
        if (type != DBUS_TYPE_VARIANT) return std::nullopt;
        DBusMessageIter inner;
        dbus_message_iter_recurse(&value, &inner);
        value = inner;
    }
    return std::nullopt;
}

// What the caller and the worker share: the worker's socket while it may be
// waiting on it, and the answer once the worker is done.
struct PortalQuery {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    int socket = -1;
    std::optional<std::uint32_t> answer;
};

std::optional<std::uint32_t> askPortal(DBusConnection* connection, Clock::time_point deadline)
{
    // A bus answers nothing before the client's Hello.
    Message hello(dbus_message_new_method_call(kBusService, kBusPath, kBusService, "Hello"));
    if (!hello || !callBefore(connection, hello.get(), deadline)) return std::nullopt;
    Message read(dbus_message_new_method_call(kPortalService, kPortalPath, kSettingsInterface, "Read"));
    if (!read) return std::nullopt;
    const char* nameSpace = kAppearanceNamespace;
    const char* key = kColorSchemeKey;
    if (!dbus_message_append_args(read.get(), DBUS_TYPE_STRING, &nameSpace, DBUS_TYPE_STRING, &key, DBUS_TYPE_INVALID))
        return std::nullopt;
    const Message reply = callBefore(connection, read.get(), deadline);
    if (!reply) return std::nullopt;
    return answeredNumber(reply.get());
}

void runPortalQuery(const std::shared_ptr<PortalQuery>& query, const std::string& address, Clock::time_point deadline)
{
    Error error;
    Connection connection(dbus_connection_open_private(address.c_str(), error.get()));
    std::optional<std::uint32_t> answer;
    int socket = -1;
    if (connection && dbus_connection_get_socket(connection.get(), &socket)) {
        {
            const std::lock_guard lock(query->mutex);
            query->socket = socket;
        }
        answer = askPortal(connection.get(), deadline);
    }
    // Done is set before the connection closes its socket, and the caller
    // shuts the socket down only while the query is not done: it never
    // touches a socket number that may already belong to something else.
    const std::lock_guard lock(query->mutex);
    query->done = true;
    query->socket = -1;
    query->answer = answer;
    query->finished.notify_all();
}

std::optional<std::uint32_t> portalColorScheme(const std::string& address, Clock::time_point deadline)
{
    auto query = std::make_shared<PortalQuery>();
    std::thread([query, address, deadline] { runPortalQuery(query, address, deadline); }).detach();
    std::unique_lock lock(query->mutex);
    if (query->finished.wait_until(lock, deadline, [&query] { return query->done; })) return query->answer;
    if (query->socket >= 0) ::shutdown(query->socket, SHUT_RDWR);
    return std::nullopt;
}

} // namespace

ColorScheme preferredColorScheme()
{
    if (const auto chosen = colorSchemeOverride(environmentValue("KAMURO_COLOR_SCHEME"))) return *chosen;
    const Clock::time_point deadline = Clock::now() + kColorSchemeQueryLimit;
    const std::optional<std::string> address = sessionBusAddress();
    if (!address) return ColorScheme::Light;
    return portalColorScheme(*address, deadline) == kPrefersDark ? ColorScheme::Dark : ColorScheme::Light;
}

} // namespace kamuro::host
