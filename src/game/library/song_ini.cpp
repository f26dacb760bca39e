// The song.ini reader.
#include "game/library/song_ini.hpp"

#include <charconv>
#include <cmath>
#include <optional>

#include "game/library/charts.hpp"
#include "game/library/text.hpp"
#include "runtime/storage/ini.hpp"

namespace game::library {

namespace {

bool number(std::string_view s, double& v) {
    s = trim(s);  // the reader has trimmed and unquoted it; spaces inside quotes go too
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    double d;
    auto r = std::from_chars(s.data(), s.data() + s.size(), d);
    if (r.ec != std::errc() || r.ptr == s.data() || !std::isfinite(d)) return false;
    v = d;
    return true;
}

// Names are shown on the list: no control characters, and not without end.
std::string shown_text(std::string_view s) {
    std::string out;
    for (char c : s.substr(0, 200))
        if (static_cast<unsigned char>(c) >= 0x20) out += c;
    return out;
}

}  // namespace

SongInfo read_song_ini(std::string_view text) {
    SongInfo info;
    bool in_song = false;
    // song.ini is an INI file read by the game's own INI rules, except that names and keys are
    // matched in any case.
    rt::scan_ini(
        text, rt::IniFile::max_field_bytes,
        [&](std::optional<std::string_view> name) { in_song = name && iequals(*name, "song"); },
        [&](std::string_view raw_key, std::string_view value) {
            if (!in_song) return;
            const std::string key = lower(raw_key);
            double v = 0;
            if (key == "name") info.name = shown_text(value);
            else if (key == "artist") info.artist = shown_text(value);
            else if (key == "album") info.album = shown_text(value);
            else if (key == "genre") info.genre = shown_text(value);
            else if (key == "year") info.year = shown_text(value);
            else if (key == "charter" || key == "frets") {
                if (key == "charter" || info.charter.empty()) info.charter = shown_text(value);
            } else if (key == "song_length" && number(value, v) && v >= 0) info.song_length_ms = v;
            else if (key == "delay" && number(value, v) && std::fabs(v) < longest_shift_ms) info.delay_ms = v;
            else if (key == "preview_start_time" && number(value, v) && v >= 0) info.preview_start_ms = v;
            else if (key == "diff_guitar" && number(value, v) && v >= -1 && v <= 6) info.diff_guitar = static_cast<int>(v);
        });
    return info;
}

}  // namespace game::library
