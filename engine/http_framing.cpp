#include "engine/http_framing.h"

#include <algorithm>
#include <limits>

namespace kamuro::http {

namespace {

constexpr std::uint64_t kAnyLength = std::numeric_limits<std::uint64_t>::max();

// The characters of a token (field names, methods), after RFC 9110 5.6.2.
bool isTokenChar(unsigned char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(char(c)) != std::string_view::npos;
}

bool isToken(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return isTokenChar(c); });
}

// No byte that ends a line or the text, nor a space where one splits fields.
bool fitsOneLine(std::string_view text, bool spaceAllowed)
{
    return std::none_of(text.begin(), text.end(), [spaceAllowed](char c) {
        return c == '\r' || c == '\n' || c == '\0' || (!spaceAllowed && (c == ' ' || c == '\t'));
    });
}

std::string lowerCase(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    }
    return out;
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexValue(char c)
{
    if (isDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decimal digits only, at most 18 of them (below 2^63): none otherwise.
std::optional<std::uint64_t> decimalLength(std::string_view text)
{
    if (text.empty() || text.size() > 18 || !std::all_of(text.begin(), text.end(), isDigit)) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) value = value * 10 + std::uint64_t(c - '0');
    return value;
}

// Our own fields, which the caller's never replace.
bool isFramingField(std::string_view name)
{
    return name == "host" || name == "content-length" || name == "connection" || name == "transfer-encoding";
}

} // namespace

std::optional<std::string> requestText(std::string_view method, std::string_view target, std::string_view authority,
                                       const Fields& fields, std::string_view body)
{
    if (!isToken(method) || target.empty() || !fitsOneLine(target, false) || authority.empty() ||
        !fitsOneLine(authority, false)) {
        return std::nullopt;
    }
    std::string text;
    text.reserve(256 + body.size());
    text.append(method).append(" ").append(target).append(" HTTP/1.1\r\nhost: ").append(authority).append("\r\n");
    for (const auto& [name, value] : fields) {
        if (!isToken(name) || !fitsOneLine(value, true)) return std::nullopt;
        if (isFramingField(lowerCase(name))) continue;
        text.append(name).append(": ").append(value).append("\r\n");
    }
    if (method != "GET" || !body.empty())
        text.append("content-length: ").append(std::to_string(body.size())).append("\r\n");
    text.append("connection: close\r\n\r\n");
    text.append(body);
    return text;
}

std::optional<std::string> ResponseParser::field(std::string_view name) const
{
    for (const auto& [key, value] : m_fields) {
        if (key == name) return value;
    }
    return std::nullopt;
}

std::optional<std::uint64_t> ResponseParser::announcedLength() const
{
    if (m_framing != Framing::Length) return std::nullopt;
    return m_length;
}

ResponseParser::State ResponseParser::feed(std::string_view bytes, std::string& body)
{
    while (!bytes.empty() && (m_state == State::Head || m_state == State::Body)) {
        const bool afterHead = headed();
        const bool data = m_step == Step::ChunkData || m_step == Step::Data;
        const std::size_t taken = data ? takeData(bytes, body) : takeLine(bytes);
        bytes.remove_prefix(taken);
        if (!afterHead) continue;
        m_wireAfterHead += taken;
        if (m_limit > 0 && m_wireAfterHead > std::uint64_t(m_limit) + kHeadBytes && m_state != State::Done) {
            fail(State::TooLarge);
        }
    }
    return m_state;
}

ResponseParser::State ResponseParser::close()
{
    if (m_state == State::Head) fail(State::Broken);
    if (m_state == State::Body) {
        const bool endsHere = m_framing == Framing::UntilClose && m_step == Step::Data;
        m_state = endsHere ? State::Done : State::Broken;
    }
    return m_state;
}

// Takes bytes up to the end of the line (its "\n" included) or all of them;
// a line longer than the cap breaks the answer before it is held.
std::size_t ResponseParser::takeLine(std::string_view bytes)
{
    const std::size_t end = bytes.find('\n');
    const std::size_t taken = end == std::string_view::npos ? bytes.size() : end + 1;
    const std::size_t content = end == std::string_view::npos ? bytes.size() : end;
    if (m_line.size() + content > kLineBytes + 1) { // + 1: the "\r" before "\n"
        fail(State::Broken);
        return taken;
    }
    if (!headed()) {
        m_headBytes += taken;
        if (m_headBytes > kHeadBytes) {
            fail(State::Broken);
            return taken;
        }
    } else if (m_step == Step::TrailerLine) {
        m_trailerBytes += taken;
        if (m_trailerBytes > kHeadBytes) {
            fail(State::Broken);
            return taken;
        }
    }
    m_line.append(bytes.substr(0, content));
    if (end == std::string_view::npos) return taken;
    std::string line = std::move(m_line);
    m_line.clear();
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A bare CR or a NUL inside a line is refused, never read as a line end.
    if (!fitsOneLine(line, true)) {
        fail(State::Broken);
        return taken;
    }
    onLine(line);
    return taken;
}

std::size_t ResponseParser::takeData(std::string_view bytes, std::string& body)
{
    std::uint64_t want = bytes.size();
    if (m_step == Step::ChunkData) want = std::min<std::uint64_t>(want, m_chunkLeft);
    if (m_framing == Framing::Length) want = std::min<std::uint64_t>(want, m_length - m_bodyBytes);
    if (want > bodyRoom(m_bodyBytes)) {
        fail(State::TooLarge);
        return bytes.size();
    }
    body.append(bytes.data(), std::size_t(want));
    m_bodyBytes += want;
    if (m_step == Step::ChunkData) {
        m_chunkLeft -= want;
        if (m_chunkLeft == 0) m_step = Step::ChunkEnd;
    } else if (m_framing == Framing::Length && m_bodyBytes == m_length) {
        m_state = State::Done;
    }
    return std::size_t(want);
}

void ResponseParser::onLine(std::string_view line)
{
    switch (m_step) {
    case Step::StatusLine: return onStatusLine(line);
    case Step::FieldLine: return line.empty() ? onHeadEnd() : onFieldLine(line);
    case Step::ChunkSize: return onChunkSize(line);
    case Step::ChunkEnd:
        if (!line.empty()) return fail(State::Broken);
        m_step = Step::ChunkSize;
        return;
    case Step::TrailerLine:
        if (line.empty()) {
            m_state = State::Done;
            return;
        }
        return onTrailerLine(line);
    case Step::ChunkData:
    case Step::Data: return; // data is never taken as lines
    }
}

// "HTTP/1.x", a space, three digits, and an optional reason after a space.
void ResponseParser::onStatusLine(std::string_view line)
{
    const bool version = line.substr(0, 8) == "HTTP/1.1" || line.substr(0, 8) == "HTTP/1.0";
    if (!version || line.size() < 12 || line[8] != ' ' || !isDigit(line[9]) || !isDigit(line[10]) ||
        !isDigit(line[11]) || line[9] == '0' || (line.size() > 12 && line[12] != ' ')) {
        return fail(State::Broken);
    }
    m_pendingStatus = (line[9] - '0') * 100 + (line[10] - '0') * 10 + (line[11] - '0');
    m_fields.clear();
    m_step = Step::FieldLine;
}

void ResponseParser::onFieldLine(std::string_view line)
{
    // A line folded onto the previous one (obsolete) is refused: it could
    // hide a field from one reader and show it to another.
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || !isToken(line.substr(0, colon)) || m_fields.size() >= kHeadFields) {
        return fail(State::Broken);
    }
    m_fields.emplace_back(lowerCase(line.substr(0, colon)), std::string(trimmed(line.substr(colon + 1))));
}

void ResponseParser::onHeadEnd()
{
    if (m_pendingStatus < 200) {
        // An interim answer (100 Continue and the like) is passed over; its
        // bytes still count against the head's cap. A protocol switch was
        // never asked for.
        if (m_pendingStatus == 101) return fail(State::Broken);
        m_step = Step::StatusLine;
        m_fields.clear();
        return;
    }
    // The status counts as arrived only with a framing that can be read.
    startBody();
    if (m_state != State::Broken) m_status = m_pendingStatus;
}

void ResponseParser::startBody()
{
    m_state = State::Body;
    if (m_pendingStatus == 204 || m_pendingStatus == 304) {
        m_state = State::Done;
        return;
    }
    const auto count = [this](std::string_view name) {
        return std::count_if(m_fields.begin(), m_fields.end(), [name](const auto& f) { return f.first == name; });
    };
    const auto encodings = count("transfer-encoding");
    const auto lengths = count("content-length");
    if (encodings > 0) {
        // Only chunked is framing we read; both framings at once is how
        // requests are smuggled, so it is refused as well.
        if (encodings > 1 || lengths > 0 || lowerCase(*field("transfer-encoding")) != "chunked") {
            return fail(State::Broken);
        }
        m_framing = Framing::Chunked;
        m_step = Step::ChunkSize;
        return;
    }
    if (lengths > 1) return fail(State::Broken);
    if (lengths == 0) {
        m_framing = Framing::UntilClose;
        m_step = Step::Data;
        return;
    }
    const std::optional<std::uint64_t> length = decimalLength(*field("content-length"));
    if (!length) return fail(State::Broken);
    m_framing = Framing::Length;
    m_length = *length;
    m_step = Step::Data;
    if (m_length > bodyRoom(0)) return fail(State::TooLarge);
    if (m_length == 0) m_state = State::Done;
}

// Hex digits, then optional white space and extensions after ";". The size
// is held against the room left before it is even complete, so no number
// of digits can overflow it.
void ResponseParser::onChunkSize(std::string_view line)
{
    std::size_t digits = 0;
    std::uint64_t size = 0;
    const std::uint64_t room = bodyRoom(m_bodyBytes);
    for (; digits < line.size() && hexValue(line[digits]) >= 0; ++digits) {
        if (size > (room >> 4)) return fail(State::TooLarge);
        size = size * 16 + std::uint64_t(hexValue(line[digits]));
        if (size > room) return fail(State::TooLarge);
    }
    const std::string_view rest = trimmed(line.substr(digits));
    if (digits == 0 || (!rest.empty() && rest.front() != ';')) return fail(State::Broken);
    if (size == 0) {
        m_step = Step::TrailerLine;
        return;
    }
    m_chunkLeft = size;
    m_step = Step::ChunkData;
}

void ResponseParser::onTrailerLine(std::string_view line)
{
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || !isToken(line.substr(0, colon)) || ++m_trailerFields > kHeadFields) {
        fail(State::Broken);
    }
}

std::uint64_t ResponseParser::bodyRoom(std::uint64_t taken) const
{
    if (m_limit == 0) return kAnyLength >> 1;
    return taken >= m_limit ? 0 : std::uint64_t(m_limit) - taken;
}

} // namespace kamuro::http
