// The song.ini reader.
#include "game/library/song_ini.hpp"

#include <charconv>
#include <cmath>

#include "game/library/text.hpp"

namespace game::library {

namespace {

bool number(std::string_view s, double& v) {
    s = trim(unquote(trim(s)));
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    double d;
    auto r = std::from_chars(s.data(), s.data() + s.size(), d);
    if (r.ec != std::errc() || r.ptr == s.data() || !std::isfinite(d)) return false;
    v = d;
    return true;
}

// Names are shown on the list: no control characters, and not without end.
std::string shown_text(std::string_view s) {
    s = unquote(trim(s));
    std::string out;
    for (char c : s.substr(0, 200))
        if (static_cast<unsigned char>(c) >= 0x20) out += c;
    return out;
}

}  // namespace

SongInfo read_song_ini(std::string_view text) {
    SongInfo info;
    text = strip_bom(text);
    bool in_song = false;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        if (nl == std::string_view::npos) nl = text.size();
        std::string_view line = trim(text.substr(pos, nl - pos));
        pos = nl + 1;
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        if (line.front() == '[') {
            const size_t close = line.find(']');
            in_song = close != std::string_view::npos && iequals(trim(line.substr(1, close - 1)), "song");
            continue;
        }
        if (!in_song) continue;
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string key = lower(trim(line.substr(0, eq)));
        const std::string_view value = trim(line.substr(eq + 1));
        double v = 0;
        if (key == "name") info.name = shown_text(value);
        else if (key == "artist") info.artist = shown_text(value);
        else if (key == "album") info.album = shown_text(value);
        else if (key == "genre") info.genre = shown_text(value);
        else if (key == "year") info.year = shown_text(value);
        else if (key == "charter" || key == "frets") {
            if (key == "charter" || info.charter.empty()) info.charter = shown_text(value);
        } else if (key == "song_length" && number(value, v) && v >= 0) info.song_length_ms = v;
        else if (key == "delay" && number(value, v) && std::fabs(v) < 600000) info.delay_ms = v;
        else if (key == "preview_start_time" && number(value, v) && v >= 0) info.preview_start_ms = v;
        else if (key == "diff_guitar" && number(value, v) && v >= -1 && v <= 6) info.diff_guitar = static_cast<int>(v);
    }
    return info;
}

}  // namespace game::library
