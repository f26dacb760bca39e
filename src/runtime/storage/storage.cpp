// The application storage and the game's data files; every store goes through one atomic write.
#include "runtime/storage/storage.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "runtime/trace.hpp"

namespace rt {

namespace {

BeforeRenameHook& before_rename_hook() {
    static BeforeRenameHook hook;
    return hook;
}

std::atomic<unsigned long> temp_counter{0};

void set_error(std::string* error, const std::string& what, int err) {
    if (!error) return;
    *error = what;
    if (err != 0) {
        *error += ": ";
        *error += std::strerror(err);
    }
}

// Removes the temporary file unless the store got as far as renaming it.
struct TempFileGuard {
    std::string path;
    int fd = -1;
    bool keep = false;
    ~TempFileGuard() {
        if (fd >= 0) ::close(fd);
        if (!keep && !path.empty()) ::unlink(path.c_str());
    }
};

bool write_all(int fd, const std::string& contents) {
    const char* p = contents.data();
    size_t left = contents.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

void sync_directory(const std::string& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);  // best effort: some file systems refuse it
    ::close(fd);
}

bool is_bare_file_name(const std::string& name) {
    if (name.empty() || name == ".") return false;
    if (name.find_first_of(std::string("/\\\0", 3)) != std::string::npos) return false;
    return name.find("..") == std::string::npos;
}

// The pid in a temporary file's name, or -1.
long temporary_file_pid(const std::string& name) {
    if (!is_temporary_file_name(name)) return -1;
    size_t at = name.rfind(".tmp-") + 5;
    return std::strtol(name.c_str() + at, nullptr, 10);
}

}  // namespace

void set_before_rename_hook(BeforeRenameHook hook) { before_rename_hook() = std::move(hook); }

bool is_temporary_file_name(const std::string& name) {
    if (name.size() < 2 || name[0] != '.') return false;
    size_t at = name.rfind(".tmp-");
    if (at == std::string::npos || at == 0) return false;
    size_t dash = name.find('-', at + 5);
    if (dash == std::string::npos || dash == at + 5 || dash + 1 == name.size()) return false;
    for (size_t i = at + 5; i < name.size(); ++i)
        if (i != dash && (name[i] < '0' || name[i] > '9')) return false;
    return true;
}

bool write_file_atomically(const std::string& path, const std::string& contents, std::string* error) {
    size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    if (base.empty()) {
        set_error(error, "no file name in \"" + path + "\"", 0);
        return false;
    }

    TempFileGuard temp;
    for (int attempt = 0; attempt < 100 && temp.fd < 0; ++attempt) {
        std::string candidate = dir + "/." + base + ".tmp-" + std::to_string(::getpid()) + "-" +
                                std::to_string(temp_counter.fetch_add(1));
        int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            temp.fd = fd;
            temp.path = candidate;
        } else if (errno != EEXIST) {
            set_error(error, "cannot create a temporary file in \"" + dir + "\"", errno);
            return false;
        }
    }
    if (temp.fd < 0) {
        set_error(error, "cannot find a free temporary file name in \"" + dir + "\"", 0);
        return false;
    }
    if (!write_all(temp.fd, contents)) {
        set_error(error, "cannot write \"" + temp.path + "\"", errno);
        return false;
    }
    if (::fsync(temp.fd) != 0) {
        set_error(error, "cannot flush \"" + temp.path + "\" to disk", errno);
        return false;
    }
    int fd = temp.fd;
    temp.fd = -1;
    if (::close(fd) != 0) {
        set_error(error, "cannot close \"" + temp.path + "\"", errno);
        return false;
    }
    if (const BeforeRenameHook& hook = before_rename_hook(); hook && !hook(temp.path)) {
        set_error(error, "store of \"" + path + "\" interrupted before the rename", 0);
        return false;
    }
    if (::rename(temp.path.c_str(), path.c_str()) != 0) {
        set_error(error, "cannot replace \"" + path + "\"", errno);
        return false;
    }
    temp.keep = true;
    sync_directory(dir);
    return true;
}

ReadResult read_file(const std::string& path, size_t max_bytes) {
    ReadResult r;
    // Non-blocking, so that a FIFO in the file's place cannot hold the game up; it is refused below.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        r.status = errno == ENOENT || errno == ENOTDIR ? ReadStatus::missing : ReadStatus::unreadable;
        r.error = std::strerror(errno);
        return r;
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        r.status = ReadStatus::unreadable;
        r.error = std::strerror(errno);
        return r;
    }
    if (!S_ISREG(st.st_mode)) {
        r.status = ReadStatus::unreadable;
        r.error = S_ISDIR(st.st_mode) ? "a folder, not a file" : "not a regular file";
        return r;
    }
    if (static_cast<uintmax_t>(st.st_size) > max_bytes) {
        r.status = ReadStatus::unreadable;
        r.error = "larger than " + std::to_string(max_bytes) + " bytes";
        return r;
    }
    // Read to the end whatever fstat said: the file may change while it is read.
    std::string out(static_cast<size_t>(st.st_size), '\0');
    size_t have = 0;
    for (;;) {
        if (have == out.size()) {
            if (out.size() >= max_bytes) {
                char probe;
                ssize_t n = ::read(fd, &probe, 1);
                if (n == 0) break;
                if (n < 0 && errno == EINTR) continue;
                r.status = ReadStatus::unreadable;
                r.error = n < 0 ? std::strerror(errno) : "larger than " + std::to_string(max_bytes) + " bytes";
                return r;
            }
            out.resize(std::min(max_bytes, std::max<size_t>(out.size() * 2, 4096)));
        }
        ssize_t n = ::read(fd, out.data() + have, out.size() - have);
        if (n < 0) {
            if (errno == EINTR) continue;
            r.status = ReadStatus::unreadable;
            r.error = std::strerror(errno);
            return r;
        }
        if (n == 0) break;
        have += static_cast<size_t>(n);
    }
    out.resize(have);
    r.status = ReadStatus::ok;
    r.text = std::move(out);
    return r;
}

std::optional<std::string> read_whole_file(const std::string& path, size_t max_bytes, std::string* error) {
    ReadResult r = read_file(path, max_bytes);
    if (r.status != ReadStatus::ok) {
        if (error) *error = r.error;
        return std::nullopt;
    }
    return std::move(r.text);
}

Storage::Storage(std::string dir, Trace* trace) : dir_(std::move(dir)), trace_(trace) {
    if (dir_.empty()) dir_ = ".";
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(dir_, ec);
    // A store that died before its rename leaves its temporary file; its owner is gone for good.
    for (fs::directory_iterator it(dir_, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        long pid = temporary_file_pid(name);
        if (pid <= 0 || pid == ::getpid()) continue;
        if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
            std::error_code remove_ec;
            fs::remove(it->path(), remove_ec);
        }
    }
}

bool Storage::exists(const std::string& name) const {
    if (!is_bare_file_name(name)) return false;
    struct stat st;
    return ::stat((dir_ + "/" + name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

IniFile Storage::open(const std::string& name) const {
    if (!is_bare_file_name(name)) return {};
    std::optional<std::string> text = read_whole_file(dir_ + "/" + name, max_ini_file_bytes);
    return text ? IniFile::parse(*text) : IniFile{};
}

bool Storage::store(const std::string& name, const IniFile& file) { return store_text(name, file.serialize()); }

bool Storage::store_text(const std::string& name, const std::string& contents) {
    if (!is_bare_file_name(name)) {
        last_error_ = "refused to store \"" + name + "\": not a bare file name";
        return false;
    }
    if (!write_file_atomically(dir_ + "/" + name, contents, &last_error_)) return false;
    last_error_.clear();
    if (trace_) trace_->event("file", [&](JsonWriter& w) { w.field("op", "write").field("name", name); });
    if (after_store_) after_store_(name);
    return true;
}

IniFile DataFiles::open(const std::string& name) const {
    std::optional<std::string> text = read_whole_file(path(name), max_chart_file_bytes);
    return text ? IniFile::parse(*text) : IniFile{};
}

}  // namespace rt
