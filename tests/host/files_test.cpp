#include "host/files.h"
#include "host/host_error.h"
#include "host/os_error.h"
#include "host/stop_request.h"
#include "tests/host/host_test_support.h"
#include "tests/support/bytes_read.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace kamuro::host;
using kamuro::test::bytesReadSoFar;

namespace {

using namespace kamuro::host::test;

// ---- Helpers ---------------------------------------------------------------

// The message of the HostError that `call` throws; "" when it does not throw.
std::string failureOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const HostError& error) {
        return error.what();
    }
    return "";
}

// What a shell command line prints.
std::string commandOutput(const std::string& command)
{
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
        ::pclose(pipe);
    }
    return output;
}

ino_t inodeOf(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

std::string repeat(const std::string& piece, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i) out += piece;
    return out;
}

// Runs `probe` as a user the folder permissions apply to: root passes every
// permission check, so as root the probe runs in a child process that first
// becomes "nobody". The probe answers a text; the child hands it back.
std::string runWithoutPrivileges(const std::function<std::string()>& probe)
{
    if (::geteuid() != 0) return probe();
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return "pipe failed";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        std::string answer;
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            answer = "setuid failed";
        else
            answer = probe();
        const ssize_t written = ::write(pipeEnds[1], answer.data(), answer.size());
        ::_exit(written == static_cast<ssize_t>(answer.size()) ? 0 : 1);
    }
    ::close(pipeEnds[1]);
    std::string answer;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0) answer.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return answer;
}

std::string describe(const DirCheck& check)
{
    return std::string(check.exists ? "exists" : "missing") + "," + (check.writable ? "writable" : "read-only") + "," +
           check.error.value_or("null");
}

// Puts a folder first on PATH for the life of the guard.
class PathGuard {
public:
    explicit PathGuard(const std::string& first)
    {
        const char* old = std::getenv("PATH");
        m_hadPath = old != nullptr;
        if (old) m_oldPath = old;
        const std::string path = m_hadPath ? first + ":" + m_oldPath : first;
        ::setenv("PATH", path.c_str(), 1);
    }
    ~PathGuard()
    {
        if (m_hadPath)
            ::setenv("PATH", m_oldPath.c_str(), 1);
        else
            ::unsetenv("PATH");
    }
    PathGuard(const PathGuard&) = delete;
    PathGuard& operator=(const PathGuard&) = delete;

private:
    bool m_hadPath = false;
    std::string m_oldPath;
};

// A stand-in xdg-open in its own folder that records how many arguments it
// got and its first argument into `record` (written whole, then renamed).
class StandInOpener {
public:
    StandInOpener()
    {
        fs::create_directory(m_folder / "bin");
        m_record = m_folder / "record.txt";
        const std::string script = "#!/bin/sh\n"
                                   "printf '%s\\n%s' \"$#\" \"$1\" > '" +
                                   m_record +
                                   ".part'\n"
                                   "mv '" +
                                   m_record + ".part' '" + m_record + "'\n";
        writeBytes(program(), script);
        fs::permissions(program(), fs::perms::owner_all);
    }
    std::string binFolder() const { return m_folder / "bin"; }
    std::string program() const { return m_folder / "bin/xdg-open"; }

    // "{count}\n{first argument}" once the stand-in has run; "" if it has
    // not within ten seconds (or the given time).
    std::string awaitRecord() const { return awaitRecordWithin(std::chrono::seconds(10)); }
    std::string awaitRecordWithin(std::chrono::milliseconds limit) const
    {
        for (auto waited = std::chrono::milliseconds(0); waited < limit; waited += std::chrono::milliseconds(10)) {
            if (fs::exists(m_record)) return readBytes(m_record);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return "";
    }

private:
    TempFolder m_folder;
    std::string m_record;
};

// A stand-in opener first on PATH and a fresh folder: open_path and reveal
// start the opener, which must never be the real one in a test.
class FilesOpener : public ::testing::Test {
protected:
    StandInOpener opener;
    PathGuard path{opener.binFolder()};
    TempFolder dir;
};

// ---- Portable rules --------------------------------------------------------

TEST(FilesNames, AcceptsAndRefusesByTheNameRule)
{
    struct Case {
        std::string name;
        bool accepted;
    };
    const Case kCases[] = {
        {"0087x084x1.nc", true},
        {"Стол 1.prn", true},
        {"a", true},
        {"name with spaces and.more.dots", true},
        {"name.", true},
        {" leading space", true},
        {"a\u00A0b", true}, // U+00A0 is above the refused range
        {"emoji \U0001F600.txt", true},
        {std::string(120, 'a'), true},        // 120 bytes
        {std::string(121, 'a'), false},       // 121 bytes
        {repeat("ж", 60), true},              // 60 Cyrillic letters = 120 bytes
        {repeat("ж", 61), false},             // 122 bytes
        {std::string(119, 'a') + "ж", false}, // 121 bytes, 120 characters
        {std::string(118, 'a') + "ж", true},  // 120 bytes
        {repeat("€", 40), true},              // 3-byte letters, 120 bytes
        {repeat("\U0001F600", 30), true},     // 4-byte letters, 120 bytes
        {repeat("\U0001F600", 30) + "a", false},
        {"", false},
        {".hidden", false},
        {"..\\x.txt", false},
        {"a:b", false},
        {"a\tb", false},
        {"a\"b", false},
        {"a*b", false},
        {"a/b", false},
        {"a<b", false},
        {"a>b", false},
        {"a?b", false},
        {"a\\b", false},
        {"a|b", false},
        {std::string("a\0b", 3), false},
        {"a\x1F", false},
        {"a\x7F", false},
        {"a\u0080", false},
        {"a\u0085b", false},
        {"a\u009F", false},
        {"a\xFF", false},         // not UTF-8
        {"a\xC0\xAF", false},     // overlong "/"
        {"a\xED\xA0\x80", false}, // surrogate
        {"a\xD0", false},         // cut sequence
        // Windows device names, refused on every system: machine folders
        // are often shares that Windows PCs open.
        {"CON", false},
        {"nul.txt", false},
        {"Com1.nc", false},
        {"LPT9.prn", false},
        {"AUX .nc", false},
        {"prn.tar.gz", false},
        {"CONSOLE.nc", true},
        {"COM10", true},
        {"_CON.nc", true},
    };
    for (std::size_t i = 0; i < std::size(kCases); ++i) {
        const Case& c = kCases[i];
        SCOPED_TRACE("case " + std::to_string(i) + ": " + c.name);
        EXPECT_EQ(isAcceptedFileName(c.name), c.accepted);
        // HostError carries its message as a C string, so a NUL ends it.
        const std::string refused = "bad file name: " + c.name;
        EXPECT_EQ(failureOf([&] { checkFileName(c.name); }), c.accepted ? "" : std::string(refused.c_str()));
    }
}

TEST(FilesNames, FixedNames)
{
    EXPECT_EQ(temporaryFileName("0087x084x1.nc"), ".0087x084x1.nc.kamuro-part");
    EXPECT_EQ(temporaryFileName("Стол 1.prn"), ".Стол 1.prn.kamuro-part");
    EXPECT_EQ(kProbeFileName, ".kamuro-check");
    EXPECT_EQ(kProbeFileContent, "ok");
}

TEST(FilesRules, JoinsFolderAndName)
{
    struct Case {
        std::string folder, name;
        PathStyle style;
        std::string joined;
    };
    const Case kCases[] = {
        {"/srv/cnc", "x.nc", PathStyle::Posix, "/srv/cnc/x.nc"},
        {"/srv/cnc/", "x.nc", PathStyle::Posix, "/srv/cnc/x.nc"},
        {"/", "x.nc", PathStyle::Posix, "/x.nc"},
        {"cnc", "x.nc", PathStyle::Posix, "cnc/x.nc"},
        {"", "x.nc", PathStyle::Posix, "x.nc"},
        {"cnc\\", "x.nc", PathStyle::Posix, "cnc\\/x.nc"},
        {"D:\\CNC", "x.nc", PathStyle::Windows, "D:\\CNC\\x.nc"},
        {"D:\\CNC\\", "x.nc", PathStyle::Windows, "D:\\CNC\\x.nc"},
        {"D:/CNC/", "x.nc", PathStyle::Windows, "D:/CNC/x.nc"},
        {"\\\\server\\share", "Стол 1.prn", PathStyle::Windows, "\\\\server\\share\\Стол 1.prn"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(joinPath(c.folder, c.name, c.style), c.joined);
    }
}

TEST(FilesRules, ReadLimitIs64MiB)
{
    EXPECT_EQ(kMaxReadFileBytes, 67108864u);
    EXPECT_FALSE(isTooBigToRead(0));
    EXPECT_FALSE(isTooBigToRead(67108864));
    EXPECT_TRUE(isTooBigToRead(67108865));
}

TEST(FilesRules, PdfExtensionIgnoresCase)
{
    EXPECT_TRUE(hasPdfExtension("/out/LABELS-17.PDF"));
    EXPECT_TRUE(hasPdfExtension("/out/labels.pdf"));
    EXPECT_TRUE(hasPdfExtension("/Out/Этикетки.Pdf"));
    EXPECT_FALSE(hasPdfExtension("/out/labels.prn"));
    EXPECT_FALSE(hasPdfExtension("/out/labels.pdf "));
    EXPECT_FALSE(hasPdfExtension("/out/labelspdf"));
    EXPECT_FALSE(hasPdfExtension("pdf"));
    EXPECT_FALSE(hasPdfExtension(""));
}

TEST(FilesRules, ContainingFolder)
{
    struct Case {
        std::string path, folder;
    };
    const Case kCases[] = {
        {"/out/labels/a.pdf", "/out/labels"},
        {"/out/labels//a.pdf", "/out/labels"},
        {"/out/labels/", "/out"},
        {"/a.pdf", "/"},
        {"/", "/"},
        {"a.pdf", "."},
        {"", "."},
        {"out/my \"x\" folder/a b.pdf", "out/my \"x\" folder"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(containingFolder(c.path), c.folder);
    }
}

TEST(FilesOsError, StrerrorWithTheCode)
{
    EXPECT_EQ(osErrorText(ENOENT), "No such file or directory (os error 2)");
    EXPECT_EQ(osErrorText(EACCES), "Permission denied (os error 13)");
    EXPECT_EQ(osErrorText(EISDIR), "Is a directory (os error 21)");
    EXPECT_EQ(osErrorText(99999), "Unknown error 99999 (os error 99999)");
}

// ---- write_file ------------------------------------------------------------

TEST(FilesWrite, WritesIntoTheTrimmedFolder)
{
    TempFolder dir;
    const std::string bytes("G0 X1\n\0\xFF", 8);
    const std::string answer = writeFileService("  " + dir.str() + "  ", "Стол 1.prn", bytes);
    EXPECT_EQ(answer, dir.str() + "/Стол 1.prn");
    EXPECT_EQ(readBytes(answer), bytes);
    EXPECT_FALSE(fs::exists(dir / ".Стол 1.prn.kamuro-part"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(FilesWrite, FolderEndingWithSeparatorGetsNoSecond)
{
    TempFolder dir;
    EXPECT_EQ(writeFileService(dir.str() + "/", "a.nc", "x"), dir.str() + "/a.nc");
}

TEST(FilesWrite, EmptyDataGivesAnEmptyFile)
{
    TempFolder dir;
    const std::string answer = writeFileService(dir.str(), "empty.nc", "");
    EXPECT_TRUE(fs::is_regular_file(answer));
    EXPECT_EQ(fs::file_size(answer), 0u);
}

TEST(FilesWrite, ReplacesAnExistingFileInOneStep)
{
    TempFolder dir;
    const std::string target = dir / "0087x084x1.nc";
    writeBytes(target, "old content");
    const ino_t oldInode = inodeOf(target);
    // A reader that opened the old file keeps reading the old bytes whole:
    // the new bytes went into another file that was renamed over the name.
    const int reader = ::open(target.c_str(), O_RDONLY);
    ASSERT_GE(reader, 0);

    EXPECT_EQ(writeFileService(dir.str(), "0087x084x1.nc", "new"), target);

    EXPECT_EQ(readBytes(target), "new");
    EXPECT_NE(inodeOf(target), oldInode);
    char buffer[64] = {};
    const ssize_t n = ::read(reader, buffer, sizeof buffer);
    ::close(reader);
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(n > 0 ? n : 0)), "old content");
}

TEST(FilesWrite, WritesThroughTheTemporaryNameAndRenamesIt)
{
    TempFolder dir;
    // A temporary file left behind by a failed write: the next write of the
    // name empties that very file, fills it and renames it to the name.
    const std::string leftover = dir / ".0087x084x1.nc.kamuro-part";
    writeBytes(leftover, "half a file from an earlier failure");
    const ino_t leftoverInode = inodeOf(leftover);

    const std::string answer = writeFileService(dir.str(), "0087x084x1.nc", "whole");

    EXPECT_EQ(readBytes(answer), "whole");
    EXPECT_EQ(inodeOf(answer), leftoverInode);
    EXPECT_FALSE(fs::exists(leftover));
}

// What may be planted in a shared folder at a name the agent opens. Before
// they were refused, a FIFO held open(2) forever and a link was followed.
enum class Planted { Fifo, LinkToDevice, LinkToFileOutside, Folder };

struct PlantedCase {
    const char* why;
    Planted what;
};

const PlantedCase kPlanted[] = {
    {"a FIFO no one writes: open(2) would wait for a writer forever", Planted::Fifo},
    {"a link to /dev/zero: an endless read, a device written to", Planted::LinkToDevice},
    {"a link to a file outside the folder: never read or written through", Planted::LinkToFileOutside},
    {"a folder", Planted::Folder},
};

// Puts `what` at `path`; a link to a file outside points into `outside`.
void plant(Planted what, const std::string& path, const TempFolder& outside)
{
    switch (what) {
    case Planted::Fifo: ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); break;
    case Planted::LinkToDevice: fs::create_symlink("/dev/zero", path); break;
    case Planted::LinkToFileOutside:
        writeBytes(outside / "outside.txt", "untouched");
        fs::create_symlink(outside / "outside.txt", path);
        break;
    case Planted::Folder: fs::create_directory(path); break;
    }
}

// Whether what was planted at `path` is still there as it was.
bool stillPlanted(Planted what, const std::string& path, const TempFolder& outside)
{
    switch (what) {
    case Planted::Fifo: return fs::is_fifo(fs::symlink_status(path));
    case Planted::LinkToDevice: return fs::is_symlink(fs::symlink_status(path));
    case Planted::LinkToFileOutside:
        return fs::is_symlink(fs::symlink_status(path)) && readBytes(outside / "outside.txt") == "untouched";
    case Planted::Folder: return fs::is_directory(fs::symlink_status(path));
    }
    return false;
}

TEST(FilesWrite, AnythingButAFileAtTheTemporaryNameOrTheNameIsRefusedAtOnce)
{
    // Planted at the temporary name, the old file stays; planted at the
    // name itself, the temporary file written meanwhile is removed.
    for (const char* at : {".a.nc.kamuro-part", "a.nc"}) {
        for (const PlantedCase& c : kPlanted) {
            SCOPED_TRACE(std::string(at) + ": " + c.why);
            TempFolder dir;
            TempFolder outside;
            const std::string path = dir / at;
            const std::string other = dir / (at == std::string("a.nc") ? ".a.nc.kamuro-part" : "a.nc");
            writeBytes(dir / "a.nc", "old");
            fs::remove(dir / at);
            plant(c.what, path, outside);

            EXPECT_EQ(failureOf([&] { writeFileService(dir.str(), "a.nc", "new"); }), "not a file: " + path);
            EXPECT_TRUE(stillPlanted(c.what, path, outside));
            if (other == dir / "a.nc") {
                EXPECT_EQ(readBytes(other), "old");
            } else {
                EXPECT_FALSE(fs::exists(fs::symlink_status(other)));
            }
        }
    }
}

TEST(FilesRead, AnythingButAFileIsNotAFileForReadDigestAndTheFolderProbe)
{
    for (const PlantedCase& c : kPlanted) {
        SCOPED_TRACE(c.why);
        TempFolder dir;
        TempFolder outside;
        const std::string path = dir / "a.nc";
        const std::string probe = dir / ".kamuro-check";
        plant(c.what, path, outside);
        plant(c.what, probe, outside);

        EXPECT_EQ(failureOf([&] { readFileService(dir.str(), "a.nc"); }), "not a file: " + path);
        EXPECT_EQ(failureOf([&] { fileDigestService(dir.str(), "a.nc"); }), "not a file: " + path);
        EXPECT_EQ(describe(checkDirService(dir.str())), "exists,read-only,not a file: " + probe);
        EXPECT_TRUE(stillPlanted(c.what, path, outside));
        EXPECT_TRUE(stillPlanted(c.what, probe, outside));
    }
}

TEST(FilesWrite, MissingFolderFailsWithTheTrimmedText)
{
    TempFolder dir;
    const std::string missing = dir / "missing";
    EXPECT_EQ(failureOf([&] { writeFileService(" " + missing + "\t", "a.nc", "x"); }), "no folder: " + missing);
    EXPECT_EQ(failureOf([&] { writeFileService("", "a.nc", "x"); }), "no folder: ");
    EXPECT_FALSE(fs::exists(missing));
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(FilesWrite, FolderUnderAFileCannotBeWrittenByAnyone)
{
    TempFolder dir;
    const std::string file = dir / "plain.txt";
    writeBytes(file, "x");
    EXPECT_EQ(failureOf([&] { writeFileService(file + "/sub", "a.nc", "x"); }), "no folder: " + file + "/sub");
    EXPECT_EQ(failureOf([&] { writeFileService(file, "a.nc", "x"); }), "no folder: " + file);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(FilesWrite, NameIsCheckedBeforeTheFolder)
{
    EXPECT_EQ(failureOf([] { writeFileService("/no/such/folder", "..\\x.txt", "x"); }), "bad file name: ..\\x.txt");
    EXPECT_EQ(failureOf([] { writeFileService("/no/such/folder", "", "x"); }), "bad file name: ");
}

TEST(FilesWrite, ReadOnlyFolderFailsWithTheSystemText)
{
    TempFolder base;
    fs::permissions(base.path(), fs::perms::all & ~fs::perms::others_write & ~fs::perms::group_write);
    const std::string folder = base / "read-only";
    fs::create_directory(folder);
    writeBytes(folder + "/a.nc", "old");
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(folder + "/a.nc", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

    const std::string answer = runWithoutPrivileges(
        [&] { return failureOf([&] { writeFileService(folder, "a.nc", "new"); }); });
    EXPECT_EQ(answer, "Permission denied (os error 13)");
    EXPECT_EQ(readBytes(folder + "/a.nc"), "old");
    EXPECT_FALSE(fs::exists(folder + "/.a.nc.kamuro-part"));
}

TEST(FilesWrite, DeviceNamesNeverReachTheFileSystem)
{
    TempFolder dir;
    for (const char* name : {"NUL", "con.nc", "Lpt1.prn"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(failureOf([&] { writeFileService(dir.str(), name, "x"); }), std::string("bad file name: ") + name);
        EXPECT_EQ(failureOf([&] { readFileService(dir.str(), name); }), std::string("bad file name: ") + name);
        EXPECT_EQ(failureOf([&] { fileDigestService(dir.str(), name); }), std::string("bad file name: ") + name);
    }
    EXPECT_TRUE(fs::is_empty(dir.str())) << "no temporary file either";
}

// ---- file_digest -----------------------------------------------------------

TEST(FilesDigest, AnyFileIsDigestedWithoutTheReadLimit)
{
    TempFolder dir;
    writeBytes(dir / "small.nc", "G0 X0\n");
    const std::string big = dir / "big.nc";
    writeBytes(big, "");
    fs::resize_file(big, kMaxReadFileBytes + 1); // sparse, above read_file's limit
    writeBytes(dir / "empty.nc", "");
    for (const char* name : {"small.nc", "big.nc", "empty.nc"}) {
        SCOPED_TRACE(name);
        // sha256sum: an independent digest of the same file.
        const std::string path = dir / name;
        const std::string expected = commandOutput("sha256sum '" + path + "'").substr(0, 64);
        EXPECT_EQ(fileDigestService(" " + dir.str() + " ", name), expected);
    }
    EXPECT_EQ(failureOf([&] { readFileService(dir.str(), "big.nc"); }), "too big: " + big);
}

TEST(FilesDigest, AFileBeyondTheLargestTheAgentWritesIsNamedBySizeUnread)
{
    struct Case {
        const char* why;
        std::uint64_t size;
        bool hashed;
    };
    const Case kCases[] = {
        {"the largest file a poll answer can carry is hashed", kMaxDigestBytes, true},
        {"one byte more is no file the agent wrote", kMaxDigestBytes + 1, false},
        {"a sparse 1 TiB file took an hour to hash", std::uint64_t{1} << 40, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        TempFolder dir;
        const std::string path = dir / "a.nc";
        writeBytes(path, "");
        fs::resize_file(path, c.size); // sparse: no disk
        const std::uint64_t before = bytesReadSoFar();
        const std::optional<std::string> answer = fileDigestService(dir.str(), "a.nc");
        const std::uint64_t read = bytesReadSoFar() - before;
        if (c.hashed) {
            EXPECT_EQ(answer, commandOutput("sha256sum '" + path + "'").substr(0, 64));
        } else {
            EXPECT_EQ(answer, "size:" + std::to_string(c.size));
            EXPECT_LT(read, 65536u) << "the file itself was read";
        }
    }
}

TEST(FilesDigest, AStopRequestEndsAHashAReadOrAWriteBetweenPieces)
{
    TempFolder dir;
    writeBytes(dir / "a.nc", std::string(4 * kReadPieceBytes, 'x'));
    requestStop();
    const std::string digest = failureOf([&] { fileDigestService(dir.str(), "a.nc"); });
    const std::string read = failureOf([&] { readFileService(dir.str(), "a.nc"); });
    const std::string bytes(kWritePieceBytes + 1, 'y');
    const std::string write = failureOf([&] { writeFileService(dir.str(), "a.nc", bytes); });
    clearStopRequest();
    EXPECT_EQ(digest, kStopped);
    EXPECT_EQ(read, kStopped);
    EXPECT_EQ(write, kStopped);
    EXPECT_EQ(readFileService(dir.str(), "a.nc"), std::string(4 * kReadPieceBytes, 'x'));
}

TEST(FilesDigest, MissingFolderOrFileGivesNoneAndAFolderIsNotAFile)
{
    TempFolder dir;
    EXPECT_EQ(fileDigestService(dir.str(), "missing.nc"), std::nullopt);
    EXPECT_EQ(fileDigestService(dir / "missing", "a.nc"), std::nullopt);
    fs::create_directory(dir / "sub.nc");
    EXPECT_EQ(failureOf([&] { fileDigestService(dir.str(), "sub.nc"); }), "not a file: " + dir.str() + "/sub.nc");
    EXPECT_EQ(failureOf([] { fileDigestService("/tmp", "a:b"); }), "bad file name: a:b");
}

// ---- read_file -------------------------------------------------------------

TEST(FilesRead, MissingFileOrFolderGivesNone)
{
    TempFolder dir;
    EXPECT_EQ(readFileService(dir.str(), "missing.nc"), std::nullopt);
    EXPECT_EQ(readFileService(dir / "missing", "a.nc"), std::nullopt);
    writeBytes(dir / "plain.txt", "x");
    EXPECT_EQ(readFileService(dir / "plain.txt", "a.nc"), std::nullopt);
}

TEST(FilesRead, EmptyFileGivesEmptyText)
{
    TempFolder dir;
    writeBytes(dir / "empty.nc", "");
    const std::optional<std::string> bytes = readFileService(dir.str(), "empty.nc");
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(*bytes, "");
}

TEST(FilesRead, ReadsAllBytesFromTheTrimmedFolder)
{
    TempFolder dir;
    const std::string content("G1 X10\r\n\0\xFF\xFE end", 15);
    writeBytes(dir / "Стол 1.prn", content);
    EXPECT_EQ(readFileService("\u00A0 " + dir.str() + "/ \n", "Стол 1.prn"), content);
}

TEST(FilesRead, FolderIsNotAFile)
{
    TempFolder dir;
    fs::create_directory(dir / "sub.nc");
    EXPECT_EQ(failureOf([&] { readFileService(" " + dir.str(), "sub.nc"); }), "not a file: " + dir.str() + "/sub.nc");
}

TEST(FilesRead, BadNameIsRefused)
{
    EXPECT_EQ(failureOf([] { readFileService("/no/such/folder", ".kamuro-check"); }), "bad file name: .kamuro-check");
    EXPECT_EQ(failureOf([] { readFileService("/tmp", "a:b"); }), "bad file name: a:b");
}

TEST(FilesRead, ExactlyTheLimitIsReadOneByteMoreIsTooBig)
{
    TempFolder dir;
    const std::string path = dir / "big.prn";
    writeBytes(path, "");
    fs::resize_file(path, kMaxReadFileBytes); // sparse: no memory, little disk
    {
        const std::optional<std::string> bytes = readFileService(dir.str(), "big.prn");
        ASSERT_TRUE(bytes.has_value());
        EXPECT_EQ(bytes->size(), kMaxReadFileBytes);
    }
    fs::resize_file(path, kMaxReadFileBytes + 1);
    EXPECT_EQ(failureOf([&] { readFileService(dir.str(), "big.prn"); }), "too big: " + path);
}

TEST(FilesRead, UnreadableFileFailsWithTheSystemText)
{
    TempFolder base;
    fs::permissions(base.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
    const std::string path = base / "secret.nc";
    writeBytes(path, "x");
    fs::permissions(path, fs::perms::none);
    const std::string answer = runWithoutPrivileges(
        [&] { return failureOf([&] { readFileService(base.str(), "secret.nc"); }); });
    EXPECT_EQ(answer, "Permission denied (os error 13)");
}

// ---- check_dir -------------------------------------------------------------

TEST(FilesCheckDir, WritableFolderLeavesNoProbe)
{
    TempFolder dir;
    EXPECT_EQ(describe(checkDirService(" " + dir.str() + " ")), "exists,writable,null");
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(FilesCheckDir, MissingFolderOrFileOrEmptyText)
{
    TempFolder dir;
    writeBytes(dir / "plain.txt", "x");
    EXPECT_EQ(describe(checkDirService(dir / "missing")), "missing,read-only,null");
    EXPECT_EQ(describe(checkDirService(dir / "plain.txt")), "missing,read-only,null");
    EXPECT_EQ(describe(checkDirService(dir / "plain.txt/sub")), "missing,read-only,null");
    EXPECT_EQ(describe(checkDirService("")), "missing,read-only,null");
    EXPECT_EQ(describe(checkDirService(" \t ")), "missing,read-only,null");
}

TEST(FilesCheckDir, ReadOnlyFolderIsAccessDenied)
{
    TempFolder base;
    fs::permissions(base.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
    const std::string folder = base / "read-only";
    fs::create_directory(folder);
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    const std::string answer = runWithoutPrivileges([&] { return describe(checkDirService(folder)); });
    EXPECT_EQ(answer, "exists,read-only,Permission denied (os error 13)");
    EXPECT_TRUE(fs::is_empty(folder));
}

// ---- open_path and reveal --------------------------------------------------

TEST_F(FilesOpener, HandsTheExactPathToTheOpener)
{
    const std::string file = dir / "it's \"my\" $HOME label; 17.PDF";
    writeBytes(file, "%PDF-1.4");

    openPathService(file);
    EXPECT_EQ(opener.awaitRecord(), "1\n" + file);
}

TEST_F(FilesOpener, OnlyAnExistingPdfFile)
{
    writeBytes(dir / "labels.prn", "x");
    writeBytes(dir / "real.pdf", "x");
    fs::create_symlink(dir / "real.pdf", dir / "link.pdf");
    fs::create_directory(dir / "folder.pdf");
    for (const char* name : {"labels.prn", "missing.pdf", "link.pdf", "folder.pdf"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(failureOf([&] { openPathService(dir / name); }), "only a PDF the app saved");
    }
}

TEST(FilesOpen, OpenerThatCannotStartGivesTheSystemText)
{
    TempFolder dir;
    writeBytes(dir / "a.pdf", "x");
    TempFolder emptyBin;
    const char* old = std::getenv("PATH");
    const std::string oldPath = old ? old : "";
    ::setenv("PATH", emptyBin.str().c_str(), 1);
    const std::string missing = failureOf([&] { openPathService(dir / "a.pdf"); });
    const std::string revealMissing = failureOf([&] { revealService(dir / "a.pdf"); });
    writeBytes(emptyBin / "xdg-open", "#!/bin/sh\n");
    fs::permissions(emptyBin / "xdg-open", fs::perms::owner_read | fs::perms::owner_write);
    const std::string notExecutable = failureOf([&] { openPathService(dir / "a.pdf"); });
    if (old)
        ::setenv("PATH", oldPath.c_str(), 1);
    else
        ::unsetenv("PATH");

    EXPECT_EQ(missing, "No such file or directory (os error 2)");
    EXPECT_EQ(revealMissing, "No such file or directory (os error 2)");
    EXPECT_EQ(notExecutable, "Permission denied (os error 13)");
}

// An opener that ends unsuccessfully (xdg-open: 3 when the desktop has no
// program for PDF files) is told apart from one that opened the file.
TEST(FilesOpen, AnOpenerThatEndsUnsuccessfullySaysHow)
{
    struct Case {
        const char* script; // the stand-in xdg-open's body
        const char* failure;
    };
    const Case kCases[] = {
        {"exit 0", ""},
        {"exit 3", "xdg-open ended with code 3"},
        {"exit 4", "xdg-open ended with code 4"},
        {"kill -TERM $$", "xdg-open was stopped by signal 15"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.script);
        TempFolder dir;
        writeBytes(dir / "a.pdf", "%PDF-1.4");
        TempFolder bin;
        writeBytes(bin / "xdg-open", std::string("#!/bin/sh\n") + c.script + "\n");
        fs::permissions(bin / "xdg-open", fs::perms::owner_all);
        PathGuard path(bin.str());
        EXPECT_EQ(failureOf([&] { openPathService(dir / "a.pdf"); }), c.failure);
    }
}

TEST_F(FilesOpener, RevealOpensTheContainingFolderOfAMissingFile)
{
    const std::string folder = dir / "my \"quoted\" folder 'x'";
    revealService(folder + "/no such file.pdf");
    EXPECT_EQ(opener.awaitRecord(), "1\n" + folder);
}

TEST(FilesReveal, PathStartingWithADashIsNotAnOption)
{
    StandInOpener opener;
    PathGuard path(opener.binFolder());
    revealService("-rf/a.pdf");
    EXPECT_EQ(opener.awaitRecord(), "1\n./-rf");
}

// A path holding a NUL names nothing, whatever the part before the NUL
// names: the services never hand it to the system cut short.
TEST_F(FilesOpener, PathsHoldingANulNameNothing)
{
    writeBytes(dir / "run.sh", "#!/bin/sh\n");
    writeBytes(dir / "real.nc", "real");
    const std::string nul(1, '\0');
    struct Case {
        const char* what;
        std::function<std::string()> answer;
        std::string expected;
    };
    const Case kCases[] = {
        {"open_path", [&] { return failureOf([&] { openPathService(dir / "run.sh" + nul + ".pdf"); }); },
         "only a PDF the app saved"},
        {"reveal", [&] { return failureOf([&] { revealService(dir / "run.sh" + nul + "/a.pdf"); }); },
         "Invalid argument (os error 22)"},
        {"write_file", [&] { return failureOf([&] { writeFileService(dir.str() + nul + "/x", "a.nc", "x"); }); },
         "Invalid argument (os error 22)"},
        {"read_file", [&] { return readFileService(dir / "real.nc" + nul, "a.nc").value_or("null"); }, "null"},
        {"check_dir", [&] { return describe(checkDirService(dir.str() + nul + "/missing")); },
         "missing,read-only,null"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.answer(), c.expected);
    }
    EXPECT_EQ(readBytes(dir / "real.nc"), "real");
    EXPECT_FALSE(fs::exists(dir / "a.nc"));
    EXPECT_EQ(opener.awaitRecordWithin(std::chrono::milliseconds(300)), "");
}

} // namespace
