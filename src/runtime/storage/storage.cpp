// The application storage and the game's data files; every store goes through one atomic write.
#include "runtime/storage/storage.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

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

// The hook lives in a function-local static, built on first use, and is handed out by reference so
// that the setter and write_file_atomically share one object.
BeforeRenameHook& before_rename_hook() {
    static BeforeRenameHook hook;
    return hook;
}

// Shared by the whole process, so two stores to the same target get different temporary names; the
// pid in the name keeps separate processes apart.
std::atomic<unsigned long> temp_counter{0};

// Either output may be null. An err of 0 means there is no errno to report, and the message then
// goes out without a system reason after it.
void set_error(std::string* error, const std::string& what, int err, int* error_number = nullptr) {
    if (error_number) *error_number = err;
    if (!error) return;
    *error = what;
    if (err != 0) {
        *error += ": ";
        *error += std::strerror(err);
    }
}

// Removes the temporary file unless the store got as far as renaming it.
struct TempFileGuard {
    // Empty until the temporary file has been created, so a guard dropped earlier has nothing to
    // unlink.
    std::string path;
    int fd = -1;
    bool keep = false;
    ~TempFileGuard() {
        if (fd >= 0) ::close(fd);
        if (!keep && !path.empty()) ::unlink(path.c_str());
    }
};

// One write may take only part of the data, so the loop goes on from where it stopped: of 10 bytes
// with 4 taken, p moves on by 4 and left becomes 6. On false, errno still holds the reason for the
// caller to report.
bool write_all(int fd, const std::string& contents) {
    const char* p = contents.data();
    size_t left = contents.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            // A signal arrived before anything was written; the same bytes are tried again.
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

// Syncing the folder makes the rename itself last through a crash, not just the file's contents.
// By then the new file is in place, so a failure here does not fail the store.
void sync_directory(const std::string& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);  // best effort: some file systems refuse it
    ::close(fd);
}

// Keeps a name inside its folder. The test for ".." is on the whole name, so "a..b" is refused
// too, not just "..".
bool is_bare_file_name(const std::string& name) {
    if (name.empty() || name == ".") return false;
    // The explicit length of 3 takes the NUL into the set; without it the string would end there.
    // A NUL in a name would cut the path short at c_str().
    if (name.find_first_of(std::string("/\\\0", 3)) != std::string::npos) return false;
    return name.find("..") == std::string::npos;
}

// The pid in a temporary file's name, or -1.
long temporary_file_pid(const std::string& name) {
    if (!is_temporary_file_name(name)) return -1;
    // The 5 steps over ".tmp-", and strtol stops at the next dash: ".best.ini.tmp-412-7" gives
    // 412.
    size_t at = name.rfind(".tmp-") + 5;
    return std::strtol(name.c_str() + at, nullptr, 10);
}

}  // namespace

void set_before_rename_hook(BeforeRenameHook hook) { before_rename_hook() = std::move(hook); }

// Strict on purpose of use: a match may be deleted at start-up and is left out of listings. In
// ".a.tmp-12-3" the marker is at 2, the pid starts at 7 and the dash is at 9, with digits on both
// sides of it.
bool is_temporary_file_name(const std::string& name) {
    if (name.size() < 2 || name[0] != '.') return false;
    size_t at = name.rfind(".tmp-");
    // With the marker at 0, as in ".tmp-1-2", there is no target name in front of it.
    if (at == std::string::npos || at == 0) return false;
    size_t dash = name.find('-', at + 5);
    if (dash == std::string::npos || dash == at + 5 || dash + 1 == name.size()) return false;
    // A second dash after the marker also fails here, as only the one at `dash` is let through.
    for (size_t i = at + 5; i < name.size(); ++i)
        if (i != dash && (name[i] < '0' || name[i] > '9')) return false;
    return true;
}

bool write_file_atomically(const std::string& path, const std::string& contents, std::string* error,
                           int* error_number) {
    if (error_number) *error_number = 0;
    size_t slash = path.rfind('/');
    // "a.ini" gives ".", "/a.ini" gives "/" and "d/a.ini" gives "d". The temporary file has to be
    // in the target's own folder because rename cannot cross file systems.
    std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    if (base.empty()) {
        set_error(error, "no file name in \"" + path + "\"", 0, error_number);
        return false;
    }

    // From here on, each early return leaves the clean-up to this guard, which closes the
    // descriptor and removes the temporary file.
    TempFileGuard temp;
    for (int attempt = 0; attempt < 100 && temp.fd < 0; ++attempt) {
        std::string candidate = dir + "/." + base + ".tmp-" + std::to_string(::getpid()) + "-" +
                                std::to_string(temp_counter.fetch_add(1));
        // O_EXCL refuses a name that is already taken, such as a leftover of an earlier process
        // with the same pid; EEXIST then moves on to the next counter value, for at most 100
        // tries.
        int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            temp.fd = fd;
            temp.path = candidate;
        } else if (errno != EEXIST) {
            set_error(error, "cannot create a temporary file in \"" + dir + "\"", errno, error_number);
            return false;
        }
    }
    if (temp.fd < 0) {
        set_error(error, "cannot find a free temporary file name in \"" + dir + "\"", 0, error_number);
        return false;
    }
    if (!write_all(temp.fd, contents)) {
        set_error(error, "cannot write \"" + temp.path + "\"", errno, error_number);
        return false;
    }
    // The data must reach the disk before the rename. Otherwise a crash could leave the target's
    // name on a file whose contents were never written.
    if (::fsync(temp.fd) != 0) {
        set_error(error, "cannot flush \"" + temp.path + "\" to disk", errno, error_number);
        return false;
    }
    // The descriptor is taken from the guard before closing, so the guard does not close the same
    // number again, even when close reports an error.
    int fd = temp.fd;
    temp.fd = -1;
    if (::close(fd) != 0) {
        set_error(error, "cannot close \"" + temp.path + "\"", errno, error_number);
        return false;
    }
    if (const BeforeRenameHook& hook = before_rename_hook(); hook && !hook(temp.path)) {
        set_error(error, "store of \"" + path + "\" interrupted before the rename", 0, error_number);
        return false;
    }
    if (::rename(temp.path.c_str(), path.c_str()) != 0) {
        set_error(error, "cannot replace \"" + path + "\"", errno, error_number);
        return false;
    }
    // After the rename the temporary name is gone, so the guard has nothing left to remove.
    temp.keep = true;
    sync_directory(dir);
    return true;
}

ReadResult read_file(const std::string& path, size_t max_bytes) {
    ReadResult r;
    // Non-blocking, so that a FIFO in the file's place cannot hold the game up; it is refused below.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        // ENOTDIR means that a parent in the path is not a folder, so the file cannot exist and
        // counts as missing rather than unreadable.
        r.status = errno == ENOENT || errno == ENOTDIR ? ReadStatus::missing : ReadStatus::unreadable;
        r.error = std::strerror(errno);
        return r;
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st;
    // The checks use the open descriptor, not the path, so they apply to the very file that is
    // read below even if the path is replaced meanwhile.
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
    // Checked before the buffer is allocated, so an oversized file costs no memory.
    if (static_cast<uintmax_t>(st.st_size) > max_bytes) {
        r.status = ReadStatus::unreadable;
        r.error = "larger than " + std::to_string(max_bytes) + " bytes";
        return r;
    }
    // Read to the end whatever fstat said: the file may change while it is read.
    std::string out(static_cast<size_t>(st.st_size), '\0');
    // Bytes read so far; `out` is the buffer, and may be longer than that until it is cut at the
    // end.
    size_t have = 0;
    for (;;) {
        // A full buffer does not prove the end of the file; only a read that returns 0 does. A
        // file of 10000 bytes fills the buffer, which grows to 20000, and the next read finds the
        // end.
        if (have == out.size()) {
            // At the cap the buffer may not grow, so one extra byte is asked for: none means the
            // file is exactly max_bytes long and is accepted, one means it is too long.
            if (out.size() >= max_bytes) {
                char probe;
                ssize_t n = ::read(fd, &probe, 1);
                if (n == 0) break;
                if (n < 0 && errno == EINTR) continue;
                r.status = ReadStatus::unreadable;
                r.error = n < 0 ? std::strerror(errno) : "larger than " + std::to_string(max_bytes) + " bytes";
                return r;
            }
            // Doubles, with a floor of 4096 so that an empty buffer can grow at all, and never
            // goes past the cap.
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
    // With error codes instead of exceptions, a folder that cannot be made does not stop the
    // constructor; the stores that follow fail and report it.
    std::error_code ec;
    fs::create_directories(dir_, ec);
    // A store that died before its rename leaves its temporary file; its owner is gone for good.
    for (fs::directory_iterator it(dir_, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        long pid = temporary_file_pid(name);
        // Other files give -1 and are skipped. Zero and negative pids must not reach kill, which
        // takes them as process groups.
        if (pid <= 0 || pid == ::getpid()) continue;
        // Signal 0 delivers nothing and just asks whether the process exists. Only ESRCH says it
        // is gone; EPERM means it is alive under another user, and its file stays.
        if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
            std::error_code remove_ec;
            fs::remove(it->path(), remove_ec);
        }
    }
}

const char* store_failure_words(StoreFailure f) {
    switch (f) {
        case StoreFailure::read_only: return "the storage is read-only";
        case StoreFailure::full: return "the storage is full";
        case StoreFailure::unreadable: return "its file cannot be read";
        case StoreFailure::other: return "the storage cannot be written";
        case StoreFailure::none: break;
    }
    // Reached for `none`, which has no words.
    return "";
}

namespace {

// Sorts an errno into what the player is told. Failures without an errno arrive as 0 and become
// `other`.
StoreFailure failure_of(int err) {
    switch (err) {
        case EROFS:
        case EACCES:
        case EPERM: return StoreFailure::read_only;
        case ENOSPC:
#ifdef EDQUOT
        case EDQUOT:
#endif
            return StoreFailure::full;
        default: return StoreFailure::other;
    }
}

// An advisory lock on the storage folder, for as long as it lives: copies of the game that share
// the folder take turns at reading and raising a best score.
class FolderLock {
public:
    // The lock is on the folder itself, so no lock file is needed. If the folder cannot be opened,
    // fd_ stays negative and the caller goes on without a lock.
    explicit FolderLock(const std::string& dir) : fd_(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (fd_ < 0) return;
        // Waits until the present holder lets go; only a wait broken by a signal is repeated.
        while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~FolderLock() {
        if (fd_ >= 0) ::close(fd_);  // closing lets the lock go
    }
    // A copy would close the same descriptor twice, and the first close would end the lock early.
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int fd_;
};

// True for empty text as well, so an empty file counts as an INI file with nothing in it.
bool blank_text(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

}  // namespace

bool Storage::exists(const std::string& name) const {
    if (!is_bare_file_name(name)) return false;
    struct stat st;
    return ::stat((dir_ + "/" + name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Told once per name for the life of this Storage, even if a later reason differs. The list is
// mutable because const reads add to it.
void Storage::tell_unreadable(const std::string& name, const std::string& reason) const {
    if (std::find(told_unreadable_.begin(), told_unreadable_.end(), name) != told_unreadable_.end()) return;
    told_unreadable_.push_back(name);
    std::fprintf(stderr, "tavlorin: cannot read %s/%s (%s); it is left as it is\n", dir_.c_str(), name.c_str(),
                 reason.c_str());
    if (trace_)
        trace_->event("file", [&](JsonWriter& w) { w.field("op", "error").field("name", name).field("reason", reason); });
}

// Reports last_error_, so callers must set that first.
void Storage::tell_store_failed(const std::string& name) {
    std::fprintf(stderr, "tavlorin: cannot store %s: %s\n", name.c_str(), last_error_.c_str());
    if (trace_)
        trace_->event("file", [&](JsonWriter& w) { w.field("op", "error").field("name", name).field("reason", last_error_); });
}

// The ini stays empty unless the status is ok. A missing file is an ordinary case and is not told
// about; an unreadable one is.
Storage::Opened Storage::read(const std::string& name) const {
    Opened o;
    if (!is_bare_file_name(name)) {
        o.status = ReadStatus::unreadable;
        o.error = "not a bare file name";
        return o;
    }
    ReadResult r = read_file(dir_ + "/" + name, max_ini_file_bytes);
    o.status = r.status;
    if (r.status == ReadStatus::ok) {
        o.ini = IniFile::parse(r.text);
    } else {
        o.error = r.error;
        if (r.status == ReadStatus::unreadable) tell_unreadable(name, r.error);
    }
    return o;
}

IniFile Storage::open(const std::string& name) const { return read(name).ini; }

std::optional<double> Storage::read_best(const std::string& name, const std::string& section,
                                         const std::string& key) const {
    if (!is_bare_file_name(name)) return std::nullopt;
    ReadResult r = read_file(dir_ + "/" + name, max_ini_file_bytes);
    // Zero stands for "nothing stored yet" and lets store_best write, whereas nullopt tells it to
    // leave the file alone.
    if (r.status == ReadStatus::missing) return 0.0;
    if (r.status != ReadStatus::ok) {
        tell_unreadable(name, r.error);
        return std::nullopt;
    }
    const IniFile ini = IniFile::parse(r.text);
    // Text that yields no section at all is some other kind of file. Taking it for an empty INI
    // would let store_best replace it with one holding just the score.
    if (ini.section_count() == 0 && !blank_text(r.text)) {
        tell_unreadable(name, "not an INI file");
        return std::nullopt;
    }
    const std::optional<std::string> text = ini.get(section, key);
    if (!text) return 0.0;
    const std::optional<double> v = IniFile::parse_real(*text);
    if (!v) {
        tell_unreadable(name, "the value of " + key + " is not a number");
        return std::nullopt;
    }
    return *v;
}

BestStore Storage::store_best(const std::string& name, const std::string& section, const std::string& key,
                              double value) {
    BestStore out;
    out.value = value;
    // Runs before the lock is taken and before the read, so the comparison below sees whatever the
    // callback brought into the file.
    if (before_best_read_) before_best_read_(name);
    // Held until the function returns, which covers the read, the comparison and the store. The
    // after_store_ callback runs under it too, so it must not call store_best for the same folder:
    // that would open a second lock and wait for this one.
    FolderLock lock(dir_);
    const std::optional<double> now = read_best(name, section, key);
    if (!now) {
        out.failure = last_failure_ = StoreFailure::unreadable;
        out.error = last_error_ = "\"" + name + "\" cannot be read, so it is left as it is";
        return out;
    }
    // Written as a negation so that NaN is kept out along with equal and lower values. With 900 in
    // the file, an offer of 900 gives kept_higher; with no file, an offer of 0 writes nothing.
    if (!(value > *now)) {
        out.outcome = BestStore::kept_higher;
        out.value = *now;
        return out;
    }
    // Read again in full, so that the file's other sections and keys are written back with the new
    // score.
    IniFile file = read(name).ini;
    file.write_real(section, key, value);
    if (!store(name, file)) {
        out.failure = last_failure_;
        out.error = last_error_;
        return out;
    }
    out.outcome = BestStore::stored;
    return out;
}

bool Storage::store(const std::string& name, const IniFile& file) { return store_text(name, file.serialize()); }

bool Storage::store_text(const std::string& name, const std::string& contents) {
    if (!is_bare_file_name(name)) {
        last_error_ = "refused to store \"" + name + "\": not a bare file name";
        last_failure_ = StoreFailure::other;
        tell_store_failed(name);
        return false;
    }
    // Something other than a file in its place (a folder, a FIFO) is not the game's to replace.
    struct stat st;
    // lstat does not follow links, so a symbolic link in the file's place is refused too; the
    // rename would replace the link, not what it points to.
    if (::lstat((dir_ + "/" + name).c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        last_error_ = "\"" + dir_ + "/" + name + "\" is not a regular file, so it is left as it is";
        last_failure_ = StoreFailure::unreadable;
        tell_store_failed(name);
        return false;
    }
    int err = 0;
    if (!write_file_atomically(dir_ + "/" + name, contents, &last_error_, &err)) {
        last_failure_ = failure_of(err);
        tell_store_failed(name);
        return false;
    }
    last_error_.clear();
    last_failure_ = StoreFailure::none;
    if (trace_) trace_->event("file", [&](JsonWriter& w) { w.field("op", "write").field("name", name); });
    if (after_store_) {
        // The folder's file has already been replaced here. A refusal changes the result and the
        // reported failure, but does not bring the old contents back.
        DurableStore kept = after_store_(name);
        if (kept.failure != StoreFailure::none) {
            last_failure_ = kept.failure;
            last_error_ = kept.error.empty() ? store_failure_words(kept.failure) : kept.error;
            tell_store_failed(name);
            return false;
        }
    }
    return true;
}

IniFile DataFiles::open(const std::string& name) const {
    ReadResult r = read_file(path(name), max_chart_file_bytes);
    if (r.status == ReadStatus::ok) return IniFile::parse(r.text);
    // A missing file gives an empty result silently; just the unreadable ones are told about, once
    // per name.
    if (r.status == ReadStatus::unreadable &&
        std::find(told_unreadable_.begin(), told_unreadable_.end(), name) == told_unreadable_.end()) {
        told_unreadable_.push_back(name);
        std::fprintf(stderr, "tavlorin: cannot read %s (%s); it is read as empty\n", path(name).c_str(), r.error.c_str());
    }
    return {};
}

}  // namespace rt

namespace rt {

bool Storage::store_in(const std::string& folder, const std::string& name, const std::string& contents) {
    const std::string shown = folder + "/" + name;
    // Returns false so that each failing step can report and leave in one statement. It leaves
    // last_error() and last_failure() as they were.
    auto failed = [&](const std::string& why) {
        std::fprintf(stderr, "tavlorin: cannot store %s: %s\n", shown.c_str(), why.c_str());
        if (trace_)
            trace_->event("file", [&](JsonWriter& w) { w.field("op", "error").field("name", shown).field("reason", why); });
        return false;
    };
    // Folder and name are checked apart, since the joined name holds a slash and would itself be
    // refused.
    if (!is_bare_file_name(folder) || !is_bare_file_name(name)) return failed("not a bare file name");
    std::error_code ec;
    // The folder is made on first use. The error is not looked at, because the write below then
    // fails with a reason of its own.
    std::filesystem::create_directories(dir_ + "/" + folder, ec);
    struct stat st;
    if (::lstat((dir_ + "/" + shown).c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return failed("it is not a regular file, so it is left as it is");
    std::string error;
    if (!write_file_atomically(dir_ + "/" + shown, contents, &error)) return failed(error);
    if (after_store_) after_store_(shown);
    return true;
}

std::vector<std::string> Storage::list_in(const std::string& folder) const {
    std::vector<std::string> names;
    if (!is_bare_file_name(folder)) return names;
    namespace fs = std::filesystem;
    std::error_code ec;
    for (fs::directory_iterator it(dir_ + "/" + folder, ec), end; !ec && it != end; it.increment(ec)) {
        // Kept apart from ec, so an entry whose type cannot be found is skipped without ending the
        // listing.
        std::error_code type_ec;
        if (!it->is_regular_file(type_ec)) continue;
        std::string name = it->path().filename().string();
        if (!is_temporary_file_name(name)) names.push_back(std::move(name));
    }
    // Directory iteration has no set order, so the names are sorted to give the same list each
    // time.
    std::sort(names.begin(), names.end());
    return names;
}

// Failures go back to the caller in the result and are not told on stderr or in the trace.
ReadResult Storage::read_in(const std::string& folder, const std::string& name, size_t max_bytes) const {
    if (!is_bare_file_name(folder) || !is_bare_file_name(name))
        return {.status = ReadStatus::unreadable, .text = {}, .error = "not a bare file name"};
    return read_file(dir_ + "/" + folder + "/" + name, max_bytes);
}

bool Storage::remove_in(const std::string& folder, const std::string& name) {
    if (!is_bare_file_name(folder) || !is_bare_file_name(name)) return false;
    std::error_code ec;
    // Also false when the file was not there, in which case the callback below is not called.
    if (!std::filesystem::remove(dir_ + "/" + folder + "/" + name, ec)) return false;
    // A platform that keeps a durable copy of each file (the page's database) drops it too, or
    // the file would come back at the next start.
    if (after_store_) after_store_(folder + "/" + name);
    return true;
}

}  // namespace rt
