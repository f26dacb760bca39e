// Folders with a fault made on purpose, for the storage tests: a small file system that fills up,
// or one that cannot be written at all. Tests run as root here, where file modes do not stop
// writes, so these are real mounts of a small tmpfs; where mounting is not allowed the folder is
// not made and the test says so and skips.
#pragma once
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace testing_support {

class SmallMount {
public:
    explicit SmallMount(const std::string& tag, const char* size = "64k") {
        path = (std::filesystem::temp_directory_path() / ("tavlorin_mount_" + tag + "_" + std::to_string(::getpid())))
                   .string();
        std::filesystem::create_directories(path);
        const std::string opts = std::string("size=") + size;
        if (::mount("tmpfs", path.c_str(), "tmpfs", 0, opts.c_str()) == 0)
            mounted = true;
        else
            why_not = std::strerror(errno);
    }
    ~SmallMount() {
        if (mounted) ::umount2(path.c_str(), MNT_DETACH);
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    SmallMount(const SmallMount&) = delete;
    SmallMount& operator=(const SmallMount&) = delete;

    // From now on nothing can be written in it.
    bool make_read_only() {
        return mounted && ::mount(nullptr, path.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

    std::string path;
    bool mounted = false;
    std::string why_not;
};

}  // namespace testing_support
