// The song list's preview: the selected song's music, faded in from its chorus while the
// selection rests on its row, faded out when it leaves.
#pragma once
#include <functional>
#include <string>

#include "game/core/player_songs.hpp"
#include "runtime/engine/world.hpp"

namespace game::menus {

class SongPreview {
public:
    // A selection that moves on within this many frames starts nothing: keys held down run
    // through the rows without a burst of music from each.
    static constexpr int settle_frames = 10;
    // The gain moves in steps of a thirtieth, exact in the trace: in over 15 frames, out over 10.
    static constexpr int full_level = 30;
    static constexpr int fade_in_step = 2;
    static constexpr int fade_out_step = 3;
    // Then it fades out, and the row's preview starts again.
    static constexpr int length_frames = 20 * 30;

    explicit SongPreview(rt::SoundRef menu_music) : menu_music_(std::move(menu_music)) {}

    // Every frame of the list: `row` names the selected row ("" for none); `sounds` says what it
    // plays, asked once the selection has settled on it.
    void step(rt::World& w, const std::string& row, const std::function<ListPreview()>& sounds);
    // The list ends: the preview stops at once and the menu music is as loud as before.
    void stop(rt::World& w);

private:
    void set_level(rt::World& w, int level);

    rt::SoundRef menu_music_;
    std::string row_;       // the row selected, settling or settled
    int settled_ = 0;       // frames it has stayed selected
    bool asked_ = false;    // its sounds have been asked for since it was selected
    ListPreview now_;       // what plays now
    std::string now_row_;
    int played_ = 0;        // frames it has played
    int level_ = 0;         // the preview's gain in thirtieths; the menu music has the rest
};

// The preview's start in the five songs' music, by their sound's name (the data's previews.ini,
// which the asset generator writes from each song's first chorus); 0 where it is not given.
double five_song_preview_seconds(rt::World& w, const std::string& sound);

}  // namespace game::menus
