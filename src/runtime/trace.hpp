// The trace of the headless interface: one JSON object per line, each with the frame and the event.
#pragma once
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "runtime/json.hpp"

namespace rt {

class Trace {
public:
    Trace() = default;
    ~Trace();
    Trace(const Trace&) = delete;
    Trace& operator=(const Trace&) = delete;

    // "-" writes standard output. Returns false when the file cannot be opened.
    bool open(const std::string& path);
    bool enabled() const { return out_ != nullptr || sink_ != nullptr; }
    // Tests collect lines in memory.
    void set_sink(std::function<void(const std::string&)> sink) { sink_ = std::move(sink); }

    void set_frame(long frame) { frame_ = frame; }
    long frame() const { return frame_; }

    // Writes {"f":frame,"ev":ev, ...fields written by body}.
    void event(std::string_view ev, const std::function<void(JsonWriter&)>& body = {});
    // False once a line could not be written whole (a full disk, a closed pipe): the run that
    // writes the trace must then fail, not end as if the trace were complete.
    bool flush();
    bool failed() const { return failed_; }
    // Why, when failed().
    const std::string& error() const { return error_; }
    // Closes the file and removes it when it is a regular file (a trace cut short is not left as if
    // it were whole).
    void discard();

private:
    void fail(int err);
    std::FILE* out_ = nullptr;
    bool owns_ = false;
    bool failed_ = false;
    std::string error_;
    std::string path_;
    std::function<void(const std::string&)> sink_;
    long frame_ = 0;
    std::string line_;
};

}  // namespace rt
