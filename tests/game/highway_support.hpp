// A song room for the highway's tests: entered straight, with a chart of the test's own, and
// played from the test's hands.
#pragma once
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../support/charts.hpp"
#include "../support/game_fixture.hpp"
#include "game/core/layout.hpp"
#include "game/highway/lanes.hpp"
#include "runtime/keys.hpp"

namespace highway_test {

using testing_support::chart_of;
using testing_support::lane_y;
using testing_support::Placed;

struct SongRoom {
    testing_support::TempDir chart_dir;
    std::unique_ptr<testing_support::GameFixture> fx;

    // `before` runs once the game has booted and before the room starts (settings, options).
    explicit SongRoom(const std::string& chart_text = "", std::function<void(game::Game&)> before = {},
                      const std::string& room = "room_halvik") {
        const std::string path = chart_dir.path + "/chart.ini";
        std::ofstream(path, std::ios::binary) << chart_text;
        game::Options o;
        o.chart_override = path;
        fx = std::make_unique<testing_support::GameFixture>(o);
        fx->frame();  // the boot room's first frame: the room below starts between frames, as in play
        if (before) before(fx->game);
        fx->enter_room(room);
    }

    rt::World& world() { return *fx->world; }
    game::GameState& state() { return fx->state(); }
    void frame() { fx->frame(); }
    void run(int frames) { fx->run(frames); }

    // Takes the loading screen away, as it goes when its time is up: nothing is drawn beneath its
    // opaque veil, so a test of what the highway draws needs it gone.
    void lift_loading_screen() {
        for (const char* cover : {"obj_hitam", "text_loading"})
            world().each(cover, [this](rt::Instance& i) { world().destroy(i); });
    }

    // What the song's starter does when the song starts: the lane controller comes, and the
    // starter itself becomes the scroll controller. The loading screen has gone by then.
    void start_play() {
        lift_loading_screen();
        world().create("control_tombol", 0, 0);
        world().create("diujung_jalan2", 0, 0);
    }

    rt::Instance* first(const std::string& kind) { return world().first(kind); }
    rt::Instance& only(const std::string& kind) {
        EXPECT_EQ(world().count(kind), 1) << kind;
        rt::Instance* i = first(kind);
        if (!i) throw std::runtime_error("no " + kind);
        return *i;
    }
    // The lane's tab, in whichever form it is; and the name of that form.
    rt::Instance& tab(int lane) {
        const game::Lane& l = game::lane_table[static_cast<size_t>(lane)];
        for (const char* form : {l.released, l.pressed, l.flash})
            if (rt::Instance* i = first(form)) return *i;
        throw std::runtime_error(std::string("no tab in lane ") + l.colour);
    }
    std::string tab_form(int lane) { return world().kind_name(tab(lane).kind); }
    int haptics() { return fx->count_lines("\"ev\":\"haptic\""); }
};

}  // namespace highway_test
