// The star rows of the song list: a 5 x 5 grid of empty stars, and over it the filled stars each
// song's best score has earned.
#include <array>

#include "game/core/song_table.hpp"
#include "game/menus/menus.hpp"
#include "game/timed/run.hpp"
#include "runtime/storage/storage.hpp"

namespace game::menus {

namespace {

constexpr std::array<double, 5> star_columns_x = {250, 290, 330, 370, 410};

// Each playable song's lowest best score for 1 to 5 stars, in song-list order.
constexpr std::array<std::array<double, 5>, playable_songs> star_bounds = {{
    {5000, 12000, 19000, 26000, 33000},     // "MUSIC 1"
    {20000, 40000, 60000, 80000, 100000},   // "MUSIC 2"
    {23000, 46000, 69000, 92000, 115000},   // "MUSIC 3"
    {13000, 24000, 35000, 46000, 57000},    // "MUSIC 4"
    {13000, 24000, 35000, 46000, 57000},    // "MUSIC 5"
}};

constexpr double empty_star_depth = 10;
constexpr double filled_star_depth = 9;  // over the empty star at the same place

// A level's flawless timed score, read from its chart when first needed.
double timed_flawless(rt::World& w, SongLevels& l, size_t song, int level) {
    double& f = l.timed_flawless[song][static_cast<size_t>(level)];
    if (f <= 0) {
        const rt::ReadResult r = rt::read_file(w.data().path(level_chart_file(song, level)), rt::max_chart_file_bytes);
        f = r.status == rt::ReadStatus::ok ? timed::flawless_score_of_chart(r.text) : 0;
    }
    return f;
}

}  // namespace

int stars_for(size_t song_index, double best_score) {
    int n = 0;
    for (double bound : star_bounds.at(song_index))
        if (best_score >= bound) ++n;
    return n;
}

int shown_stars(rt::World& w, Game& g, size_t row) {
    const int level = level_played(g, row);
    // TIMED earns its stars as its results do: against the flawless timed score, at every level.
    if (timed_style(g)) return timed::stars_for(shown_best(g, row), timed_flawless(w, g.levels, row, level));
    if (is_default_level(row, level)) return stars_for(row, shown_best(g, row));
    return level_stars(shown_best(g, row), level_flawless(w, g.levels, row, level));
}

void lay_filled_stars(rt::Frame& f, Game& g, size_t row) {
    const double y = song_table.at(row).list_star_y;
    const rt::KindRef& full_star = g.names.kinds.object270;
    f.each(full_star, [&](rt::Instance& star) {
        if (star.y == y) f.destroy(star);
    });
    const int n = shown_stars(f, g, row);
    for (int i = 0; i < n; ++i) f.create(full_star, star_columns_x[static_cast<size_t>(i)], y);
}

void register_stars(rt::World& w, Game& g) {
    w.define({.name = "object272", .depth = empty_star_depth, .sprite = "spr_star_empty", .image_speed = 0,
              .draw = draw_in_row(g.names.sprites.spr_star_empty)});
    w.define({.name = "object270", .depth = filled_star_depth, .sprite = "spr_star_full", .image_speed = 0,
              .draw = draw_in_row(g.names.sprites.spr_star_full)});

    const rt::KindRef empty_star = w.kind_ref("object272"), full_star = g.names.kinds.object270;
    w.define({.name = "object271",
              .visible = false,
              .on_create =
                  [empty_star](rt::Frame& f, rt::Instance&) {
                      for (size_t row = 0; row < playable_songs; ++row)
                          for (double x : star_columns_x) f.create(empty_star, x, song_table[row].list_star_y);
                  }});

    w.define({.name = "bintang_pusaka",
              .visible = false,
              .on_create =
                  [&g, full_star](rt::Frame& f, rt::Instance&) {
                      for (size_t row = 0; row < playable_songs; ++row) {
                          const SongEntry& song = song_table[row];
                          // Strict mode's own best earns the stars while strict mode is on; a level
                          // other than the default, its own best against its own bounds.
                          int n = shown_stars(f, g, row);
                          for (int i = 0; i < n; ++i)
                              f.create(full_star, star_columns_x[static_cast<size_t>(i)], song.list_star_y);
                      }
                  }});
}

}  // namespace game::menus
