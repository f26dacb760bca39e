// The application storage (read-write, every store atomic) and the game's data (read-only).
#pragma once
#include <string>

#include "runtime/storage/ini.hpp"

namespace rt {

class Trace;

// Writes `contents` to `path` through a temporary file in the same folder: write, flush, fsync,
// rename over the old file. On any failure the old file is left whole and false is returned.
bool write_file_atomically(const std::string& path, const std::string& contents, std::string* error = nullptr);
// The whole file, or nullopt when it cannot be read.
std::optional<std::string> read_whole_file(const std::string& path);

class Storage {
public:
    // `dir` is created when missing. The trace gets a file line for every store.
    Storage(std::string dir, Trace* trace);
    const std::string& dir() const { return dir_; }
    bool exists(const std::string& name) const;
    // A missing or unreadable file opens as an empty one.
    IniFile open(const std::string& name) const;
    // Stores atomically. Names are bare file names: a name with a path separator or ".." is refused.
    bool store(const std::string& name, const IniFile& file);
    bool store_text(const std::string& name, const std::string& contents);

private:
    std::string dir_;
    Trace* trace_;
};

class DataFiles {
public:
    explicit DataFiles(std::string dir) : dir_(std::move(dir)) {}
    const std::string& dir() const { return dir_; }
    std::string path(const std::string& relative) const { return dir_ + "/" + relative; }
    IniFile open(const std::string& name) const;  // missing: empty

private:
    std::string dir_;
};

}  // namespace rt
