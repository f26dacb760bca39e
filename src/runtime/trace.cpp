// Trace lines, written as the game does things.
#include "runtime/trace.hpp"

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
    return out_ != nullptr;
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
        std::fwrite(line_.data(), 1, line_.size(), out_);
    }
}

void Trace::flush() {
    if (out_) std::fflush(out_);
}

}  // namespace rt
