#include "host/files.h"

#include "core/device_names.h"
#include "core/sha256.h"
#include "host/host_error.h"
#include "host/stop_request.h"

namespace kamuro::host {

namespace {

constexpr char32_t kMalformed = 0xFFFFFFFF;

// Decodes the code point starting at byte `i` and advances `i` past it.
// Overlong forms, surrogates, values above U+10FFFF and cut sequences give
// kMalformed and advance by one byte.
char32_t decodeUtf8(std::string_view text, std::size_t& i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    std::size_t length = 0;
    char32_t cp = 0;
    char32_t least = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        cp = lead & 0x1F;
        least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        cp = lead & 0x0F;
        least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        cp = lead & 0x07;
        least = 0x10000;
    } else {
        ++i;
        return kMalformed;
    }

    if (i + length > text.size()) {
        ++i;
        return kMalformed;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            ++i;
            return kMalformed;
        }
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return kMalformed;
    }
    i += length;
    return cp;
}

bool isRefusedInName(char32_t c)
{
    switch (c) {
    case '"':
    case '*':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '\\':
    case '|': return true;
    default: return c <= 0x1F || (c >= 0x7F && c <= 0x9F);
    }
}

bool isSeparator(char c, PathStyle style) { return c == '/' || (style == PathStyle::Windows && c == '\\'); }

} // namespace

bool isAcceptedFileName(std::string_view name)
{
    if (name.empty() || name.size() > kMaxFileNameBytes || name.front() == '.' || isWindowsDeviceName(name))
        return false;
    for (std::size_t i = 0; i < name.size();) {
        const char32_t cp = decodeUtf8(name, i);
        if (cp == kMalformed || isRefusedInName(cp)) return false;
    }
    return true;
}

void checkFileName(std::string_view name)
{
    if (!isAcceptedFileName(name)) throw HostError(badFileNameText(name));
}

std::string joinPath(std::string_view folder, std::string_view name, PathStyle style)
{
    std::string path(folder);
    if (!path.empty() && !isSeparator(path.back(), style)) path += style == PathStyle::Windows ? '\\' : '/';
    path += name;
    return path;
}

std::string temporaryFileName(std::string_view name)
{
    return "." + std::string(name) + std::string(kTemporaryFileSuffix);
}

bool isTooBigToRead(std::uint64_t size) { return size > kMaxReadFileBytes; }

bool hasPdfExtension(std::string_view path)
{
    // Only ASCII letters lower-case to "p", "d" and "f", so lower-casing the
    // last four bytes decides as lower-casing the whole path would.
    constexpr std::string_view kPdf = ".pdf";
    if (path.size() < kPdf.size()) return false;
    const std::string_view tail = path.substr(path.size() - kPdf.size());
    for (std::size_t i = 0; i < kPdf.size(); ++i) {
        char c = tail[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != kPdf[i]) return false;
    }
    return true;
}

std::string containingFolder(std::string_view path)
{
    const auto dropTrailingSlashes = [](std::string_view p) {
        while (p.size() > 1 && p.back() == '/') p.remove_suffix(1);
        return p;
    };
    const std::string_view file = dropTrailingSlashes(path);
    const std::size_t slash = file.rfind('/');
    if (slash == std::string_view::npos) return ".";
    if (slash == 0) return "/";
    return std::string(dropTrailingSlashes(file.substr(0, slash)));
}

bool isLinkReparseTag(std::uint32_t tag) { return tag == kReparseTagSymlink || tag == kReparseTagMountPoint; }

namespace {

// Between two pieces: a file on a slow share must not hold the exit.
void endOnStop()
{
    if (stopRequested()) throw StoppedError();
}

} // namespace

std::optional<std::string> readWholeFile(std::string_view dir, std::string_view name, PieceReader read)
{
    std::string bytes;
    std::string path;
    const auto opened = [&](const std::string& joined, std::uint64_t size) {
        path = joined;
        if (isTooBigToRead(size)) throw HostError(tooBigText(path));
        bytes.reserve(static_cast<std::size_t>(size));
        return true;
    };
    const auto take = [&](std::string_view piece) {
        endOnStop();
        if (isTooBigToRead(bytes.size() + piece.size())) throw HostError(tooBigText(path));
        bytes.append(piece);
    };
    if (!read(dir, name, opened, take)) return std::nullopt;
    return bytes;
}

std::optional<std::string> digestFile(std::string_view dir, std::string_view name, PieceReader read)
{
    Sha256 digest;
    std::string path;
    std::optional<std::uint64_t> unhashed;
    const auto opened = [&](const std::string& joined, std::uint64_t size) {
        path = joined;
        if (size <= kMaxDigestBytes) return true;
        unhashed = size;
        return false;
    };
    // A file that grows past the limit while it is hashed (another program
    // is still writing it) has no digest to answer.
    std::uint64_t hashed = 0;
    const auto take = [&](std::string_view piece) {
        endOnStop();
        hashed += piece.size();
        if (hashed > kMaxDigestBytes) throw HostError(tooBigText(path));
        digest.update(piece);
    };
    if (!read(dir, name, opened, take)) return std::nullopt;
    if (unhashed) return sizeMark(*unhashed);
    return digest.hexDigest();
}

std::string sizeMark(std::uint64_t size) { return std::string(kSizeMarkPrefix) + std::to_string(size); }

std::string badFileNameText(std::string_view name) { return "bad file name: " + std::string(name); }

std::string noFolderText(std::string_view folder) { return "no folder: " + std::string(folder); }

std::string notAFileText(std::string_view path) { return "not a file: " + std::string(path); }

std::string tooBigText(std::string_view path) { return "too big: " + std::string(path); }

} // namespace kamuro::host
