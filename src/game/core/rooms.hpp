// The rooms of the game, the touch regions of the play screen, and the room start codes.
#pragma once
#include <array>

#include "game/core/game.hpp"
#include "game/core/song_table.hpp"

namespace game {

struct NamedRegion {
    const char* name;  // the name under which the song room keeps the region
    rt::TouchRegion region;
    bool lane_or_share;  // registered before the flags are set (lanes, fb, tw) or after (pause menu)
};

extern const std::array<NamedRegion, 10> play_regions;

void define_rooms(rt::World& w, Game& g);
void song_room_setup(rt::World& w, Game& g, const SongEntry& song);
void reset_run_counters(GameState& s);

}  // namespace game
