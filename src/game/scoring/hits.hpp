// Hit judgement: what a pressed tab, a sustain segment and the end line do when they meet notes.
// The tab and note kinds are the highway's; it attaches these handlers to them.
#pragma once
#include <vector>

#include "game/core/game.hpp"
#include "game/highway/lanes.hpp"

namespace game::scoring {

// The pressed tab of the lane (index in lane_table) with normal_notes and with long_note_heads.
std::vector<rt::Overlap> pressed_tab_overlaps(rt::World& w, Game& g, int lane);
std::vector<rt::Overlap> pressed_tab_overlaps(rt::World& w, Game& g, const Lane& lane);
// The lane's sustain segment with its own lane's pressed tab and with the end line.
std::vector<rt::Overlap> sustain_overlaps(rt::World& w, Game& g, int lane);
std::vector<rt::Overlap> sustain_overlaps(rt::World& w, Game& g, const Lane& lane);
// The open note's segment with every lane's pressed tab (any lane held collects it) and the end line.
std::vector<rt::Overlap> open_sustain_overlaps(rt::World& w, Game& g);

// The judgement words, in the order the random pick numbers them.
inline constexpr const char* judgement_words[] = {"good", "great", "perfect"};

}  // namespace game::scoring
