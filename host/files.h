#pragma once
// Folder and file services behind write_file, read_file, file_digest,
// check_dir, open_path and reveal: the portable rules (names, folder texts, limits,
// fixed names, failure texts) and the services of this platform.
//
// Every failure is a HostError whose message is the exact text the command
// answers; system failures carry osErrorText (host/os_error.h).

#include "host/host_services.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kamuro::host {

// Fixed names and limits.
inline constexpr std::size_t kMaxFileNameBytes = 120;          // UTF-8 bytes of a file name
inline constexpr std::uint64_t kMaxReadFileBytes = 67'108'864; // 64 MiB; a file of exactly this size is read
// The largest file file_digest hashes: 72 MiB, the most a 96 MiB poll answer
// can carry as Base64, so no file the agent wrote is larger. A larger file
// is answered by its size alone, without a byte read.
inline constexpr std::uint64_t kMaxDigestBytes = 75'497'472;
inline constexpr std::string_view kSizeMarkPrefix = "size:";
inline constexpr std::string_view kTemporaryFileSuffix = ".kamuro-part";
inline constexpr std::string_view kProbeFileName = ".kamuro-check";
inline constexpr std::string_view kProbeFileContent = "ok";
inline constexpr std::string_view kOnlySavedPdfText = "only a PDF the app saved";

// ---- Portable rules -------------------------------------------------------

// A file name is 1 to 120 bytes of well-formed UTF-8, does not begin with
// ".", holds none of " * / : < > ? \ | nor U+0000-U+001F, U+007F-U+009F,
// and is no Windows device name (CON, NUL.txt, ...; core/device_names.h),
// which on Windows would open the device, on every system alike.
bool isAcceptedFileName(std::string_view name);
// Throws HostError("bad file name: {name}") when the name is refused.
void checkFileName(std::string_view name);

// How paths of a platform are joined: POSIX separates with "/", Windows with
// "\" and also accepts "/" at the end of the folder.
enum class PathStyle { Posix, Windows };
#ifdef _WIN32
inline constexpr PathStyle kNativePathStyle = PathStyle::Windows;
#else
inline constexpr PathStyle kNativePathStyle = PathStyle::Posix;
#endif

// The folder joined with the name: one separator between them, none added
// when the folder already ends with one; an empty folder gives the name.
std::string joinPath(std::string_view folder, std::string_view name, PathStyle style);

// "." + name + ".kamuro-part": where write_file puts the bytes before the
// rename, in the target folder.
std::string temporaryFileName(std::string_view name);

// Whether read_file refuses a file of `size` bytes as too big.
bool isTooBigToRead(std::uint64_t size);

// ---- Reading a file piece by piece ------------------------------------------
//
// Each platform reads a file through one function of this shape: it checks
// the name, opens the file in the trimmed folder without following a link
// and without waiting, refuses whatever is not a regular file (a folder, a
// link, a FIFO, a device) with "not a file: ", calls `opened` with the joined
// path and the size, then, unless `opened` answered false, hands the content
// to `take` a piece at a time. It answers false, having read nothing, when
// the file's attributes cannot be read.
inline constexpr std::size_t kReadPieceBytes = 256 * 1024;
// write_file hands the bytes to the system a piece at a time and ends with
// host::kStopped between pieces once a stop is requested.
inline constexpr std::size_t kWritePieceBytes = 1024 * 1024;
using FileOpened = std::function<bool(const std::string& path, std::uint64_t size)>;
using PieceTaker = std::function<void(std::string_view piece)>;
using PieceReader = bool (*)(std::string_view dir, std::string_view name, const FileOpened& opened,
                             const PieceTaker& take);

// read_file on top of a platform's reader: refuses a file above the read
// limit, before reading and if it grows past the limit while read.
std::optional<std::string> readWholeFile(std::string_view dir, std::string_view name, PieceReader read);
// file_digest on top of a platform's reader: the digest of a file up to
// kMaxDigestBytes, the size mark of a larger one. Both readers end with
// host::kStopped between pieces once a stop is requested.
std::optional<std::string> digestFile(std::string_view dir, std::string_view name, PieceReader read);

// "size:" and the decimal size: what file_digest answers for a file it does
// not hash. It is never a digest, so such a file is never taken for one the
// agent wrote, and a user who agreed to overwrite it agreed for that size.
std::string sizeMark(std::uint64_t size);

// Whether the path, lower-cased, ends with ".pdf".
bool hasPdfExtension(std::string_view path);

// The folder that holds a POSIX path: "/a/b/c.pdf" -> "/a/b", "c.pdf" -> ".",
// "/c.pdf" -> "/"; trailing "/" are ignored. Nothing else is normalised.
std::string containingFolder(std::string_view path);

// Windows reparse tags (winnt.h) of the two kinds of reparse point that are
// links: a symbolic link and a mount point (junction).
inline constexpr std::uint32_t kReparseTagSymlink = 0xA000000C;    // IO_REPARSE_TAG_SYMLINK
inline constexpr std::uint32_t kReparseTagMountPoint = 0xA0000003; // IO_REPARSE_TAG_MOUNT_POINT

// Whether a reparse point with this tag is a link to another path. Every
// other tag marks a file of its own that a filter serves (cloud files of a
// synced Documents folder, deduplicated or compressed files) and is no link.
bool isLinkReparseTag(std::uint32_t tag);

// Failure texts; the value is written as given.
std::string badFileNameText(std::string_view name); // "bad file name: {name}"
std::string noFolderText(std::string_view folder);  // "no folder: {folder}"
std::string notAFileText(std::string_view path);    // "not a file: {path}"
std::string tooBigText(std::string_view path);      // "too big: {path}"

// ---- Services of this platform (files_posix.cpp) --------------------------
//
// A path holding a NUL names nothing (host/system_names.h): write_file and
// reveal fail with the system's invalid-name text, read_file answers none,
// check_dir reports no folder and open_path refuses it as not a saved PDF.

// write_file: checks the name, trims the folder, writes the bytes into the
// temporary file in that folder and renames it over `name`, so the target
// never holds partial content. Answers the joined path. Throws "bad file
// name: ", "no folder: ", "not a file: " (something other than a regular
// file at the temporary name or at `name`), host::kStopped or the system
// error text.
std::string writeFileService(std::string_view dir, std::string_view name, std::string_view bytes);

// read_file: the bytes of the regular file, or none when its attributes
// cannot be read (missing file or folder, no access). Throws "bad file
// name: ", "not a file: " (also for a link or a FIFO), "too big: ",
// host::kStopped or the system error text of the read.
std::optional<std::string> readFileService(std::string_view dir, std::string_view name);

// file_digest: the SHA-256 of the file as 64 lower-case hexadecimal digits,
// read in pieces and so without read_file's size limit, or the size mark of
// a file above kMaxDigestBytes; none when the file's attributes cannot be
// read, as for read_file. Throws "bad file name: ", "not a file: ",
// host::kStopped or the system error text of the read.
std::optional<std::string> fileDigestService(std::string_view dir, std::string_view name);

// check_dir: whether the trimmed folder exists and takes a probe file.
// Never throws for a problem of the folder; it is reported in the record.
DirCheck checkDirService(std::string_view dir);

// open_path: hands an existing regular (not linked) .pdf file to the desktop
// opener (xdg-open) and gives it a moment to say it found no program for
// the file (host/opener.h; on Windows explorer opens it, and only its start
// is known). Throws "only a PDF the app saved", the system error text of
// the start, or the opener's unsuccessful end.
void openPathService(std::string_view path);

// reveal: opens the folder that holds `path` with the desktop opener; the
// path is not checked. Throws the system error text of the start.
void revealService(std::string_view path);

} // namespace kamuro::host
