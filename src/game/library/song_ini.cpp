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

// Whether the bytes are UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF).
bool is_utf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char b = static_cast<unsigned char>(s[i]);
        const int more = b < 0x80 ? 0 : (b >= 0xC2 && b < 0xE0) ? 1 : (b >= 0xE0 && b < 0xF0) ? 2 : (b >= 0xF0 && b < 0xF5) ? 3 : -1;
        if (more < 0 || i + static_cast<size_t>(more) >= s.size() + (more == 0 ? 1 : 0)) return false;
        for (int k = 1; k <= more; ++k)
            if ((static_cast<unsigned char>(s[i + static_cast<size_t>(k)]) & 0xC0) != 0x80) return false;
        const unsigned char c1 = more ? static_cast<unsigned char>(s[i + 1]) : 0;
        if ((b == 0xE0 && c1 < 0xA0) || (b == 0xED && c1 >= 0xA0) || (b == 0xF0 && c1 < 0x90) || (b == 0xF4 && c1 >= 0x90))
            return false;
        i += static_cast<size_t>(more) + 1;
    }
    return true;
}

}  // namespace

// Names are shown on the list: no control characters, and not without end. Older song folders
// were saved in Latin-1 (Windows' own): text that is not UTF-8 is read as that.
std::string shown_text(std::string_view s) {
    std::string text;
    if (is_utf8(s)) {
        text = std::string(s);
    } else {
        for (char c : s) {
            const unsigned char b = static_cast<unsigned char>(c);
            if (b < 0x80) {
                text += c;
            } else {
                text += static_cast<char>(0xC0 | (b >> 6));
                text += static_cast<char>(0x80 | (b & 0x3F));
            }
        }
    }
    std::string out;
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x20) out += c;
    // At most 200 bytes, cut before a whole character.
    if (out.size() > 200) {
        size_t cut = 200;
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
        out.resize(cut);
    }
    return out;
}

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
            else if (key == "loading_phrase") info.loading_phrase = shown_text(value);
            else if (key == "preview_start_time" && number(value, v) && v >= 0) info.preview_start_ms = v;
            else if (key == "diff_guitar" && number(value, v) && v >= -1 && v <= 6) info.diff_guitar = static_cast<int>(v);
        });
    return info;
}

}  // namespace game::library
