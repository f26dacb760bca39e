// song.ini: the song's names and timings, section [song] in any case.
#pragma once
#include <string>
#include <string_view>

namespace game::library {

struct SongInfo {
    std::string name, artist, album, genre, year, charter;
    double song_length_ms = 0;       // 0: not given
    double delay_ms = 0;             // the chart stands this much later against the audio
    double preview_start_ms = 0;
    int diff_guitar = -1;            // 0..6, -1 none
};

// Never fails: a missing or damaged key keeps its default. Tolerates a BOM, CRLF, any case of
// section and keys, quotes around values and unknown keys.
SongInfo read_song_ini(std::string_view text);

}  // namespace game::library
