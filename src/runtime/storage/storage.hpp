// The application storage (read-write, every store atomic) and the game's data (read-only).
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "runtime/storage/ini.hpp"

namespace rt {

class Trace;

// Writes `contents` to `path` through a temporary file in the same folder: write, flush, fsync,
// rename over the old file. On any failure the old file is left whole and false is returned.
// *error_number gets the errno of the failure (0 when it has none).
bool write_file_atomically(const std::string& path, const std::string& contents, std::string* error = nullptr,
                           int* error_number = nullptr);
enum class ReadStatus { ok, missing, unreadable };
struct ReadResult {
    ReadStatus status = ReadStatus::missing;
    std::string text;   // when ok
    std::string error;  // why not, when not ok
};
// The whole of a regular file. Anything else in its place (a folder, a FIFO, a device) is
// unreadable, and so is a file longer than max_bytes; neither can make the reader wait.
ReadResult read_file(const std::string& path, size_t max_bytes = SIZE_MAX);
// The whole file, or nullopt when it cannot be read, with the reason in *error.
std::optional<std::string> read_whole_file(const std::string& path, size_t max_bytes = SIZE_MAX,
                                           std::string* error = nullptr);

// For tests: called by write_file_atomically once the temporary file is written and synced, just
// before the rename. Returning false (or throwing) stands for a store cut short at that moment; a
// test may also end the process there. An empty function (the default) does nothing.
using BeforeRenameHook = std::function<bool(const std::string& temp_path)>;
void set_before_rename_hook(BeforeRenameHook hook);

// Temporary files are named ".NAME.tmp-PID-N" next to their target.
bool is_temporary_file_name(const std::string& file_name);

// A larger file is not an INI file of the game; it opens as an empty one.
constexpr size_t max_ini_file_bytes = 16u << 20;
// Charts are the one kind of INI file that grows with a song: a few hundred thousand notes fit.
constexpr size_t max_chart_file_bytes = 64u << 20;

// Why a store failed, in the words a player is told.
enum class StoreFailure { none, read_only, full, unreadable, other };
// "the storage is read-only", "the storage is full", ...
const char* store_failure_words(StoreFailure f);

// A best score kept in an INI file: what storing a new one did.
struct BestStore {
    enum Outcome { stored, kept_higher, refused } outcome = refused;
    double value = 0;          // the best the file holds now (kept_higher, stored), or the one offered
    StoreFailure failure = StoreFailure::none;  // when refused
    std::string error;                          // when refused
};

class Storage {
public:
    // `dir` is created when missing. The trace gets a file line for every store. Temporary files
    // left by an earlier run that died in the middle of a store are removed.
    Storage(std::string dir, Trace* trace);
    const std::string& dir() const { return dir_; }
    bool exists(const std::string& name) const;
    // A missing or unreadable file opens as an empty one. A file that is there but cannot be read
    // (not a regular file, too large, unreadable) is told about once, on stderr and in the trace.
    IniFile open(const std::string& name) const;
    struct Opened {
        ReadStatus status = ReadStatus::missing;
        IniFile ini;
        std::string error;
    };
    Opened read(const std::string& name) const;
    // Stores atomically. Names are bare file names: a name with a path separator or ".." is refused.
    // A failure is told on stderr and in the trace, and kept in last_failure().
    bool store(const std::string& name, const IniFile& file);
    bool store_text(const std::string& name, const std::string& contents);
    // Why the last store failed (empty after a store that succeeded).
    const std::string& last_error() const { return last_error_; }
    StoreFailure last_failure() const { return last_failure_; }

    // A folder of the storage that holds many small files of one kind (`replays/`): each stored
    // atomically like every other file, but with no trace line, as they come with every song
    // played. Folder and file names are bare names. A failure is told on stderr and in the trace.
    bool store_in(const std::string& folder, const std::string& name, const std::string& contents);
    // The folder's regular files by name, in name order (temporary files left out); empty when
    // it is missing.
    std::vector<std::string> list_in(const std::string& folder) const;
    ReadResult read_in(const std::string& folder, const std::string& name, size_t max_bytes) const;
    bool remove_in(const std::string& folder, const std::string& name);

    // Raises the best score under [section] key to `value`, comparing with what the file holds now,
    // not with what was read earlier: another copy of the game on the same folder may have stored
    // a higher one since. On desktops the folder is locked (flock) from the read to the rename. A
    // file that is there but cannot be read, or whose value is not a number, is left as it is.
    BestStore store_best(const std::string& name, const std::string& section, const std::string& key, double value);
    // The best score under [section] key: 0 when the file or key is missing; nullopt (told once)
    // when the file is there but cannot be read or its value is not a number.
    std::optional<double> read_best(const std::string& name, const std::string& section, const std::string& key) const;

    // Called after every store to the folder that succeeded, with the file's name (a folder's file
    // as "replays/NAME", also after one is removed): a platform whose
    // folder is only a copy of durable storage (a browser's database) saves it from here, and
    // answers whether it could. A refusal makes the store fail as a refused rename would (told,
    // kept in last_failure()), though the folder's copy stays for the rest of the run.
    struct DurableStore {
        StoreFailure failure = StoreFailure::none;
        std::string error;  // why not, when refused
    };
    using AfterStore = std::function<DurableStore(const std::string& name)>;
    void set_after_store(AfterStore fn) { after_store_ = std::move(fn); }
    // Called before a best score is compared with its file: such a platform brings the file up to
    // date from durable storage first.
    void set_before_best_read(std::function<void(const std::string& name)> fn) { before_best_read_ = std::move(fn); }

private:
    void tell_unreadable(const std::string& name, const std::string& reason) const;
    void tell_store_failed(const std::string& name);
    std::string dir_;
    Trace* trace_;
    std::string last_error_;
    StoreFailure last_failure_ = StoreFailure::none;
    mutable std::vector<std::string> told_unreadable_;
    AfterStore after_store_;
    std::function<void(const std::string& name)> before_best_read_;
};

class DataFiles {
public:
    explicit DataFiles(std::string dir) : dir_(std::move(dir)) {}
    const std::string& dir() const { return dir_; }
    std::string path(const std::string& relative) const { return dir_ + "/" + relative; }
    // Missing: empty. One that is there but cannot be read (not a regular file, too large) is
    // empty too, and told once on stderr. The game's data holds its charts, so the chart cap applies.
    IniFile open(const std::string& name) const;

private:
    std::string dir_;
    mutable std::vector<std::string> told_unreadable_;
};

}  // namespace rt
