// The fetch's HTTP/1.1 framing on its own: answers well and badly framed,
// each read whole and split at every byte, and endless answers, which must
// end within the caps however long the peer keeps sending.

#include <gtest/gtest.h>

#include <string>

#include "engine/http_framing.h"

namespace kamuro::http {
namespace {

using State = ResponseParser::State;

const char* stateName(State state)
{
    switch (state) {
    case State::Head: return "Head";
    case State::Body: return "Body";
    case State::Done: return "Done";
    case State::Broken: return "Broken";
    case State::TooLarge: return "TooLarge";
    }
    return "?";
}

struct Read {
    State state;
    int status;
    std::string body;
};

// Feeds `wire` in pieces cut at `cuts` (ascending offsets), then the close
// when asked.
Read readWire(const std::string& wire, std::size_t limit, bool close, const std::vector<std::size_t>& cuts)
{
    ResponseParser parser(limit);
    std::string body;
    std::size_t from = 0;
    for (std::size_t cut : cuts) {
        parser.feed(std::string_view(wire).substr(from, cut - from), body);
        from = cut;
    }
    parser.feed(std::string_view(wire).substr(from), body);
    if (close) parser.close();
    return {parser.state(), parser.headed() ? parser.status() : 0, body};
}

const std::string kChunkedHead = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";

TEST(HttpFraming, AnswersAreReadTheSameWholeAndSplitAtEveryByte)
{
    struct Case {
        const char* why;
        std::string wire;
        std::size_t limit; // 0: any
        bool close;        // the peer closes after the bytes
        State state;
        int status;       // 0: no head came
        std::string body; // of a complete answer
    };
    const Case kCases[] = {
        {"a length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", 0, false, State::Done, 200, "hello"},
        {"bytes after the end are ignored", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nhiEXTRA", 0, false,
         State::Done, 200, "hi"},
        {"chunks with an extension and a trailer",
         kChunkedHead + "5;name=value\r\nhello\r\n6 \r\n world\r\n0\r\nX-Sum: 1\r\n\r\n", 0, false, State::Done, 200,
         "hello world"},
        {"chunk sizes in capitals", kChunkedHead + "A\r\n0123456789\r\n0\r\n\r\n", 0, false, State::Done, 200,
         "0123456789"},
        {"up to the close", "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nabc", 0, true, State::Done, 200, "abc"},
        {"an interim answer first", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 404 Not Found\r\nContent-Length: 1\r\n\r\nx",
         0, false, State::Done, 404, "x"},
        {"no body after 204", "HTTP/1.1 204 No Content\r\n\r\n", 0, false, State::Done, 204, ""},
        {"lines ended by LF alone", "HTTP/1.1 200 OK\nContent-Length: 2\n\nok", 0, false, State::Done, 200, "ok"},
        {"a status without a reason", "HTTP/1.1 500\r\nContent-Length: 0\r\n\r\n", 0, false, State::Done, 500, ""},
        {"a body of exactly the limit", "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nabcd", 4, false, State::Done, 200,
         "abcd"},
        {"a closed body of exactly the limit", "HTTP/1.1 200 OK\r\n\r\nabcd", 4, true, State::Done, 200, "abcd"},
        {"a length past the limit, before any byte of it", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n", 4, false,
         State::TooLarge, 200, ""},
        {"a closed body past the limit", "HTTP/1.1 200 OK\r\n\r\nabcde", 4, false, State::TooLarge, 200, "abcd"},
        {"a chunk past the limit, before any byte of it", kChunkedHead + "3\r\nabc\r\n2\r\n", 4, false, State::TooLarge,
         200, "abc"},
        {"a chunk size of 2^63", kChunkedHead + "8000000000000000\r\n", 0, false, State::TooLarge, 200, ""},
        {"a chunk size of 2^64 + 1", kChunkedHead + "10000000000000001\r\n", 1 << 20, false, State::TooLarge, 200, ""},
        {"a negative length", "HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n", 0, false, State::Broken, 0, ""},
        {"a signed length", "HTTP/1.1 200 OK\r\nContent-Length: +5\r\n\r\nhello", 0, false, State::Broken, 0, ""},
        {"an overflowing length", "HTTP/1.1 200 OK\r\nContent-Length: 18446744073709551621\r\n\r\n", 0, false,
         State::Broken, 0, ""},
        {"a length given twice", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 2\r\n\r\nok", 0, false,
         State::Broken, 0, ""},
        {"a list of lengths", "HTTP/1.1 200 OK\r\nContent-Length: 2, 2\r\n\r\nok", 0, false, State::Broken, 0, ""},
        {"both framings", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n", 0, false,
         State::Broken, 0, ""},
        {"a coding never asked for", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n", 0, false,
         State::Broken, 0, ""},
        {"a chunk without its CRLF", kChunkedHead + "2\r\nokX\r\n0\r\n\r\n", 0, false, State::Broken, 200, "ok"},
        {"a chunk size that is no number", kChunkedHead + "zz\r\n", 0, false, State::Broken, 200, ""},
        {"a chunk size with junk after it", kChunkedHead + "2 x\r\nok\r\n", 0, false, State::Broken, 200, ""},
        {"closed before the length is in", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhel", 0, true, State::Broken,
         200, "hel"},
        {"closed before the last chunk", kChunkedHead + "2\r\nok\r\n", 0, true, State::Broken, 200, "ok"},
        {"closed within the head", "HTTP/1.1 200 OK\r\nContent-", 0, true, State::Broken, 0, ""},
        {"another protocol", "HTTP/2 200\r\n\r\n", 0, false, State::Broken, 0, ""},
        {"a status of two digits", "HTTP/1.1 20 OK\r\n\r\n", 0, false, State::Broken, 0, ""},
        {"a folded field", "HTTP/1.1 200 OK\r\nX-A: 1\r\n continued\r\n\r\n", 0, false, State::Broken, 0, ""},
        {"a space before the colon", "HTTP/1.1 200 OK\r\nContent-Length : 1\r\n\r\nx", 0, false, State::Broken, 0, ""},
        {"a bare CR in a field", "HTTP/1.1 200 OK\r\nX-A: 1\rContent-Length: 0\r\n\r\n", 0, false, State::Broken, 0,
         ""},
        {"a protocol switch", "HTTP/1.1 101 Switching Protocols\r\n\r\n", 0, false, State::Broken, 0, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        std::vector<std::vector<std::size_t>> splits = {{}};
        std::vector<std::size_t> everyByte;
        for (std::size_t i = 1; i < c.wire.size(); ++i) {
            splits.push_back({i});
            everyByte.push_back(i);
        }
        splits.push_back(everyByte);
        for (const auto& cuts : splits) {
            const Read read = readWire(c.wire, c.limit, c.close, cuts);
            ASSERT_STREQ(stateName(read.state), stateName(c.state)) << "cut in " << cuts.size() + 1 << " pieces";
            ASSERT_EQ(read.status, c.status) << "cut in " << cuts.size() + 1 << " pieces";
            // What a broken or refused body held so far depends on the cuts.
            if (c.state == State::Done) {
                ASSERT_EQ(read.body, c.body) << "cut in " << cuts.size() + 1 << " pieces";
            }
        }
    }
}

// A peer that never stops: the answer ends within the caps, and only what
// was fed before the end counts.
TEST(HttpFraming, EndlessAnswersEndWithinTheCaps)
{
    struct Case {
        const char* why;
        std::string prefix;
        std::string unit; // repeated for ever
        std::size_t limit;
        State state;
        std::size_t bound; // the most bytes fed before the end
    };
    const std::size_t kLimit = 64 * 1024;
    const std::string kBigExtension = "1;" + std::string(kLineBytes - 8, 'e') + "\r\nx\r\n";
    const Case kCases[] = {
        {"an endless status line", "HTTP/1.1 200 ", "O", kLimit, State::Broken, kLineBytes + 64},
        {"an endless field line", "HTTP/1.1 200 OK\r\nX-A: ", "a", kLimit, State::Broken, kLineBytes + 64},
        {"endless fields", "HTTP/1.1 200 OK\r\n", "X-A: 1\r\n", kLimit, State::Broken, kHeadBytes},
        {"endless long fields", "HTTP/1.1 200 OK\r\n", "X-A: " + std::string(4000, 'a') + "\r\n", kLimit, State::Broken,
         kHeadBytes + 4100},
        {"endless interim answers", "", "HTTP/1.1 100 Continue\r\n\r\n", kLimit, State::Broken, kHeadBytes + 64},
        {"an endless chunk-size line of zeros", kChunkedHead, "0", kLimit, State::Broken, kHeadBytes + kLineBytes},
        {"an endless chunk-size line of digits", kChunkedHead, "f", kLimit, State::Broken, kHeadBytes + kLineBytes},
        {"an endless chunk extension", kChunkedHead + "1;", "e", kLimit, State::Broken, kHeadBytes + kLineBytes},
        {"endless trailers", kChunkedHead + "0\r\n", "X-T: 1\r\n", kLimit, State::Broken, 2 * kHeadBytes},
        {"endless one-byte chunks", kChunkedHead, "1\r\nx\r\n", kLimit, State::TooLarge, 7 * kLimit},
        {"endless chunks mostly framing", kChunkedHead, kBigExtension, kLimit, State::TooLarge,
         kLimit + 2 * kHeadBytes + kBigExtension.size()},
        {"an endless body without a length", "HTTP/1.1 200 OK\r\n\r\n", "x", kLimit, State::TooLarge,
         kLimit + kHeadBytes},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        ResponseParser parser(c.limit);
        std::string body;
        parser.feed(c.prefix, body);
        std::size_t fed = c.prefix.size();
        std::string block;
        while (block.size() < 4096) block += c.unit;
        while ((parser.state() == State::Head || parser.state() == State::Body) && fed < (64u << 20)) {
            parser.feed(block, body);
            fed += block.size();
        }
        EXPECT_STREQ(stateName(parser.state()), stateName(c.state));
        EXPECT_LE(fed, c.bound + block.size());
        EXPECT_LE(body.size(), c.limit);
    }
}

TEST(HttpFraming, RequestTextIsSentAsGivenAndRefusedWhenAFieldCouldBreakItsLine)
{
    const Fields fields = {{"content-type", "application/json"}, {"authorization", "Device dev-1.s3cr3t"}};
    EXPECT_EQ(requestText("POST", "/kamuro/app/api/device/poll", "portal.test:8443", fields, "{}"),
              "POST /kamuro/app/api/device/poll HTTP/1.1\r\nhost: portal.test:8443\r\n"
              "content-type: application/json\r\nauthorization: Device dev-1.s3cr3t\r\n"
              "content-length: 2\r\nconnection: close\r\n\r\n{}");

    struct Case {
        const char* why;
        std::string target;
        Fields fields;
    };
    const Case kRefused[] = {
        {"a line end in a value", "/a", {{"authorization", "Device x\r\nhost: elsewhere"}}},
        {"a NUL in a value", "/a", {{"authorization", std::string("Device x\0y", 10)}}},
        {"a space in a name", "/a", {{"bad name", "1"}}},
        {"a space in the target", "/a b", {}},
    };
    for (const Case& c : kRefused) {
        SCOPED_TRACE(c.why);
        EXPECT_FALSE(requestText("POST", c.target, "portal.test", c.fields, "{}"));
    }
}

} // namespace
} // namespace kamuro::http
