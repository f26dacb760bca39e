// The browser's system services and haptics, through small JavaScript calls.
#include "runtime/platform/web_platform.hpp"

#include <algorithm>
#include <cctype>

#include "runtime/trace.hpp"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// clang-format off
EM_JS(int, tavlorin_js_online, (), {
    return (typeof navigator === "undefined" || navigator.onLine !== false) ? 1 : 0;
});
EM_JS(int, tavlorin_js_open_url, (const char* url), {
    // noopener: the new tab gets no handle on the game's page.
    var w = window.open(UTF8ToString(url), "_blank", "noopener,noreferrer");
    return w === null ? 0 : 1;
});
EM_JS(void, tavlorin_js_alert, (const char* text), {
    window.alert(UTF8ToString(text));
});
EM_JS(void, tavlorin_js_vibrate, (int ms), {
    if (typeof navigator !== "undefined" && navigator.vibrate) {
        // An exception from the call is swallowed, so a browser that refuses to vibrate costs the
        // game the buzz and nothing more.
        try { navigator.vibrate(ms); } catch (e) {}
    }
});
// clang-format on
#endif

namespace rt {

// The text is lowered once and searched for plain substrings. The first match wins, and an agent
// that names none of them, the empty one included, counts as a desktop.
OsKind web_os_from_user_agent(const std::string& ua) {
    std::string s = ua;
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char holding a non-ASCII byte can have.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    if (s.find("android") != std::string::npos) return OsKind::android;
    if (s.find("iphone") != std::string::npos || s.find("ipad") != std::string::npos ||
        s.find("ipod") != std::string::npos)
        return OsKind::ios;
    return OsKind::desktop;
}

bool is_web_address(const std::string& url) {
    auto starts = [&](const char* prefix) {
        const std::string p(prefix);
        if (url.size() <= p.size()) return false;
        for (size_t i = 0; i < p.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != p[i]) return false;
        return true;
    };
    return starts("https://") || starts("http://");
}

#ifdef __EMSCRIPTEN__

bool WebSystem::network_connected() const { return tavlorin_js_online() != 0; }

void WebSystem::open_url(const std::string& url) {
    // The trace is written before the check, so refused addresses show up in it too.
    trace_.event("url", [&](JsonWriter& w) { w.field("url", url); });
    if (!is_web_address(url)) {
        emscripten_log(EM_LOG_WARN, "tavlorin: not opening '%s': not a web address", url.c_str());
        return;
    }
    if (!tavlorin_js_open_url(url.c_str()))
        emscripten_log(EM_LOG_WARN, "tavlorin: the browser did not open %s (a pop-up blocker?)", url.c_str());
}

void WebSystem::show_message(const std::string& text) {
    // Traced first, because window.alert blocks until the player dismisses it.
    trace_.event("message", [&](JsonWriter& w) { w.field("text", text); });
    tavlorin_js_alert(text.c_str());
}

void WebHaptics::play(int effect) {
    trace_.event("haptic", [&](JsonWriter& w) { w.field("effect", effect); });
    // The numbered effects grow from a light tick to a firm buzz, as the rumble does elsewhere.
    const int step = std::clamp(effect, 0, 5);
    // Gives 20 ms for effect 0 and 100 ms for effect 5. Effect 3 gives 20 + 16 * 3 = 68 ms, and 9
    // is clamped to 5.
    tavlorin_js_vibrate(20 + 16 * step);
}

#endif

}  // namespace rt
