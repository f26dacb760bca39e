// The headless system services and haptics: they do nothing but write what the game asked for.
#include "runtime/platform/platform.hpp"

#include "runtime/trace.hpp"

namespace rt {

void HeadlessSystem::open_url(const std::string& url) {
    trace_.event("url", [&](JsonWriter& w) { w.field("url", url); });
}

void HeadlessSystem::show_message(const std::string& text) {
    trace_.event("message", [&](JsonWriter& w) { w.field("text", text); });
}

void HeadlessHaptics::play(int effect) {
    trace_.event("haptic", [&](JsonWriter& w) { w.field("effect", effect); });
}

}  // namespace rt
