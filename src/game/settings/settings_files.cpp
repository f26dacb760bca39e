// setting_read: loads the miss effect, vibration and camera distance from their files.
#include <cmath>
#include <string>

#include "game/settings/settings.hpp"
#include "runtime/parse.hpp"
#include "runtime/storage/storage.hpp"

namespace game::settings {

const std::array<Distance, 5> distances = {{
    {"cm1", &GameState::ccm1, "global.ccm1"},
    {"cm2", &GameState::ccm2, "global.ccm2"},
    {"cm3", &GameState::ccm3, "global.ccm3"},
    {"cm4", &GameState::ccm4, "global.ccm4"},
    {"cm5", &GameState::ccm5, "global.ccm5"},
}};

namespace {

// Exactly "true" or "false" sets the flag; any other text (a hand-edited "TRUE", "1", "") leaves it.
void take_flag(double& flag, const std::string& text) {
    if (text == "true")
        flag = 1;
    else if (text == "false")
        flag = 0;
}

}  // namespace

void read_settings(rt::World& w, GameState& s) {
    // A missing distance file reads "0" and keeps the distance; a missing miss-effect or vibration
    // file reads "false" and turns its setting off.
    const rt::IniFile jarak = w.storage().open(distance_file);
    for (const Distance& d : distances) take_flag(s.*(d.member), jarak.read_string(section, d.key, "0"));
    take_flag(s.getar, w.storage().open(getar_file).read_string(section, getar_key, "false"));
    take_flag(s.suara, w.storage().open(suara_file).read_string(section, suara_key, "false"));
}

void read_play_options(rt::World& w, PlayOptions& p) {
    const rt::IniFile play = w.storage().open(play_file);
    double strict = p.strict ? 1 : 0, smooth = p.smooth ? 1 : 0;
    take_flag(strict, play.read_string(section, strict_key, "false"));
    take_flag(smooth, play.read_string(section, smooth_key, "true"));
    p.strict = strict == 1;
    p.smooth = smooth == 1;
    // Anything but the two words keeps the style as it was.
    const std::string style = play.read_string(section, style_key, "classic");
    if (style == "timed" || style == "classic") p.timed = style == "timed";
    p.note_speed = note_speed_from_text(play.read_string(section, note_speed_key, ""));
}

int note_speed_from_text(const std::string& text) {
    // A whole number from 2 to 8, nothing else (a hand-edited "9", "5.5", "fast", ""): the default.
    int speed = 0;
    if (!rt::parse_whole(text, speed) || speed < PlayOptions::min_note_speed || speed > PlayOptions::max_note_speed)
        return PlayOptions::default_note_speed;
    return speed;
}

void read_strict_bests(rt::World& w, GameState& s) {
    const rt::IniFile best = w.storage().open(strict_best_file);
    const rt::IniFile timed = w.storage().open(timed_best_file);
    for (size_t i = 0; i < playable_songs; ++i) {
        const double v = best.read_real(strict_best_section, song_table[i].key, 0);
        s.row(song_table[i]).strict_best = std::isfinite(v) && v > 0 ? v : 0;
        const double t = timed.read_real(timed_best_section, song_table[i].key, 0);
        s.row(song_table[i]).timed_best = std::isfinite(t) && t > 0 ? t : 0;
    }
}

namespace {

// A best of one kind of run, kept in the song's row and stored under the song's key in its file.
// A song folder's keeps none here: one key for every folder would mix them (the library keeps a
// folder's own bests in its file).
std::optional<rt::BestStore> store_row_best(rt::World& w, GameState& s, const SongEntry& song, double score,
                                            double SongRow::*field, const char* file, const char* section) {
    double& best = s.row(song).*field;
    if (!(score > best)) return std::nullopt;
    best = score;
    if (&song == &imported_song) return std::nullopt;
    rt::BestStore r = w.storage().store_best(file, section, song.key, score);
    if (r.outcome == rt::BestStore::kept_higher && r.value > best) best = r.value;
    return r;
}

}  // namespace

std::optional<rt::BestStore> store_timed_best(rt::World& w, GameState& s, const SongEntry& song, double score) {
    return store_row_best(w, s, song, score, &SongRow::timed_best, timed_best_file, timed_best_section);
}

std::optional<rt::BestStore> store_strict_best(rt::World& w, GameState& s, const SongEntry& song, double score) {
    return store_row_best(w, s, song, score, &SongRow::strict_best, strict_best_file, strict_best_section);
}

void read_saved_settings(rt::World& w, Game& g) {
    read_settings(w, g.state);
    read_play_options(w, g.play);
    read_strict_bests(w, g.state);
    read_song_levels(w, g.state);
}

void register_settings_files(rt::World& w, Game& g) {
    w.define({.name = "setting_read",
              .visible = false,
              .on_create = [&g](rt::Frame& f, rt::Instance&) { read_saved_settings(f, g); }});
}

}  // namespace game::settings
