// Looking into folders outside the application storage (a player's song folders): what a path leads
// to, its size and time, and the entries of a folder, so that the game needs no system header.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace rt {

// What a path leads to, symbolic links followed. `other` is anything neither a regular file nor a
// folder (a FIFO, a device, a socket): nothing to open for reading, since opening it could wait.
enum class PathKind { missing, file, folder, other };

struct PathInfo {
    PathKind kind = PathKind::missing;  // missing also when it could not be looked at (error says why)
    long long size = -1;                // bytes, where it is there
    long long modified_ns = 0;          // its last change, nanoseconds since the epoch
    // The same folder reached again through a link has the same identity: a search of folders
    // that follows links ends its loops with it.
    std::pair<std::uint64_t, std::uint64_t> identity{0, 0};
    std::string error;  // the system's words for why it is missing
};
PathInfo path_info(const std::string& path);

struct FolderEntry {
    std::string name;
    PathKind kind = PathKind::missing;  // links followed; a link that leads nowhere is missing
};

struct FolderListing {
    bool ok = false;
    std::string error;                 // why the folder could not be read, when not ok
    std::vector<FolderEntry> entries;  // without "." and "..", in the order the system gives them
};
// Whether a folder lies on one of the kernel's own file systems (processes, devices, its tables),
// wherever that is mounted: endless to search, and a read there may wait.
bool on_system_tables(const std::string& path);

// The entries of a folder (a link to one is followed). Each entry's kind is known without opening it.
FolderListing list_folder(const std::string& path);

}  // namespace rt
