// Reading a song folder: which files it has, its names and its chart.
#include "game/library/song_folder.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "game/library/text.hpp"
#include "runtime/audio/sound_file.hpp"
#include "runtime/storage/folders.hpp"
#include "runtime/storage/storage.hpp"

namespace game::library {

namespace {

// The chart's size is checked against this before its bytes are read, and the same number is
// handed to the read itself. 64u << 20 is 67108864 bytes, which the error text shows as 64 MB by
// shifting back.
constexpr size_t max_chart_bytes = 64u << 20;
// A song.ini that cannot be read within this limit does not fail the song: the folder then gets
// the default SongInfo.
constexpr size_t max_ini_bytes = 1u << 20;

// The folder's regular files (links followed), lower-cased, with their real names: anything else
// under a chart's or a sound's name (a folder, a FIFO) is not read.
std::vector<std::pair<std::string, std::string>> file_names(const std::string& dir) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const rt::FolderEntry& e : rt::list_folder(dir).entries)
        if (e.kind == rt::PathKind::file) out.emplace_back(lower(e.name), e.name);
    return out;
}

// Expects lower_name already in lower case, as the pairs' first halves are. The returned path uses
// the real name, so "Notes.MID" still opens where file names are case-sensitive. When two names
// differ only in case, the first one listed wins.
std::string file_named(const std::vector<std::pair<std::string, std::string>>& names, const std::string& dir,
                       const std::string& lower_name) {
    for (const auto& [l, real] : names)
        if (l == lower_name) return dir + "/" + real;
    return "";
}

// The last part of a path, also used on file paths to get the bare file name for messages.
// Trailing slashes go first: "/songs/Abc//" gives "Abc", where a plain search for the last slash
// would give an empty name.
std::string folder_name(const std::string& dir) {
    std::string d = dir;
    while (d.size() > 1 && d.back() == '/') d.pop_back();
    const size_t slash = d.rfind('/');
    return slash == std::string::npos ? d : d.substr(slash + 1);
}

}  // namespace

std::string find_chart_file(const std::string& dir) {
    const auto names = file_names(dir);
    std::string path = file_named(names, dir, "notes.mid");
    if (path.empty()) path = file_named(names, dir, "notes.chart");
    return path;
}

// Built from the same two tables as find_audio_files, so both agree on what counts: "drums_1.opus"
// does, "drums.flac" does not.
bool is_audio_file_name(const std::string& lower_name) {
    for (const char* stem : stem_names)
        for (const char* ext : audio_extensions)
            if (lower_name == std::string(stem) + ext) return true;
    return false;
}

std::vector<AudioFile> find_audio_files(const std::string& dir) {
    const auto names = file_names(dir);
    std::vector<AudioFile> out;
    for (const char* stem : stem_names)
        for (const char* ext : audio_extensions) {
            const std::string path = file_named(names, dir, std::string(stem) + ext);
            if (path.empty()) continue;
            // The length starts as unknown (-1) and the problem as empty, which means playable
            // until the checks below say otherwise.
            AudioFile a{stem, path, -1, ""};
            // By what the file holds, not its name: an Opus stream named .ogg is still Opus.
            const rt::sound_file::Kind kind = rt::sound_file::kind_of_file(path);
            a.length_s = rt::sound_file::length_seconds(path, kind);
            // A Vorbis file whose length could be read has been opened by its decoder already.
            if (!(kind == rt::sound_file::Kind::ogg && a.length_s > 0))
                a.problem = rt::sound_file::decode_problem(path, kind);
            // Keeps one rule for callers: a file with a problem has no known length.
            if (!a.problem.empty()) a.length_s = -1;
            out.push_back(a);
            break;  // one file per stem: the first kind found
        }
    return out;
}

std::string content_key(std::string_view bytes) {
    std::uint64_t h = 1469598103934665603ull;  // FNV-1a
    for (char c : bytes) {
        // The cast matters where char is signed: a byte such as 0xE9 would otherwise be
        // sign-extended and flip the upper bits of the hash too, giving another key for the same
        // file.
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    // Sixteen digits and the terminating zero; the format pads with leading zeros so that keys
    // have one length.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

// The hash depends on the order of the notes, so the same notes in another order give another key.
// Bests are kept under these keys: a change to the rounding, the field order or the constants
// would part players from their scores.
std::string notes_key(const std::vector<ChartNote>& notes) {
    if (notes.empty()) return "";
    std::uint64_t h = 1469598103934665603ull;  // FNV-1a over each note's microseconds, lane and length
    auto mix = [&h](long long v) {
        // Takes the value's eight bytes lowest first by shifting, so the key does not depend on
        // the machine's byte order.
        for (int i = 0; i < 8; ++i) {
            h ^= static_cast<unsigned char>(static_cast<unsigned long long>(v) >> (8 * i));
            h *= 1099511628211ull;
        }
    };
    for (const ChartNote& n : notes) {
        // Whole microseconds absorb tiny floating-point differences: 1234.5678 ms is mixed in as
        // 1234568.
        mix(std::llround(n.ms * 1000));
        mix(n.lane);
        mix(std::llround(n.sustain_ms * 1000));
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

std::vector<std::string> keys_before_open_notes(const std::vector<ChartNote>& notes) {
    if (std::none_of(notes.begin(), notes.end(), [](const ChartNote& n) { return n.lane == open_lane; })) return {};
    std::vector<ChartNote> left_out, as_green;
    for (const ChartNote& n : notes) {
        if (n.lane != open_lane) left_out.push_back(n);
        // Lane 0 stands for green; time and length stay as they were.
        as_green.push_back(n.lane == open_lane ? ChartNote{n.ms, 0, n.sustain_ms} : n);
    }
    // In the reader's order: by time, then lane.
    std::stable_sort(as_green.begin(), as_green.end(), [](const ChartNote& a, const ChartNote& b) {
        return a.ms != b.ms ? a.ms < b.ms : a.lane < b.lane;
    });
    std::vector<std::string> out;
    // The key without the open notes comes first, then the one with them as green. A level of
    // nothing but open notes leaves the first list empty, so only the second key is returned.
    for (const auto* part : {&left_out, &as_green})
        if (std::string k = notes_key(*part); !k.empty()) out.push_back(std::move(k));
    return out;
}

std::string SongFolder::title() const { return info.name.empty() ? folder_name(dir) : info.name; }

std::optional<Difficulty> SongFolder::hardest() const {
    for (int d = 3; d >= 0; --d)
        if (chart.has(static_cast<Difficulty>(d))) return static_cast<Difficulty>(d);
    return std::nullopt;
}

double SongFolder::audio_ms() const {
    double longest = 0;
    // A playable file of unknown length counts as -1000 ms here and so cannot beat the starting 0.
    for (const AudioFile& a : audio)
        if (a.problem.empty()) longest = std::max(longest, a.length_s * 1000);
    return longest;
}

double SongFolder::length_ms() const {
    if (const double a = audio_ms(); a > 0) return a;
    if (info.song_length_ms > 0) return info.song_length_ms;
    double longest = 0;
    // Looks at all levels, with the song's shift added: a note at 60000 ms held for 500 ms under a
    // shift of -200 ms ends at 60300 ms.
    for (const auto& part : chart.parts)
        for (const ChartNote& n : part) longest = std::max(longest, n.ms + n.sustain_ms + shift_ms());
    return longest;
}

SongInfo read_folder_song_ini(const std::string& dir) {
    if (const std::string ini = file_named(file_names(dir), dir, "song.ini"); !ini.empty())
        if (auto text = rt::read_whole_file(ini, max_ini_bytes)) return read_song_ini(*text);
    return {};
}

// Works in steps that each need the one before: names, chart file, its bytes, the parsed chart,
// then level keys and audio. A failure sets the error and returns at once, leaving later fields at
// their defaults. The names are read first so that title() works even for a folder that cannot be
// played.
SongFolder load_song_folder(const std::string& dir) {
    SongFolder s;
    s.dir = dir;
    s.info = read_folder_song_ini(dir);
    s.chart_path = find_chart_file(dir);
    if (s.chart_path.empty()) {
        s.error = "no notes.mid or notes.chart";
        return s;
    }
    if (rt::path_info(s.chart_path).size > static_cast<long long>(max_chart_bytes)) {
        s.error = folder_name(s.chart_path) + " is over the limit of " + std::to_string(max_chart_bytes >> 20) + " MB";
        return s;
    }
    std::optional<std::string> bytes = rt::read_whole_file(s.chart_path, max_chart_bytes);
    if (!bytes) {
        s.error = "cannot read " + folder_name(s.chart_path);
        return s;
    }
    // Taken before parsing, so a chart that the reader rejects still has its key.
    s.key = content_key(*bytes);
    const bool midi = lower(s.chart_path).ends_with(".mid");
    s.chart = midi ? read_midi_chart(*bytes) : read_text_chart(*bytes);
    if (!s.chart.error.empty()) {
        s.error = folder_name(s.chart_path) + ": " + s.chart.error;
        return s;
    }
    for (size_t d = 0; d < 4; ++d) {
        s.level_keys[d] = notes_key(s.chart.parts[d]);
        s.earlier_level_keys[d] = keys_before_open_notes(s.chart.parts[d]);
    }
    // song.ini's names first; the chart's own where song.ini has none.
    const SongInfo& c = s.chart.names;
    // Each pair holds pointers, so the assignment writes into s.info itself. Only these six texts
    // are filled in; the delay and song length stay as song.ini gave them.
    for (auto [mine, chart] : {std::pair{&s.info.name, &c.name}, {&s.info.artist, &c.artist}, {&s.info.album, &c.album},
                               {&s.info.genre, &c.genre}, {&s.info.year, &c.year}, {&s.info.charter, &c.charter}})
        if (mine->empty()) *mine = *chart;
    s.audio = find_audio_files(dir);
    // Audio trouble only adds notices and never sets the error, so a song whose files all fail can
    // still be chosen. In that case the comparisons below are skipped.
    size_t playable = 0;
    for (const AudioFile& a : s.audio) {
        if (a.problem.empty()) {
            ++playable;
            continue;
        }
        s.notices.push_back(folder_name(a.path) + " cannot be played: " + a.problem);
    }
    if (s.audio.empty()) {
        s.notices.push_back("no audio file (song.ogg or stems): the song plays silent");
    } else if (playable > 0) {
        // The huge start value lets the first known length replace it; files of unknown length
        // take no part.
        double shortest = 1e300, longest = 0;
        for (const AudioFile& a : s.audio)
            if (a.problem.empty() && a.length_s > 0) {
                shortest = std::min(shortest, a.length_s);
                longest = std::max(longest, a.length_s);
            }
        // Up to one second of difference is tolerated. The seconds are cut, not rounded: 180.4 and
        // 182.9 are reported as "180 s to 182 s".
        if (longest > 0 && longest - shortest > 1.0)
            s.notices.push_back("the audio files differ in length (" + std::to_string(static_cast<int>(shortest)) +
                                " s to " + std::to_string(static_cast<int>(longest)) + " s)");
        // Counts where notes start, not where their sustains end, so a long last note fading past
        // the audio raises no notice.
        double last_note_ms = 0;
        for (const auto& part : s.chart.parts)
            for (const ChartNote& n : part) last_note_ms = std::max(last_note_ms, n.ms + s.shift_ms());
        // One second of grace: with 200 s of audio, a last note at 203.5 s passes the limit of
        // 201000 ms and is reported as 3 s past the end.
        if (longest > 0 && last_note_ms > longest * 1000 + 1000)
            s.notices.push_back("the chart runs " + std::to_string(static_cast<int>((last_note_ms / 1000 - longest))) +
                                " s past the end of the audio");
    }
    return s;
}

// For a song with an error the report stops after that error, since there may be no chart to
// place.
std::string check_report(const SongFolder& song) {
    std::string out = song.title() + (song.info.artist.empty() ? "" : " - " + song.info.artist) + "\n";
    out += "chart: " + song.chart_path + "\n";
    if (!song.error.empty()) return out + "cannot be played: " + song.error + "\n";
    for (const std::string& w : song.chart.warnings) out += "warning: " + w + "\n";
    for (const std::string& n : song.notices) out += "notice: " + n + "\n";
    if (song.chart.far_notes_dropped) out += "notes past 30 minutes dropped: " + std::to_string(song.chart.far_notes_dropped) + "\n";
    const double audio_ms = song.audio_ms();
    for (int d = 3; d >= 0; --d) {
        const auto& part = song.chart.parts[static_cast<size_t>(d)];
        if (part.empty()) continue;
        // Runs the placement with the song's own shift and audio length, the latter 0 when
        // unknown. In the line below, part.size() is the count before placement and the other
        // numbers come from its result.
        const PlacedChart p = place_notes(part, song.shift_ms(), audio_ms);
        const Thinning& c = p.counts;
        char line[300];
        std::snprintf(line, sizeof line,
                      "%-6s: %zu in the chart, %d placed (%d long, %d chords, %d open), %d too close dropped, "
                      "%d sustains shortened, %d in the first second dropped\n",
                      difficulty_names[static_cast<size_t>(d)], part.size(), c.notes, c.long_notes, c.chords, c.opens,
                      c.too_close, c.sustains_shortened, c.too_early);
        out += line;
    }
    return out;
}

}  // namespace game::library
