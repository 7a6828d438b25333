// powercut-fs MOUNTPOINT: a test file system that loses, on command, every
// write that was not synced, as a power cut does.
//
// Everything is held in memory in two versions: what programs see now (the
// live tree) and what a disk would hold after the power went off (the durable
// tree). Writing the line "cut" to MOUNTPOINT/.powercut drops the live tree
// and serves the durable one from then on; "sync" makes everything durable at
// once (for a test's own setup). Every request is answered on one thread, so
// a cut sees a still file system.
//
// The durability model is the strict POSIX one, the weakest that a real file
// system gives:
// - a file's bytes and mode become durable only through fsync or fdatasync
//   of that file; a file created and never synced is empty after a cut;
// - a name (create, rename, unlink, mkdir, rmdir) becomes durable only
//   through fsync of the folder that holds it; a rename between two folders
//   needs both synced.
// ext4 in its default mode also flushes a file renamed over another and
// orders metadata after data, which hides a missing fsync. The strict model
// does not: what survives it survives any of the file systems a workshop
// runs, and a program that replaces a file by a temporary and a rename, as
// ours does, is lost here exactly when it forgot a sync.
//
// Prints "mounted" once the mount is in place, or "cannot mount: ..." and
// ends with 1. SIGTERM or SIGINT unmounts and ends it.

#define FUSE_USE_VERSION 31

#include <fuse.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kControlPath = "/.powercut";
constexpr std::uint64_t kRootId = 1;
constexpr std::uint64_t kControlId = ~std::uint64_t{0};
// Unreachable nodes are dropped after this many changes of names.
constexpr int kChangesBetweenSweeps = 256;

struct Node {
    bool folder = false;
    mode_t mode = 0;
    std::string bytes;
    std::map<std::string, std::uint64_t> entries;
    timespec changed{};
    // What a disk would hold.
    mode_t durableMode = 0;
    std::string durableBytes;
    std::map<std::string, std::uint64_t> durableEntries;
};

struct Disk {
    std::map<std::uint64_t, Node> nodes;
    std::map<std::uint64_t, int> open; // node -> open handles
    std::uint64_t nextId = kRootId + 1;
    int changesSinceSweep = 0;
    std::string command; // a control line being written
};

Disk& disk()
{
    static Disk instance;
    return instance;
}

timespec now()
{
    timespec at{};
    ::clock_gettime(CLOCK_REALTIME, &at);
    return at;
}

std::vector<std::string> components(const char* path)
{
    std::vector<std::string> parts;
    std::string part;
    for (const char* at = path; *at; ++at) {
        if (*at == '/') {
            if (!part.empty()) parts.push_back(part);
            part.clear();
        } else {
            part += *at;
        }
    }
    if (!part.empty()) parts.push_back(part);
    return parts;
}

// The node at `path` in the live tree, or 0.
std::uint64_t find(const char* path)
{
    if (path && std::strcmp(path, kControlPath) == 0) return kControlId;
    std::uint64_t id = kRootId;
    for (const auto& part : components(path ? path : "")) {
        const Node& node = disk().nodes.at(id);
        const auto entry = node.entries.find(part);
        if (!node.folder || entry == node.entries.end()) return 0;
        id = entry->second;
    }
    return id;
}

// The node an operation is about: its open handle when it has one (an open
// file may have lost its name), else its path.
std::uint64_t subject(const char* path, const fuse_file_info* info)
{
    if (info && info->fh) return info->fh;
    return find(path);
}

// The folder that holds `path` and the last name in it; 0 when the folder
// does not exist.
std::pair<std::uint64_t, std::string> parentOf(const char* path)
{
    std::string text(path);
    const auto slash = text.find_last_of('/');
    const std::string folder = slash == 0 ? "/" : text.substr(0, slash);
    const std::uint64_t id = find(folder.c_str());
    if (id == 0 || id == kControlId || !disk().nodes.at(id).folder) return {0, {}};
    return {id, text.substr(slash + 1)};
}

void markReachable(std::uint64_t id, std::set<std::uint64_t>& seen)
{
    if (!seen.insert(id).second) return;
    const Node& node = disk().nodes.at(id);
    for (const auto& [name, child] : node.entries) markReachable(child, seen);
    for (const auto& [name, child] : node.durableEntries) markReachable(child, seen);
}

// Drops the nodes no tree names and no handle holds.
void sweep()
{
    std::set<std::uint64_t> seen;
    markReachable(kRootId, seen);
    for (const auto& [id, count] : disk().open) markReachable(id, seen);
    std::erase_if(disk().nodes, [&](const auto& item) { return !seen.count(item.first); });
    disk().changesSinceSweep = 0;
}

void namesChanged()
{
    if (++disk().changesSinceSweep >= kChangesBetweenSweeps) sweep();
}

void powerCut()
{
    for (auto& [id, node] : disk().nodes) {
        node.mode = node.durableMode;
        node.bytes = node.durableBytes;
        node.entries = node.durableEntries;
    }
    sweep();
}

void syncEverything()
{
    for (auto& [id, node] : disk().nodes) {
        node.durableMode = node.mode;
        node.durableBytes = node.bytes;
        node.durableEntries = node.entries;
    }
}

int runCommand(const std::string& line)
{
    if (line == "cut") {
        powerCut();
        std::printf("cut\n");
    } else if (line == "sync") {
        syncEverything();
    } else {
        return -EINVAL;
    }
    std::fflush(stdout);
    return 0;
}

std::uint64_t makeNode(bool folder, mode_t mode)
{
    const std::uint64_t id = disk().nextId++;
    Node& node = disk().nodes[id];
    node.folder = folder;
    // The node comes with its name: once the name is durable, so is the
    // mode it was made with.
    node.mode = node.durableMode = mode & 07777;
    node.changed = now();
    return id;
}

int getattr(const char* path, struct stat* st, fuse_file_info* info)
{
    std::memset(st, 0, sizeof *st);
    const std::uint64_t id = subject(path, info);
    if (id == 0) return -ENOENT;
    st->st_uid = ::getuid();
    st->st_gid = ::getgid();
    if (id == kControlId) {
        st->st_mode = S_IFREG | 0600;
        st->st_nlink = 1;
        return 0;
    }
    const Node& node = disk().nodes.at(id);
    st->st_ino = id;
    st->st_mode = (node.folder ? S_IFDIR : S_IFREG) | node.mode;
    st->st_nlink = node.folder ? 2 : 1;
    st->st_size = static_cast<off_t>(node.bytes.size());
    st->st_blksize = 4096;
    st->st_blocks = static_cast<blkcnt_t>((node.bytes.size() + 511) / 512);
    st->st_atim = st->st_mtim = st->st_ctim = node.changed;
    return 0;
}

int readdir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info* info, fuse_readdir_flags)
{
    const std::uint64_t id = subject(path, info);
    if (id == 0 || id == kControlId) return -ENOENT;
    const Node& node = disk().nodes.at(id);
    if (!node.folder) return -ENOTDIR;
    fill(buffer, ".", nullptr, 0, fuse_fill_dir_flags{});
    fill(buffer, "..", nullptr, 0, fuse_fill_dir_flags{});
    for (const auto& [name, child] : node.entries) fill(buffer, name.c_str(), nullptr, 0, fuse_fill_dir_flags{});
    return 0;
}

int opendir(const char* path, fuse_file_info* info)
{
    const std::uint64_t id = find(path);
    if (id == 0 || id == kControlId) return -ENOENT;
    if (!disk().nodes.at(id).folder) return -ENOTDIR;
    info->fh = id;
    ++disk().open[id];
    return 0;
}

int release(const char*, fuse_file_info* info)
{
    if (info->fh != kControlId && --disk().open[info->fh] <= 0) disk().open.erase(info->fh);
    return 0;
}

// Links a new node named by `path`.
int makeEntry(const char* path, bool folder, mode_t mode, std::uint64_t& made)
{
    const auto [parent, name] = parentOf(path);
    if (parent == 0) return -ENOENT;
    if (disk().nodes.at(parent).entries.count(name)) return -EEXIST;
    made = makeNode(folder, mode);
    Node& holder = disk().nodes.at(parent);
    holder.entries[name] = made;
    holder.changed = now();
    namesChanged();
    return 0;
}

int mkdir(const char* path, mode_t mode)
{
    std::uint64_t made = 0;
    return makeEntry(path, true, mode, made);
}

int removeEntry(const char* path, bool folder)
{
    const auto [parent, name] = parentOf(path);
    if (parent == 0) return -ENOENT;
    Node& holder = disk().nodes.at(parent);
    const auto entry = holder.entries.find(name);
    if (entry == holder.entries.end()) return -ENOENT;
    const Node& node = disk().nodes.at(entry->second);
    if (node.folder != folder) return folder ? -ENOTDIR : -EISDIR;
    if (folder && !node.entries.empty()) return -ENOTEMPTY;
    holder.entries.erase(entry);
    holder.changed = now();
    namesChanged();
    return 0;
}

int rmdir(const char* path) { return removeEntry(path, true); }
int unlink(const char* path) { return removeEntry(path, false); }

int rename(const char* from, const char* to, unsigned int flags)
{
    if (flags & ~unsigned(RENAME_NOREPLACE)) return -EINVAL;
    const auto [fromParent, fromName] = parentOf(from);
    const auto [toParent, toName] = parentOf(to);
    if (fromParent == 0 || toParent == 0) return -ENOENT;
    Node& source = disk().nodes.at(fromParent);
    const auto moving = source.entries.find(fromName);
    if (moving == source.entries.end()) return -ENOENT;
    const std::uint64_t id = moving->second;
    Node& target = disk().nodes.at(toParent);
    if (const auto there = target.entries.find(toName); there != target.entries.end()) {
        if (there->second == id) return 0;
        if (flags & RENAME_NOREPLACE) return -EEXIST;
        const Node& replaced = disk().nodes.at(there->second);
        const bool folder = disk().nodes.at(id).folder;
        if (replaced.folder && !folder) return -EISDIR;
        if (!replaced.folder && folder) return -ENOTDIR;
        if (replaced.folder && !replaced.entries.empty()) return -ENOTEMPTY;
    }
    disk().nodes.at(fromParent).entries.erase(fromName);
    disk().nodes.at(toParent).entries[toName] = id;
    disk().nodes.at(fromParent).changed = disk().nodes.at(toParent).changed = now();
    namesChanged();
    return 0;
}

void openHandle(std::uint64_t id, fuse_file_info* info)
{
    info->fh = id;
    // Every read and write reaches this program: a cut must not leave the
    // kernel serving bytes from its cache.
    info->direct_io = 1;
    if (id != kControlId) ++disk().open[id];
}

int create(const char* path, mode_t mode, fuse_file_info* info)
{
    std::uint64_t id = find(path);
    if (id != 0 && (info->flags & O_EXCL)) return -EEXIST;
    if (id == 0) {
        if (const int failed = makeEntry(path, false, mode, id); failed != 0) return failed;
    } else if (id != kControlId && (info->flags & O_TRUNC)) {
        disk().nodes.at(id).bytes.clear();
    }
    openHandle(id, info);
    return 0;
}

int open(const char* path, fuse_file_info* info)
{
    const std::uint64_t id = find(path);
    if (id == 0) return -ENOENT;
    if (id != kControlId) {
        Node& node = disk().nodes.at(id);
        if (node.folder) return -EISDIR;
        if (info->flags & O_TRUNC) node.bytes.clear();
    }
    openHandle(id, info);
    return 0;
}

int read(const char*, char* buffer, size_t size, off_t offset, fuse_file_info* info)
{
    if (info->fh == kControlId) return 0;
    const std::string& bytes = disk().nodes.at(info->fh).bytes;
    if (offset < 0 || static_cast<std::size_t>(offset) >= bytes.size()) return 0;
    const std::size_t count = std::min(size, bytes.size() - static_cast<std::size_t>(offset));
    std::memcpy(buffer, bytes.data() + offset, count);
    return static_cast<int>(count);
}

int write(const char*, const char* buffer, size_t size, off_t offset, fuse_file_info* info)
{
    if (info->fh == kControlId) {
        std::string& line = disk().command;
        line.append(buffer, size);
        for (auto end = line.find('\n'); end != std::string::npos; end = line.find('\n')) {
            const std::string command = line.substr(0, end);
            line.erase(0, end + 1);
            if (const int failed = runCommand(command); failed != 0) return failed;
        }
        return static_cast<int>(size);
    }
    Node& node = disk().nodes.at(info->fh);
    const std::size_t end = static_cast<std::size_t>(offset) + size;
    if (node.bytes.size() < end) node.bytes.resize(end, '\0');
    std::memcpy(node.bytes.data() + offset, buffer, size);
    node.changed = now();
    return static_cast<int>(size);
}

int truncate(const char* path, off_t size, fuse_file_info* info)
{
    const std::uint64_t id = subject(path, info);
    if (id == 0) return -ENOENT;
    if (id == kControlId) return 0;
    Node& node = disk().nodes.at(id);
    if (node.folder) return -EISDIR;
    node.bytes.resize(static_cast<std::size_t>(size), '\0');
    node.changed = now();
    return 0;
}

int chmod(const char* path, mode_t mode, fuse_file_info* info)
{
    const std::uint64_t id = subject(path, info);
    if (id == 0) return -ENOENT;
    if (id != kControlId) disk().nodes.at(id).mode = mode & 07777;
    return 0;
}

int chown(const char* path, uid_t, gid_t, fuse_file_info* info) { return subject(path, info) ? 0 : -ENOENT; }

int utimens(const char* path, const timespec times[2], fuse_file_info* info)
{
    const std::uint64_t id = subject(path, info);
    if (id == 0) return -ENOENT;
    if (id != kControlId) disk().nodes.at(id).changed = times[1].tv_nsec == UTIME_NOW ? now() : times[1];
    return 0;
}

int fsync(const char* path, int, fuse_file_info* info)
{
    const std::uint64_t id = subject(path, info);
    if (id == 0) return -ENOENT;
    if (id == kControlId) return 0;
    Node& node = disk().nodes.at(id);
    node.durableMode = node.mode;
    node.durableBytes = node.bytes;
    if (node.folder) node.durableEntries = node.entries;
    return 0;
}

int flush(const char*, fuse_file_info*) { return 0; }

int statfs(const char*, struct statvfs* st)
{
    std::memset(st, 0, sizeof *st);
    st->f_bsize = st->f_frsize = 4096;
    st->f_blocks = st->f_bfree = st->f_bavail = 1u << 20;
    st->f_files = st->f_ffree = 1u << 20;
    st->f_namemax = 255;
    return 0;
}

void* init(fuse_conn_info* connection, fuse_config* config)
{
    connection->want &= ~FUSE_CAP_WRITEBACK_CACHE;
    config->use_ino = 1;
    config->hard_remove = 1; // an open file that loses its name keeps its node
    config->nullpath_ok = 1;
    config->direct_io = 1;
    // The kernel asks again for every name and attribute: after a cut they
    // may be gone.
    config->entry_timeout = 0;
    config->negative_timeout = 0;
    config->attr_timeout = 0;
    return nullptr;
}

fuse_operations operations()
{
    fuse_operations ops{};
    ops.init = init;
    ops.getattr = getattr;
    ops.readdir = readdir;
    ops.opendir = opendir;
    ops.releasedir = release;
    ops.fsyncdir = fsync;
    ops.mkdir = mkdir;
    ops.rmdir = rmdir;
    ops.unlink = unlink;
    ops.rename = rename;
    ops.create = create;
    ops.open = open;
    ops.read = read;
    ops.write = write;
    ops.truncate = truncate;
    ops.chmod = chmod;
    ops.chown = chown;
    ops.utimens = utimens;
    ops.fsync = fsync;
    ops.flush = flush;
    ops.release = release;
    ops.statfs = statfs;
    return ops;
}

int cannotMount(const std::string& why)
{
    std::printf("cannot mount: %s\n", why.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: powercut-fs MOUNTPOINT\n");
        return 2;
    }
    if (::access("/dev/fuse", R_OK | W_OK) != 0) return cannotMount(std::string("/dev/fuse: ") + std::strerror(errno));
    Node& root = disk().nodes[kRootId];
    root.folder = true;
    root.mode = root.durableMode = 0755;
    root.changed = now();

    char* fuseArgv[] = {argv[0], const_cast<char*>("-o"), const_cast<char*>("fsname=powercut,subtype=powercut")};
    fuse_args args = FUSE_ARGS_INIT(3, fuseArgv);
    const fuse_operations ops = operations();
    fuse* fs = fuse_new(&args, &ops, sizeof ops, nullptr);
    if (!fs) return cannotMount("fuse_new failed");
    if (fuse_mount(fs, argv[1]) != 0) {
        fuse_destroy(fs);
        return cannotMount(std::string(argv[1]) + ": the kernel refused the mount (the reason is on stderr)");
    }
    if (fuse_set_signal_handlers(fuse_get_session(fs)) != 0) {
        fuse_unmount(fs);
        fuse_destroy(fs);
        return cannotMount("cannot set signal handlers");
    }
    std::printf("mounted\n");
    std::fflush(stdout);
    const int ended = fuse_loop(fs);
    fuse_remove_signal_handlers(fuse_get_session(fs));
    fuse_unmount(fs);
    fuse_destroy(fs);
    return ended == 0 ? 0 : 1;
}
