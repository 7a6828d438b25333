// Raw TCP output on Windows sockets, against listeners on 127.0.0.1; runs
// under Wine in the cross-build.

#include "host/tcp.h"

#include "host/host_error.h"
#include "host/os_error.h"
#include "host/stop_request.h"
#include "tests/host/host_test_support.h"

#include <gtest/gtest.h>

#include <winsock2.h>
#include <ws2tcpip.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace kamuro::host {
namespace {

using namespace kamuro::host::test;

class TcpSendWin : public ::testing::Test {
protected:
    void SetUp() override
    {
        WSADATA data{};
        ASSERT_EQ(::WSAStartup(MAKEWORD(2, 2), &data), 0);
    }
    void TearDown() override { ::WSACleanup(); }

    // A socket bound to 127.0.0.1 on a port the system picks; its port.
    static SOCKET boundLoopbackSocket(int& port)
    {
        const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        if (s == INVALID_SOCKET || ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            return INVALID_SOCKET;
        int length = sizeof address;
        ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
        port = ::ntohs(address.sin_port);
        return s;
    }
};

std::string patternBytes(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
    return bytes;
}

TEST_F(TcpSendWin, DeliversEveryByteInOrder)
{
    struct Case {
        std::string host;
        std::string bytes;
    };
    const Case cases[] = {
        {"127.0.0.1", "^XA^FO20,20^A0N,30,30^FDЦех 1^FS^XZ"},
        {"127.0.0.1", patternBytes(3'000'000)},
        {"127.0.0.1", ""},
    };
    for (const Case& c : cases) {
        int port = 0;
        const SOCKET listener = boundLoopbackSocket(port);
        ASSERT_NE(listener, INVALID_SOCKET);
        ASSERT_EQ(::listen(listener, 1), 0);
        std::string received;
        bool accepted = false;
        std::thread reader([&] {
            const SOCKET peer = ::accept(listener, nullptr, nullptr);
            if (peer == INVALID_SOCKET) return;
            accepted = true;
            char buffer[65536];
            for (;;) {
                const int got = ::recv(peer, buffer, sizeof buffer, 0);
                if (got <= 0) break;
                received.append(buffer, static_cast<std::size_t>(got));
            }
            ::closesocket(peer);
        });
        EXPECT_EQ(errorOf([&] { tcpSendService(c.host, port, c.bytes); }), "(no error)");
        reader.join();
        ::closesocket(listener);
        EXPECT_TRUE(accepted);
        EXPECT_EQ(received.size(), c.bytes.size());
        EXPECT_TRUE(received == c.bytes);
    }
}

TEST_F(TcpSendWin, ClosedPortAnswersTheRefusal)
{
    int port = 0;
    const SOCKET unused = boundLoopbackSocket(port);
    ASSERT_NE(unused, INVALID_SOCKET);
    ::closesocket(unused); // nothing listens there now

    const auto started = std::chrono::steady_clock::now();
    const std::string error = errorOf([&] { tcpSendService("127.0.0.1", port, "^XA^XZ"); });
    const auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(error, osErrorText(WSAECONNREFUSED));
    EXPECT_NE(error.find(" (os error 10061)"), std::string::npos) << error;
    EXPECT_EQ(error.size() - error.rfind(" (os error 10061)"), std::string(" (os error 10061)").size());
    EXPECT_LT(waited, std::chrono::seconds(4)); // not the connection time-out
}

// A printer that takes the connection and reads nothing: the send ends at the
// stall limit, or at once on the stop request, and the printer had part of
// the job (the system took some bytes before the window closed).
TEST_F(TcpSendWin, AStalledPrinterEndsAtTheStallLimitOrOnTheStopRequest)
{
    struct Case {
        const char* name;
        bool stop;
        std::string error;
        FailureKind kind;
    };
    const Case kCases[] = {
        {"stall limit", false, tcpStalledText(std::chrono::milliseconds(1500)), FailureKind::PartlySent},
        {"stop request", true, kStopped, FailureKind::Stopped},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        int port = 0;
        const SOCKET listener = boundLoopbackSocket(port);
        ASSERT_NE(listener, INVALID_SOCKET);
        const int small = 4096;
        ::setsockopt(listener, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&small), sizeof small);
        ASSERT_EQ(::listen(listener, 1), 0);
        SOCKET peer = INVALID_SOCKET;
        std::thread holder([&] { peer = ::accept(listener, nullptr, nullptr); });
        std::thread stopper([&] {
            if (!c.stop) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            requestStop();
        });
        TcpLimits limits;
        limits.transfer.stall = std::chrono::milliseconds(c.stop ? 60'000 : 1500);
        std::string error = "(no error)";
        FailureKind kind = FailureKind::Failed;
        try {
            tcpSendService("127.0.0.1", port, patternBytes(64 * 1024 * 1024), limits);
        } catch (const HostError& failure) {
            error = failure.what();
            kind = failure.kind();
        }
        stopper.join();
        clearStopRequest();
        holder.join();
        ::closesocket(peer);
        ::closesocket(listener);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(kind, c.kind);
    }
}

// One status question on Windows sockets: the peer reads the question, sends
// its reply and closes or holds the connection until the asker closes.
TEST_F(TcpSendWin, AQuestionEndsByItsRuleOrFailsByTheWayThePrinterFails)
{
    struct Case {
        const char* name;
        std::string reply;
        bool close;
        AnswerEnd end;
        std::string answer; // or the failure's text
        FailureKind kind;
    };
    const std::string zpl = "\x02"
                            "030,0,0\x03\r\n\x02"
                            "001,0\x03\r\n\x02"
                            "1234,0\x03\r\n";
    const Case cases[] = {
        {"by the third ETX", zpl, false, {0x03, 3}, zpl.substr(0, zpl.size() - 2), FailureKind::Failed},
        {"by its length", std::string(1, '\0') + "x", false, {-1, 0, 1}, std::string(1, '\0'), FailureKind::Failed},
        {"silence", "", false, {0x03, 3}, "not answering", FailureKind::NotAnswering},
        {"cut short",
         "\x02"
         "030\x03",
         true,
         {0x03, 3},
         "answer cut short",
         FailureKind::Failed},
        {"too long", std::string(32, 'x'), false, {0x03, 1, 0, 16}, "answer too long", FailureKind::Failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int port = 0;
        const SOCKET listener = boundLoopbackSocket(port);
        ASSERT_NE(listener, INVALID_SOCKET);
        ASSERT_EQ(::listen(listener, 1), 0);
        std::string question;
        std::thread peer([&] {
            const SOCKET connection = ::accept(listener, nullptr, nullptr);
            if (connection == INVALID_SOCKET) return;
            char buffer[256];
            while (question.size() < 3) {
                const int got = ::recv(connection, buffer, sizeof buffer, 0);
                if (got <= 0) break;
                question.append(buffer, static_cast<std::size_t>(got));
            }
            ::send(connection, c.reply.data(), static_cast<int>(c.reply.size()), 0);
            while (!c.close && ::recv(connection, buffer, sizeof buffer, 0) > 0) {
            }
            ::closesocket(connection);
        });
        std::string shown;
        FailureKind kind = FailureKind::Failed;
        try {
            shown = tcpQueryService("127.0.0.1", port, "~HS", c.end, std::chrono::milliseconds(300));
        } catch (const HostError& failure) {
            shown = failure.what();
            kind = failure.kind();
        }
        peer.join();
        ::closesocket(listener);
        EXPECT_EQ(question, "~HS");
        EXPECT_EQ(shown, c.answer);
        EXPECT_EQ(kind, c.kind);
    }
}

} // namespace
} // namespace kamuro::host
