// song.ini: the song's names and timings, section [song] in any case.
#pragma once
#include <string>
#include <string_view>

namespace game::library {

struct SongInfo {
    std::string name, artist, album, genre, year, charter;
    std::string loading_phrase;      // a line for the loading screen
    double song_length_ms = 0;       // 0: not given
    double delay_ms = 0;             // the chart stands this much later against the audio
    double preview_start_ms = 0;
    int diff_guitar = -1;            // 0..6, -1 none
};

// Text as the list and the loading screen show it: UTF-8, or Latin-1 where the bytes are not
// UTF-8, without control characters, at most 200 bytes (cut before a whole character).
std::string shown_text(std::string_view s);

// Never fails: a missing or damaged key keeps its default. Tolerates a BOM, CRLF, any case of
// section and keys, quotes around values and unknown keys.
SongInfo read_song_ini(std::string_view text);

}  // namespace game::library
