// One song folder: its song.ini, its chart (notes.mid or notes.chart) and its audio files.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/library/charts.hpp"
#include "game/library/placement.hpp"
#include "game/library/song_ini.hpp"

namespace game::library {

// The audio files a song may have, played together; "song" is the whole mix.
inline constexpr std::array<const char*, 12> stem_names = {"song",    "guitar",  "rhythm",  "bass",
                                                           "drums",   "drums_1", "drums_2", "drums_3",
                                                           "drums_4", "keys",    "vocals",  "crowd"};
inline constexpr std::array<const char*, 4> audio_extensions = {".ogg", ".opus", ".mp3", ".wav"};

struct AudioFile {
    std::string stem;   // "song", "guitar", ...
    std::string path;
    double length_s = -1;  // negative: not known without decoding
};

// The chart file in a folder (notes.mid before notes.chart, names in any case), or empty.
std::string find_chart_file(const std::string& dir);
std::vector<AudioFile> find_audio_files(const std::string& dir);

// A name that stays with the chart's content, whatever the folder is called: 16 hex digits.
std::string content_key(std::string_view bytes);

struct SongFolder {
    std::string dir;
    SongInfo info;
    std::string chart_path;
    std::string key;                // content_key of the chart file
    ReadChart chart;
    std::vector<AudioFile> audio;
    std::string error;              // why the folder cannot be played; empty when it can
    std::vector<std::string> notices;  // what a player should know (audio lengths that differ, ...)

    std::string title() const;      // song.ini's name, else the folder's name
    double shift_ms() const { return info.delay_ms + chart.offset_ms; }
    // The hardest difficulty the chart has, if any.
    std::optional<Difficulty> hardest() const;
    double length_ms() const;       // song.ini's song_length, else the audio's, else the last note's
};

// The folder's song.ini (its name in any case), or the defaults where it has none it can read.
SongInfo read_folder_song_ini(const std::string& dir);

// Reads everything but the audio's samples. Never throws; what fails is in `error`.
SongFolder load_song_folder(const std::string& dir);

// The text of --check: per difficulty, the notes and what the game's rules changed.
std::string check_report(const SongFolder& song);

}  // namespace game::library
