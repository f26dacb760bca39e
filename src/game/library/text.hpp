// Small text helpers shared by the song folder readers.
#pragma once
#include <cctype>
#include <string>
#include <string_view>

namespace game::library {

// Helpers that cut or compare pieces of text. Those returning a string_view copy nothing: the
// result points into the caller's text and must not outlive it, while lower returns its own
// string.
inline std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

inline std::string_view unquote(std::string_view s) {
    // The size check keeps a lone quote from counting as both ends; only one outer pair is
    // removed.
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') return s.substr(1, s.size() - 2);
    return s;
}

inline std::string_view strip_bom(std::string_view s) {
    if (s.size() >= 3 && s.substr(0, 3) == "\xEF\xBB\xBF") s.remove_prefix(3);
    return s;
}

inline bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // tolower is undefined for negative values other than EOF, hence the cast to unsigned char.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Takes the last whole UTF-8 character off the end (its continuation bytes and its first byte),
// so that a text cut to fit never ends in half a character.
inline void drop_last_character(std::string& s) {
    while (!s.empty() && (static_cast<unsigned char>(s.back()) & 0xC0) == 0x80) s.pop_back();
    if (!s.empty()) s.pop_back();
}

inline std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The text in one case for a search: ASCII, the Latin-1 letters, Greek and Cyrillic capitals to
// small ones (so that "björk" finds "Björk Ørsted" and "ελλη" finds "ΕΛΛΗ"); the rest as it is.
inline std::string search_fold(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    size_t i = 0;
    auto put = [&out](char32_t c) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    };
    while (i < s.size()) {
        const unsigned char b = static_cast<unsigned char>(s[i]);
        // Two- and three-byte sequences hold every letter folded here; anything else is copied.
        if (b >= 0xC2 && b < 0xE0 && i + 1 < s.size() && (static_cast<unsigned char>(s[i + 1]) & 0xC0) == 0x80) {
            char32_t c = (static_cast<char32_t>(b & 0x1F) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3F);
            if ((c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3AB && c != 0x3A2) ||
                (c >= 0x410 && c <= 0x42F))
                c += 0x20;
            else if (c >= 0x400 && c <= 0x40F)
                c += 0x50;
            put(c);
            i += 2;
            continue;
        }
        out += static_cast<char>(b < 0x80 ? std::tolower(b) : b);
        ++i;
    }
    return out;
}

}  // namespace game::library
