// The ways back and forth between the screens around the menu: the back key, the on-screen back
// button and the second button to the song list.
#include "game/menus/list_keys.hpp"
#include "game/menus/menu_layout.hpp"
#include "game/menus/menus.hpp"
#include "runtime/gfx/renderer.hpp"
#include "runtime/keys.hpp"
#include "runtime/platform/platform.hpp"

namespace game::menus {

namespace {

// Backspace is the phone's back key; on a desktop Escape is where a player's hand goes as well.
bool is_back_key(rt::Frame& f, int key) {
    return key == rt::key::backspace || (key == rt::key::escape && f.system().os() == rt::OsKind::desktop);
}

// Keeps the button at its place on the display however the view has scrolled.
void stick_to_view(rt::Frame& f, rt::Instance& self) {
    self.x = f.view().x + menu_layout::back_dx;
    self.y = f.view().y + menu_layout::back_dy;
}

}  // namespace

void register_navigation(rt::World& w, Game& g, const std::shared_ptr<SongListKeys>& list_keys) {
    const Names::Rooms& rooms = g.names.rooms;
    const rt::SpriteRef back_sprite = w.sprite_ref("spr_back");
    // On the song list, while a search is typed, the back key takes that back first.
    w.define({.name = "tombol_menu",
              .visible = false,
              .on_key_press =
                  [list_keys, &rooms](rt::Frame& f, rt::Instance&, int key) {
                      if (is_back_key(f, key) && !list_keys->takes_back_key(f, key)) f.goto_room(rooms.menu);
                  }});

    w.define({.name = "object84",
              .sprite = "spr_songs",
              .image_speed = 0,
              .on_tap = [&rooms](rt::Frame& f, rt::Instance&) { f.goto_room(rooms.list_lagu); }});

    // Drawn over everything the view scrolls. It follows the view every frame (it stands after the
    // list's scroller in the room, so it sees this frame's view) and again when drawing.
    w.define({.name = "back_button",
              .depth = -1000,
              .sprite = "spr_back",
              .image_speed = 0,
              .on_create = stick_to_view,
              .on_step = stick_to_view,
              .on_tap = [&rooms](rt::Frame& f, rt::Instance&) { f.goto_room(rooms.menu); },
              .draw =
                  [back_sprite](rt::Frame& f, rt::Instance& self) {
                      stick_to_view(f, self);
                      f.gfx().draw_sprite(back_sprite, self.image_index, self.x, self.y);
                  }});
}

}  // namespace game::menus
