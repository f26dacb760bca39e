// The chart recording mode: rooms per song in which an author lays notes by playing along, and
// saving them as a chart file of the loader's format into the application storage.
#pragma once
#include <string>

#include "game/core/game.hpp"
#include "game/core/song_table.hpp"
#include "runtime/keys.hpp"

namespace game {

// Writes every normal note standing in the room, in order along the highway.
constexpr int save_key = 80;  // P

void register_recording(rt::World& w, Game& g);
void define_recording_rooms(rt::World& w, Game& g);

std::string recording_room_name(const SongEntry& song);  // "record_jalan"
std::string recording_file_name(const SongEntry& song);  // "record_jalan.ini"
// The room's normal notes as chart text: sorted by x, then across, then creation.
std::string chart_text_of_notes(rt::World& w, const LaneKindsTable& lanes);
bool save_recording(rt::World& w, Game& g);

}  // namespace game
