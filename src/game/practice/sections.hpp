// The parts of a song a player can practise on their own: from the chart's section marks, or
// blocks of eight bars where it has none.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/library/charts.hpp"
#include "game/library/song_folder.hpp"

namespace game::practice {

struct Section {
    std::string name;
    double start_s = 0, end_s = 0;  // in the music's time
};

// Where a chart marks no sections: blocks of this many bars (of four beats).
constexpr int bars_per_block = 8;
// The five songs' charts carry no tempo; a chart of theirs without section lines is cut into blocks
// of eight bars at 120 beats a minute.
constexpr double default_block_s = bars_per_block * 4 * 0.5;

// The `[section_N]` lines (name, start_ms, end_ms) of one of the five songs' chart files, in
// order; lines without a usable time are left out. Empty where the chart has none.
std::vector<Section> sections_of_song_chart(std::string_view text);

// Marked starts into sections, each ending where the next begins and the last at `end_s`; marks at
// or past `end_s` are dropped. `shift_s` moves them all (a song folder's delay and offset).
std::vector<Section> sections_from_marks(const std::vector<library::ChartSection>& marks, double shift_s,
                                         double end_s);
// Blocks of eight bars by the tempo map from its tick 0 (shifted by `shift_s`) up to `end_s`,
// named "bars 1-8", "bars 9-16", ...
std::vector<Section> eight_bar_blocks(const library::TempoMap& tempo, double shift_s, double end_s);
// The same at a fixed block length.
std::vector<Section> fixed_blocks(double block_s, double end_s);

// A song folder's sections: its chart's marks, else blocks of eight bars by its tempo, up to its end.
std::vector<Section> sections_of_folder(const library::SongFolder& song);

// The section a player names: its number (from 1) or its name in any case; nothing when none fits.
std::optional<size_t> find_section(const std::vector<Section>& sections, std::string_view what);

}  // namespace game::practice
