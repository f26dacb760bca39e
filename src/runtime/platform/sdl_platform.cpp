// SDL2 system services and haptics: browser, message box, foreground, network and rumble.
#include "runtime/platform/sdl_platform.hpp"

#include <SDL.h>

#include <algorithm>
#include <cstdio>

#if defined(__unix__) || defined(__APPLE__)
#include <ifaddrs.h>
#include <net/if.h>
#define TAVLORIN_HAVE_IFADDRS 1
#endif

#include "runtime/trace.hpp"

namespace rt {

OsKind os_from_platform_name(const std::string& name) {
    if (name == "Android") return OsKind::android;
    if (name == "iOS") return OsKind::ios;
    return OsKind::desktop;
}

std::optional<OsKind> os_from_option(const std::string& name) {
    if (name == "android") return OsKind::android;
    if (name == "ios") return OsKind::ios;
    if (name == "desktop") return OsKind::desktop;
    return std::nullopt;
}

SdlSystem::SdlSystem(Trace& trace, std::optional<OsKind> os)
    : trace_(trace), os_(os ? *os : os_from_platform_name(SDL_GetPlatform())) {}

namespace {
// Whether any interface other than the loopback is up and has an address. Where the system
// cannot tell, the network counts as connected: a wrong "connected" only costs a failed page load.
bool any_network_interface_up() {
#ifdef TAVLORIN_HAVE_IFADDRS
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return true;
    bool up = false;
    for (ifaddrs* a = list; a && !up; a = a->ifa_next) {
        if (!a->ifa_addr) continue;
        const unsigned flags = a->ifa_flags;
        up = (flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK);
    }
    freeifaddrs(list);
    return up;
#else
    return true;
#endif
}
}  // namespace

// A desktop's SDL takes text from the start; a phone's shows its keyboard for this.
void SdlSystem::start_text_input() { SDL_StartTextInput(); }

bool SdlSystem::network_connected() const {
    // The pause menu asks every frame; the interfaces change rarely.
    constexpr uint64_t recheck_ms = 2000;
    const uint64_t now = SDL_GetTicks64();
    if (network_checked_ms_ == 0 || now - network_checked_ms_ >= recheck_ms) {
        network_ = any_network_interface_up();
        network_checked_ms_ = std::max<uint64_t>(now, 1);
    }
    return network_;
}

void SdlSystem::open_url(const std::string& url) {
    trace_.event("url", [&](JsonWriter& w) { w.field("url", url); });
    // Only web addresses: the system's opener would also run files and other schemes.
    if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0) {
        std::fprintf(stderr, "tavlorin: not a web address, not opened: %s\n", url.c_str());
        return;
    }
    // SDL hands the address to the system's opener as one argument; no shell sees it.
    if (SDL_OpenURL(url.c_str()) != 0) std::fprintf(stderr, "tavlorin: cannot open %s: %s\n", url.c_str(), SDL_GetError());
}

void SdlSystem::show_message(const std::string& text) {
    trace_.event("message", [&](JsonWriter& w) { w.field("text", text); });
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, "Tavlorin", text.c_str(), nullptr) != 0)
        std::fprintf(stderr, "tavlorin: %s\n", text.c_str());
}

SdlHaptics::SdlHaptics(Trace& trace) : trace_(trace) {
    if (SDL_WasInit(SDL_INIT_HAPTIC) == 0) return;
    for (int i = 0; i < SDL_NumHaptics() && !device_; ++i) {
        SDL_Haptic* h = SDL_HapticOpen(i);
        if (!h) continue;
        if (SDL_HapticRumbleSupported(h) == SDL_TRUE && SDL_HapticRumbleInit(h) == 0)
            device_ = h;
        else
            SDL_HapticClose(h);
    }
}

SdlHaptics::~SdlHaptics() {
    if (device_) SDL_HapticClose(device_);
}

void SdlHaptics::play(int effect) {
    trace_.event("haptic", [&](JsonWriter& w) { w.field("effect", effect); });
    if (!device_) return;
    // The numbered effects grow from a light tick to a firm buzz.
    const int step = std::clamp(effect, 0, 5);
    const float strength = 0.3f + 0.14f * static_cast<float>(step);
    const Uint32 length_ms = 20 + 16 * static_cast<Uint32>(step);
    SDL_HapticRumblePlay(device_, strength, length_ms);
}

}  // namespace rt
