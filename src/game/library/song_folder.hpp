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
inline constexpr std::array<const char*, 14> stem_names = {
    "song",    "guitar",  "rhythm", "bass",     "drums",    "drums_1", "drums_2",
    "drums_3", "drums_4", "keys",   "vocals",   "vocals_1", "vocals_2", "crowd"};
inline constexpr std::array<const char*, 4> audio_extensions = {".ogg", ".opus", ".mp3", ".wav"};

struct AudioFile {
    std::string stem;   // "song", "guitar", ...
    std::string path;
    double length_s = -1;  // negative: not known
    std::string problem;   // why it cannot be played ("not Ogg Opus", ...); empty when it can
};

// Whether a file name (lower-cased) is one of a song's audio files.
bool is_audio_file_name(const std::string& lower_name);

// The chart file in a folder (notes.mid before notes.chart, names in any case), or empty.
std::string find_chart_file(const std::string& dir);
std::vector<AudioFile> find_audio_files(const std::string& dir);

// A name that stays with the chart file's bytes, whatever the folder is called: 16 hex digits.
std::string content_key(std::string_view bytes);
// A name that stays with one level's notes (their times, lanes and lengths), whatever the file's
// bytes: a re-save of the chart with other line endings or another order of its sections keeps
// it. 16 hex digits; empty for a level without notes.
std::string notes_key(const std::vector<ChartNote>& notes);
// The keys a level holding open notes had before the game read them as such: the open notes left
// out (.chart fret 7, note 95) or played as green (a sysex open phrase). Empty without open notes.
std::vector<std::string> keys_before_open_notes(const std::vector<ChartNote>& notes);

struct SongFolder {
    std::string dir;
    SongInfo info;
    std::string chart_path;
    std::string key;                // content_key of the chart file
    std::array<std::string, 4> level_keys;  // notes_key of each level (by Difficulty): its bests' key
    std::array<std::vector<std::string>, 4> earlier_level_keys;  // keys_before_open_notes of each level
    ReadChart chart;
    std::vector<AudioFile> audio;
    std::string error;              // why the folder cannot be played; empty when it can
    std::vector<std::string> notices;  // what a player should know (audio lengths that differ, ...)

    std::string title() const;      // song.ini's name, else the folder's name
    double shift_ms() const { return info.delay_ms + chart.offset_ms; }
    // The hardest difficulty the chart has, if any.
    std::optional<Difficulty> hardest() const;
    // The audio's (its longest stem that can be played), else song.ini's song_length, else the
    // last note's end.
    double length_ms() const;
    // The longest stem that can be played, in ms; 0 when none has a known length.
    double audio_ms() const;
};

// The folder's song.ini (its name in any case), or the defaults where it has none it can read.
SongInfo read_folder_song_ini(const std::string& dir);

// Reads everything but the audio's samples. Never throws; what fails is in `error`.
SongFolder load_song_folder(const std::string& dir);

// The text of --check: per difficulty, the notes and what the game's rules changed.
std::string check_report(const SongFolder& song);

}  // namespace game::library
