#pragma once
// HTTP/1.1 framing for the product's fetch: the request text it sends and an
// incremental parser of the answer it reads. Pure C++, no sockets.
//
// What holds for the parser, whatever the peer sends:
// - it never holds more than one line of the head (or of chunk framing) in
//   memory, and that line is capped; the head as a whole is capped in bytes
//   and in fields, interim (1xx) answers included;
// - the body's framing is one of: no body (204, 304), one Content-Length
//   (digits only, a single field), chunked (hex size lines checked against
//   what the body may still take before any byte of the chunk is read, CRLF
//   after each chunk, trailers capped), or up to the end of the connection;
// - the body limit holds for what arrives on the wire after the head, not
//   only for the body: framing overhead beyond one more head's worth of
//   bytes ends the answer as too large too.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kamuro::http {

inline constexpr std::size_t kLineBytes = 8 * 1024;  // one status, field, chunk-size or trailer line
inline constexpr std::size_t kHeadFields = 100;      // fields of the head, and of the trailers
inline constexpr std::size_t kHeadBytes = 64 * 1024; // the head in all, and the trailers in all

using Fields = std::vector<std::pair<std::string, std::string>>;

// The request as it goes on the wire: `target` is the path and query as
// sent, `authority` the Host field's value. Each field of `fields` is sent
// as given (names lower-case), then content-length and "connection: close".
// None when a name or value could break out of its line.
std::optional<std::string> requestText(std::string_view method, std::string_view target, std::string_view authority,
                                       const Fields& fields, std::string_view body);

class ResponseParser {
public:
    enum class State {
        Head,     // the final answer's head is not complete yet
        Body,     // head in, body under way
        Done,     // the whole answer is in
        Broken,   // the framing broke a rule (before or after the head)
        TooLarge, // the body, or the bytes on the wire after the head, pass the limit
    };

    // `maxBodyBytes` 0: a body of any length.
    explicit ResponseParser(std::size_t maxBodyBytes) : m_limit(maxBodyBytes) {}

    // Takes the bytes that arrived next; body bytes are appended to `body`.
    // Bytes after the end of the answer are ignored.
    State feed(std::string_view bytes, std::string& body);
    // The peer closed the connection: the end of a body framed by it, a
    // broken answer otherwise.
    State close();

    State state() const { return m_state; }
    // Whether the final answer's head arrived (its status is known), even
    // if its body broke off or is too large.
    bool headed() const { return m_status != 0; }
    int status() const { return m_status; }
    // Fields of the final answer's head, names lower-case, values trimmed.
    const Fields& fields() const { return m_fields; }
    std::optional<std::string> field(std::string_view name) const;
    // The body's announced length, when the answer is framed by one.
    std::optional<std::uint64_t> announcedLength() const;
    // Bytes taken from the wire after the final head.
    std::uint64_t wireBodyBytes() const { return m_wireAfterHead; }

private:
    enum class Framing { None, Length, Chunked, UntilClose };
    enum class Step { StatusLine, FieldLine, ChunkSize, ChunkData, ChunkEnd, TrailerLine, Data };

    // Each returns how many bytes of `bytes` it took.
    std::size_t takeLine(std::string_view bytes);
    std::size_t takeData(std::string_view bytes, std::string& body);
    void onLine(std::string_view line);
    void onStatusLine(std::string_view line);
    void onFieldLine(std::string_view line);
    void onHeadEnd();
    void onChunkSize(std::string_view line);
    void onTrailerLine(std::string_view line);
    void startBody();
    void fail(State state) { m_state = state; }
    std::uint64_t bodyRoom(std::uint64_t taken) const;

    std::size_t m_limit;
    State m_state = State::Head;
    Step m_step = Step::StatusLine;
    Framing m_framing = Framing::None;
    std::string m_line;      // the line being read, without its end
    int m_pendingStatus = 0; // the status of the head being read
    int m_status = 0;        // the final answer's, once its head is in
    Fields m_fields;
    std::size_t m_headBytes = 0; // head bytes so far, interim heads included
    std::size_t m_trailerBytes = 0;
    std::size_t m_trailerFields = 0;
    std::uint64_t m_length = 0;    // Content-Length
    std::uint64_t m_bodyBytes = 0; // body bytes handed out
    std::uint64_t m_chunkLeft = 0; // bytes of the current chunk still to come
    std::uint64_t m_wireAfterHead = 0;
};

} // namespace kamuro::http
