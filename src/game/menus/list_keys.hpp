// The song list by keys, pads, the mouse wheel and typing (see list_keys.cpp).
#pragma once
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "game/core/game.hpp"
#include "game/menus/song_preview.hpp"

namespace game::menus {

class SongListKeys {
public:
    SongListKeys(rt::World& w, Game& g);
    // The list room starts: the search and order as they were, the "list" trace line.
    void enter(rt::World& w);
    // Every frame: the text typed, the wheel, taps on the band's search field and order button.
    void step(rt::World& w);
    void key(rt::World& w, int key);
    // The list room ends: its preview stops.
    void leave(rt::World& w) { preview_.stop(w); }
    // Whether the back key erases the search instead of leaving the list.
    bool takes_back_key(const rt::World& w, int key) const;
    // The gold frame around what is selected, once keys or pads have been used.
    void draw(rt::World& w);

    static constexpr size_t max_filter_bytes = 64;

private:
    void trace(rt::World& w);
    void refresh(rt::World& w, bool search_changed);
    // The rows' object and the room's height as the songs now found need them; `entering`: the
    // room's own objects are still being made.
    void fit_rows(rt::World& w, bool entering);
    void select(rt::World& w, size_t row, bool keep_column);
    void press_band(rt::World& w, size_t item);
    std::optional<rt::Box> selected_box(rt::World& w) const;
    // The selected song's preview, where the selection rests on a song's row.
    void step_preview(rt::World& w);

    Game& g_;
    rt::KindRef back_button_, focus_, scroller_;
    rt::KindId rows_ = rt::no_kind;  // the rows' object, where the library registered it
    rt::RoomRef menu_;
    SongPreview preview_;
    long back_taken_frame_ = -1;  // the frame whose back key erased the search
    struct Press {
        bool down = false;
        double x = 0, y = 0;
    } press_;
};

// The selection's gold frame (list_focus), and the list's keys for the song list's kinds to use.
std::shared_ptr<SongListKeys> register_list_keys(rt::World& w, Game& g);

}  // namespace game::menus
