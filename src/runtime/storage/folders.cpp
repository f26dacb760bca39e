// Folders and what is in them, through the system's stat and directory calls.
#include "runtime/storage/folders.hpp"

#include <dirent.h>
#include <sys/stat.h>
#if defined(__linux__)
#include <sys/vfs.h>
#endif

#include <cerrno>
#include <cstring>

namespace rt {

namespace {

PathKind kind_of(mode_t mode) {
    if (S_ISREG(mode)) return PathKind::file;
    if (S_ISDIR(mode)) return PathKind::folder;
    return PathKind::other;
}

}  // namespace

PathInfo path_info(const std::string& path) {
    PathInfo info;
    struct stat st;
    if (path.empty()) {
        info.error = std::strerror(ENOENT);
        return info;
    }
    if (::stat(path.c_str(), &st) != 0) {
        info.error = std::strerror(errno);
        return info;
    }
    info.kind = kind_of(st.st_mode);
    info.size = static_cast<long long>(st.st_size);
    info.modified_ns = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    info.identity = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    return info;
}

bool on_system_tables(const std::string& path) {
#if defined(__linux__)
    struct statfs fs;
    if (::statfs(path.c_str(), &fs) != 0) return false;
    // The kernel's magic numbers of proc, sysfs, devpts, cgroup (1 and 2), debugfs, tracefs,
    // securityfs, configfs, bpf, pstore, efivarfs, mqueue, binfmt_misc.
    static constexpr unsigned long tables[] = {0x9fa0,     0x62656572, 0x1cd1,     0x27e0eb,   0x63677270,
                                               0x64626720, 0x74726163, 0x73636673, 0x62656570, 0xcafe4a11,
                                               0x6165676c, 0xde5e81e4, 0x19800202, 0x42494e4d};
    for (unsigned long t : tables)
        if (static_cast<unsigned long>(fs.f_type) == t) return true;
#else
    (void)path;
#endif
    return false;
}

FolderListing list_folder(const std::string& path) {
    FolderListing out;
    DIR* d = ::opendir(path.c_str());
    if (!d) {
        out.error = std::strerror(errno);
        return out;
    }
    while (dirent* e = ::readdir(d)) {
        const char* name = e->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
        FolderEntry entry{name, PathKind::other};
        switch (e->d_type) {
            case DT_REG: entry.kind = PathKind::file; break;
            case DT_DIR: entry.kind = PathKind::folder; break;
            case DT_LNK:
            case DT_UNKNOWN: {
                // Where a link leads (or, on file systems that do not say, what the entry is).
                struct stat st;
                entry.kind = ::stat((path + "/" + name).c_str(), &st) == 0 ? kind_of(st.st_mode) : PathKind::missing;
                break;
            }
            default: break;  // a FIFO, a device, a socket
        }
        out.entries.push_back(std::move(entry));
    }
    ::closedir(d);
    out.ok = true;
    return out;
}

}  // namespace rt
