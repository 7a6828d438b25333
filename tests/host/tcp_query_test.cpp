// One status question to a network printer, against loopback peers on
// 127.0.0.1 only: each takes the connection, reads the question and then
// answers as its script says (whole, in part, too much, not at all), closes
// or holds the connection, or asks the program to stop.

#include "host/tcp.h"

#include "host/host_error.h"
#include "host/os_error.h"
#include "host/stop_request.h"
#include "tests/support/print_peers.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kamuro::host {
namespace {

using namespace std::chrono_literals;

// How long the peer waits for anything, so a broken service cannot hang the run.
constexpr auto kPeerLimit = 5s;

// Waits for `fd` to have something to read (bytes, the end, an error).
bool readable(int fd)
{
    pollfd entry{fd, POLLIN, 0};
    return ::poll(&entry, 1, static_cast<int>(std::chrono::milliseconds(kPeerLimit).count())) == 1;
}

// What the peer does once the question has arrived.
struct Script {
    std::string reply;  // written at once
    bool close = false; // then close; otherwise hold until the asker closes
    bool stop = false;  // then ask the program to stop
};

// A printer's port that answers one connection by its script, on a thread.
class QueryPeer {
public:
    QueryPeer(std::size_t questionSize, Script script)
    {
        m_listener = test::bindLoopback(m_port);
        if (m_listener < 0 || ::listen(m_listener, 1) != 0) throw std::runtime_error("listen: " + osErrorText(errno));
        m_thread = std::thread([this, questionSize, script] { serve(questionSize, script); });
    }
    ~QueryPeer()
    {
        if (m_thread.joinable()) m_thread.join();
        ::close(m_listener);
    }
    QueryPeer(const QueryPeer&) = delete;
    QueryPeer& operator=(const QueryPeer&) = delete;

    int port() const { return m_port; }
    // The question as it arrived; call once the asker is done.
    std::string question()
    {
        if (m_thread.joinable()) m_thread.join();
        return m_question;
    }

private:
    void serve(std::size_t questionSize, const Script& script)
    {
        if (!readable(m_listener)) return;
        const int connection = ::accept(m_listener, nullptr, nullptr);
        if (connection < 0) return;
        char buffer[4096];
        while (m_question.size() < questionSize && readable(connection)) {
            const ssize_t got = ::read(connection, buffer, sizeof buffer);
            if (got <= 0) break;
            m_question.append(buffer, static_cast<std::size_t>(got));
        }
        if (!script.reply.empty()) ::send(connection, script.reply.data(), script.reply.size(), MSG_NOSIGNAL);
        if (script.stop) requestStop();
        // Held: read on until the asker closes (or resets, after a refusal).
        while (!script.close && readable(connection) && ::read(connection, buffer, sizeof buffer) > 0) {
        }
        ::close(connection);
    }

    int m_listener = -1;
    int m_port = 0;
    std::string m_question;
    std::thread m_thread;
};

struct Ending {
    std::string answer; // when it succeeded
    std::string error;  // when it failed
    FailureKind kind = FailureKind::Failed;
};

Ending ask(int port, const std::string& question, const AnswerEnd& end, std::chrono::milliseconds deadline)
{
    Ending ending;
    try {
        ending.answer = tcpQueryService("127.0.0.1", port, question, end, deadline);
    } catch (const HostError& failure) {
        ending.error = failure.what();
        ending.kind = failure.kind();
    }
    return ending;
}

// Three strings as ZPL's host status answers them, each ending in ETX CR LF.
const std::string kThreeStrings = "\x02"
                                  "030,1,0,1234,000,0,0,0,000,0,0,0\x03\r\n\x02"
                                  "001,0,0,0,1,2,6,0,00000000,1,000\x03\r\n\x02"
                                  "1234,0\x03\r\n";

TEST(TcpQuery, TheAnswerEndsByItsRuleAndTheQuestionArrivesWhole)
{
    struct Case {
        const char* what;
        std::string question;
        std::string reply;
        bool close;
        AnswerEnd end;
        std::string answer;
    };
    const std::string upToThirdEtx = kThreeStrings.substr(0, kThreeStrings.size() - 2);
    const Case kCases[] = {
        {"by the third ETX: the CR LF after it stays unread", "~HS", kThreeStrings, false, {0x03, 3}, upToThirdEtx},
        {"by the third LF", "~HS", kThreeStrings, false, {'\n', 3}, kThreeStrings},
        {"by the third LF, the peer closing after it", "~HS", kThreeStrings, true, {'\n', 3}, kThreeStrings},
        {"one status byte, a NUL", "\x1b!?", std::string(1, '\0') + "more", false, {-1, 0, 1}, std::string(1, '\0')},
        {"four status bytes", "\x1b!S", "\x02@@@@\x03\r\n", false, {-1, 0, 4}, "\x02@@@"},
        {"an answer of exactly max_bytes",
         "?",
         std::string(16, 'x') + "\x03",
         false,
         {0x03, 1, 0, 17},
         std::string(16, 'x') + "\x03"},
        {"an empty question", "", "\x06", false, {-1, 0, 1}, "\x06"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        QueryPeer peer(c.question.size(), Script{c.reply, c.close});
        const Ending ending = ask(peer.port(), c.question, c.end, kTcpQueryDeadline);
        EXPECT_EQ(ending.error, "");
        EXPECT_EQ(ending.answer, c.answer);
        EXPECT_EQ(peer.question(), c.question);
    }
}

TEST(TcpQuery, EachWayOfNotAnsweringHasItsOwnFailure)
{
    struct Case {
        const char* what;
        std::string reply;
        bool close;
        AnswerEnd end;
        std::string error;
        FailureKind kind;
    };
    const Case kCases[] = {
        {"silence", "", false, {0x03, 3}, "not answering", FailureKind::NotAnswering},
        {"part, then silence",
         "\x02"
         "030,1\x03",
         false,
         {0x03, 3},
         "not answering: the answer stopped after 7 bytes",
         FailureKind::NotAnswering},
        {"the peer closes at once", "", true, {-1, 0, 1}, "answer cut short", FailureKind::Failed},
        {"the peer closes before the end",
         "\x02"
         "030\x03",
         true,
         {0x03, 3},
         "answer cut short",
         FailureKind::Failed},
        {"no end within max_bytes",
         std::string(64, 'x') + "\x03",
         false,
         {0x03, 1, 0, 64},
         "answer too long",
         FailureKind::Failed},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        QueryPeer peer(3, Script{c.reply, c.close});
        const Ending ending = ask(peer.port(), "~HS", c.end, 300ms);
        EXPECT_EQ(ending.answer, "");
        EXPECT_EQ(ending.error, c.error);
        EXPECT_EQ(ending.kind, c.kind);
    }
}

TEST(TcpQuery, AnAddressThatRefusesIsAPlainFailure)
{
    // Refused is not silent: nothing takes the connection at all.
    int port = 0;
    const int bound = test::bindLoopback(port); // bound, never listening
    ASSERT_GE(bound, 0);
    const Ending ending = ask(port, "~HS", {0x03, 3}, kTcpQueryDeadline);
    ::close(bound);
    EXPECT_EQ(ending.error, osErrorText(ECONNREFUSED));
    EXPECT_EQ(ending.kind, FailureKind::Failed);
}

TEST(TcpQuery, TheStopRequestEndsASilentQuestion)
{
    // The peer asks for the stop once the question is in and then keeps
    // silent: the question ends as stopped, not as a printer not answering.
    QueryPeer peer(3, {"", false, true});
    const Ending ending = ask(peer.port(), "~HS", {0x03, 3}, kTcpQueryDeadline);
    clearStopRequest();
    EXPECT_EQ(ending.error, kStopped);
    EXPECT_EQ(ending.kind, FailureKind::Stopped);
}

TEST(TcpQuery, ARefusedEndRuleOrPortIsTheCallersFault)
{
    struct Case {
        const char* what;
        int port;
        AnswerEnd end;
    };
    const Case kCases[] = {
        {"no rule", 9100, {}},
        {"both rules", 9100, {0x03, 1, 4}},
        {"max_bytes over the cap", 9100, {-1, 0, 1, kTcpMaxAnswerBytes + 1}},
        {"a port outside 0..65535", 65536, {-1, 0, 1}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW(tcpQueryService("127.0.0.1", c.port, "~HS", c.end), std::invalid_argument);
    }
}

TEST(TcpQuery, FixedValues)
{
    EXPECT_EQ(kTcpQueryDeadline, 1000ms);
    EXPECT_EQ(tcpNotAnsweringText(0), "not answering");
    EXPECT_EQ(tcpNotAnsweringText(12), "not answering: the answer stopped after 12 bytes");
}

} // namespace
} // namespace kamuro::host
