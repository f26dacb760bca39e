// The five songs' levels: which one is played, the other levels' bests and their star bounds.
#include "game/core/song_levels.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "game/core/game.hpp"
#include "game/core/song_table.hpp"
#include "runtime/engine/world.hpp"
#include "runtime/storage/ini.hpp"

namespace game {

namespace {

// These file and section names are where saved levels and bests live. Changing one makes the
// values already stored unreachable, and they would read as absent.
constexpr const char* play_file = "play.ini";
constexpr const char* strict_best_file = "strict_best.ini";
constexpr const char* strict_best_section = "tes";
constexpr const char* timed_best_file = "timed_best.ini";
constexpr const char* timed_best_section = "tes";

// Strict and timed runs of a level keep their best beside the default level's, under "key.level".
std::string level_key(size_t song, int level) {
    // The caller must pass a level within range, as it indexes the names directly. The same key
    // serves reading and storing, so both must keep going through here.
    return std::string(song_table[song].key) + "." + levels::names[static_cast<size_t>(level)];
}

// A stored number that is NaN, infinite or negative becomes 0, which counts as no best, so it can
// never block a real score from beating it.
double as_score(double v) { return std::isfinite(v) && v > 0 ? v : 0; }

// Heads and notes both raise the combo, segments only score, and any other object in a chart, such
// as an end marker, counts for nothing.
enum class NoteKind { none, note, head, segment };

NoteKind note_kind(std::string_view name) {
    static constexpr std::string_view notes[] = {"obj_green", "obj_red", "obj_yellow", "obj_blue", "obj_orange"};
    static constexpr std::string_view heads[] = {"hijau_panjang", "merah_panjang", "kuning_panjang", "biru_panjang",
                                                 "orange_panjang"};
    static constexpr std::string_view segments[] = {"garis_hijau", "garis_merah", "garis_kuning", "garis_biru",
                                                    "garis_orange"};
    for (std::string_view n : notes)
        if (name == n) return NoteKind::note;
    for (std::string_view n : heads)
        if (name == n) return NoteKind::head;
    for (std::string_view n : segments)
        if (name == n) return NoteKind::segment;
    return NoteKind::none;
}

}  // namespace

// Matches by address, so only an entry inside song_table itself is found. For anything else the
// result is level_songs, which the range checks of the other functions here turn away.
size_t level_song_index(const SongEntry* song) {
    for (size_t i = 0; i < level_songs; ++i)
        if (song == &song_table[i]) return i;
    return level_songs;
}

std::string level_chart_file(size_t song, int level) {
    return levels::chart_file(song_table.at(song).chart_file, song, level);
}

double flawless_score_of_chart(std::string_view text) {
    // The sections the loader reads (instance_0 up to the first gap), as the loader reads them.
    const rt::IniFile ini = rt::IniFile::parse(std::string(text));
    std::vector<double> note_x;
    double segments = 0;
    for (size_t n = 0;; ++n) {
        const std::string section = "instance_" + std::to_string(n);
        if (!ini.section_exists(section)) break;
        const NoteKind k = note_kind(ini.read_string(section, "name", ""));
        if (k == NoteKind::segment) ++segments;
        if (k == NoteKind::note || k == NoteKind::head) note_x.push_back(ini.read_real(section, "X", 0));
    }
    std::sort(note_x.begin(), note_x.end());
    // Each segment, note and head gives 70, but only notes and heads went into note_x, so segments
    // never move the combo below.
    double score = 70 * (segments + static_cast<double>(note_x.size()));
    // Notes at one X are reached in one frame: the milestone watcher sees the combo after each group.
    int combo = 0, awarded = 0;
    // Sorting has put equal X values side by side, so each pass takes one whole group. Twenty
    // notes at separate X give 70 * 20 = 1400, plus 1000 at combo 20, so 2400; forty give 2800 +
    // 1000 + 2000 = 5800.
    for (size_t i = 0; i < note_x.size();) {
        size_t j = i;
        while (j < note_x.size() && note_x[j] == note_x[i]) ++j;
        combo += static_cast<int>(j - i);
        i = j;
        // A bonus needs the combo to land exactly on its multiple of 20. A pair that lifts it from
        // 19 to 21 misses the first bonus, and as the loop starts at the lowest one not yet
        // awarded, no later bonus is added either. The last is at combo 260.
        for (int k = awarded + 1; k <= 13 && combo == 20 * k; ++k) {
            awarded = k;
            score += 1000.0 * k;
        }
    }
    return score;
}

int chosen_level(const GameState& s, size_t song) {
    if (song >= level_songs) return 0;
    const int l = s.row(song_table[song]).level;
    // A level of -1, meaning no saved choice, or any other value out of range falls back to the
    // song's default.
    return l >= 0 && l < levels::count ? l : levels::default_level[song];
}

int level_played(const Game& g, size_t song) {
    // A forced level wins over the saved choice without altering it. With forced_song at -1 no
    // index matches.
    if (static_cast<int>(song) == g.levels.forced_song) return g.levels.forced_level;
    return chosen_level(g.state, song);
}

double level_flawless(rt::World& w, SongLevels& l, size_t song, int level) {
    if (song >= level_songs || level < 0 || level >= levels::count) return 0;
    // The reference points into the cache, so the chart is read and parsed once per level. A value
    // of 0 means not known yet; a failed read leaves it at 0 and the next call tries again.
    double& f = l.flawless[song][static_cast<size_t>(level)];
    if (f <= 0) {
        const rt::ReadResult r = rt::read_file(w.data().path(level_chart_file(song, level)), rt::max_chart_file_bytes);
        f = r.status == rt::ReadStatus::ok ? flawless_score_of_chart(r.text) : 0;
    }
    return f;
}

int level_stars(double best, double flawless) {
    // Written as negated comparisons so that NaN also yields no stars.
    if (!(flawless > 0) || !(best > 0)) return 0;
    int n = 0;
    for (double share : levels::star_shares)
        if (best >= share * flawless) ++n;
    return n;
}

double level_best_of(const GameState& s, size_t song, int level, BestKind kind) {
    if (song >= level_songs || level < 0 || level >= levels::count) return 0;
    const SongRow& row = s.row(song_table[song]);
    const size_t k = static_cast<size_t>(level);
    // The default level's best is kept in the row's plain fields and the other levels' in the
    // per-level arrays, so the array slot of the default level is never consulted here.
    const bool own = is_default_level(song, level);
    switch (kind) {
    case BestKind::strict: return own ? row.strict_best : row.level_strict_best[k];
    case BestKind::timed: return own ? row.timed_best : row.level_timed_best[k];
    case BestKind::classic: break;
    }
    return own ? row.best : row.level_best[k];
}

double shown_best(const Game& g, size_t song) {
    // Timed style takes precedence: with strict also on, the timed best is shown.
    const BestKind kind = timed_style(g) ? BestKind::timed : g.play.strict ? BestKind::strict : BestKind::classic;
    return level_best_of(g.state, song, level_played(g, song), kind);
}

void read_song_levels(rt::World& w, GameState& s) {
    const rt::IniFile play = w.storage().open(play_file);
    const rt::IniFile best = w.storage().open(level_best_file);
    const rt::IniFile strict = w.storage().open(strict_best_file);
    const rt::IniFile timed = w.storage().open(timed_best_file);
    for (size_t i = 0; i < level_songs; ++i) {
        SongRow& row = s.row(song_table[i]);
        const int level = levels::by_name(play.read_string(levels_section, song_table[i].key, ""));
        // An absent or unknown name is stored as -1, which chosen_level resolves to the default.
        row.level = level >= 0 ? level : -1;
        for (int l = 0; l < levels::count; ++l) {
            const size_t k = static_cast<size_t>(l);
            row.level_best[k] = as_score(best.read_real(song_table[i].key, levels::names[k], 0));
            row.level_strict_best[k] = as_score(strict.read_real(strict_best_section, level_key(i, l), 0));
            row.level_timed_best[k] = as_score(timed.read_real(timed_best_section, level_key(i, l), 0));
        }
    }
}

bool choose_level(rt::World& w, Game& g, size_t song, int level) {
    if (song >= level_songs || level < 0 || level >= levels::count) return false;
    g.state.row(song_table[song]).level = level;
    // Without dropping the forced level of this song, level_played would go on returning it
    // instead of the new choice.
    if (g.levels.forced_song == static_cast<int>(song)) g.levels.forced_song = g.levels.forced_level = -1;
    // The file is opened first so that the other songs' choices in it are written back too. The
    // level in the state is already changed, so it holds for this session even when storing fails
    // and false is returned.
    rt::IniFile ini = w.storage().open(play_file);
    ini.write_string(levels_section, song_table[song].key, levels::names[static_cast<size_t>(level)]);
    return w.storage().store(play_file, ini);
}

LevelBestStore store_level_best(rt::World& w, GameState& s, size_t song, int level, BestKind kind, double score) {
    LevelBestStore out;
    // The default level is refused here because its best does not live in the per-level arrays;
    // the caller gets an untouched result.
    if (song >= level_songs || level < 0 || level >= levels::count || is_default_level(song, level)) return out;
    SongRow& row = s.row(song_table[song]);
    const size_t k = static_cast<size_t>(level);
    double& best = kind == BestKind::strict  ? row.level_strict_best[k]
                   : kind == BestKind::timed ? row.level_timed_best[k]
                                             : row.level_best[k];
    // An equal score is not a new best, and neither is NaN.
    if (!(score > best)) return out;
    best = score;
    // Says that the score beat the best in memory, not that the write succeeded; the outcome of
    // the write is in result.
    out.stored = true;
    switch (kind) {
    case BestKind::strict:
        out.result = w.storage().store_best(strict_best_file, strict_best_section, level_key(song, level), score);
        break;
    case BestKind::timed:
        out.result = w.storage().store_best(timed_best_file, timed_best_section, level_key(song, level), score);
        break;
    case BestKind::classic:
        // Classic bests use the song's key as section and the level's name as key, unlike the two
        // files above, and read_song_levels reads them the same way.
        out.result = w.storage().store_best(level_best_file, song_table[song].key, levels::names[k], score);
        break;
    }
    // The file may hold a higher best than memory did. With 5000 in memory, a score of 6000 and
    // 7000 in the file, the row ends at 7000.
    if (out.result.outcome == rt::BestStore::kept_higher && out.result.value > best) best = out.result.value;
    return out;
}

}  // namespace game
