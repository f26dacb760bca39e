// Trace lines, written as the game does things.
#include "runtime/trace.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace rt {

Trace::~Trace() {
    if (out_) std::fflush(out_);
    if (owns_ && out_) std::fclose(out_);
}

bool Trace::open(const std::string& path) {
    if (path == "-") {
        out_ = stdout;
        owns_ = false;
        return true;
    }
    out_ = std::fopen(path.c_str(), "wb");
    owns_ = out_ != nullptr;
    if (!out_) error_ = std::strerror(errno);
    path_ = path;
    return out_ != nullptr;
}

void Trace::fail(int err) {
    if (failed_) return;
    failed_ = true;
    error_ = err ? std::strerror(err) : "a write failed";
}

void Trace::discard() {
    if (!owns_ || !out_) return;
    std::fclose(out_);
    out_ = nullptr;
    owns_ = false;
    // Only a file the trace made: a device or a pipe given as the trace is never removed.
    struct stat st;
    if (::lstat(path_.c_str(), &st) == 0 && S_ISREG(st.st_mode)) std::remove(path_.c_str());
}

void Trace::event(std::string_view ev, const std::function<void(JsonWriter&)>& body) {
    if (!enabled()) return;
    line_.clear();
    JsonWriter w(line_);
    w.begin_object().field("f", static_cast<double>(frame_)).field("ev", ev);
    if (body) body(w);
    w.end_object();
    if (sink_) sink_(line_);
    if (out_) {
        line_ += '\n';
        if (std::fwrite(line_.data(), 1, line_.size(), out_) != line_.size()) fail(errno);
    }
}

bool Trace::flush() {
    if (out_ && std::fflush(out_) != 0) fail(errno);
    return !failed_;
}

}  // namespace rt
