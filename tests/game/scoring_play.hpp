// A song room made ready for scoring tests: the song has started (lane controller and scroll
// controller running), the chart's own notes are cleared away, and notes are laid by hand.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "../support/game_fixture.hpp"
#include "game/core/layout.hpp"
#include "game/highway/lanes.hpp"

namespace scoring_test {

using game::lane_table;

struct Play : testing_support::GameFixture {
    // `before` changes the game state before the room starts (the camera reads its distance then).
    explicit Play(const std::string& room = "room_halvik", const std::function<void(game::GameState&)>& before = {}) {
        if (before) before(state());
        enter_room(room);
        for (int i = 0; i < 400 && count("control_tombol") == 0; ++i) frame();
        EXPECT_EQ(count("control_tombol"), 1) << "the song never started";
        // Woken first: a sleeper destroyed in its sleep stays in the engine's index of sleepers,
        // which would wake it after it has been freed.
        world->activate_region(-1e7, -1e7, 2e7, 2e7);
        for (const char* kind : game::note_kinds)
            world->each_instance(kind, [this](rt::Instance& n) { world->destroy(n); });
        frame();
        clear_trace();
    }

    // The lane's tab, in whichever form it is.
    rt::Instance& tab(int lane) {
        const game::Lane& l = lane_table[static_cast<size_t>(lane)];
        for (const char* form : {l.released, l.pressed, l.flash})
            if (rt::Instance* t = first(form)) return *t;
        throw std::logic_error("no tab in lane " + std::to_string(lane));
    }
    std::string tab_kind(int lane) { return world->kind_name(tab(lane).kind); }
    int key(int lane) const { return lane_table[static_cast<size_t>(lane)].key; }

    // A note of the given kind on the lane's line, `ahead` units in front of the tab.
    rt::Instance& lay(const std::string& kind, int lane, double ahead) {
        return world->create(kind, tab(lane).x + ahead, layout::lane_y[static_cast<size_t>(lane)]);
    }
    rt::Instance& lay_note(int lane, double ahead) { return lay(lane_table[static_cast<size_t>(lane)].normal_note, lane, ahead); }

    // Normal notes laid under the released tabs of the lanes, all pressed in one frame and let go
    // in the next; returns once every one of those tabs is back in its released form.
    void hit_together(const std::vector<int>& lanes) {
        for (int lane : lanes) {
            EXPECT_EQ(tab_kind(lane), lane_table[static_cast<size_t>(lane)].released);
            lay_note(lane, 2);
        }
        for (int lane : lanes) key_down(key(lane));
        frame();
        for (int lane : lanes) key_up(key(lane));
        frame();
        for (int lane : lanes)
            for (int i = 0; i < 20 && tab_kind(lane) != lane_table[static_cast<size_t>(lane)].released; ++i) frame();
    }
    // Single hits, lane after lane, so that no lane is pressed again while it still flashes.
    void hit_singles(int n) {
        for (int i = 0; i < n; ++i) hit_together({next_lane_++ % 5});
    }
    // A note laid just behind the tab, out of its reach, that the end line then meets.
    void let_one_pass(int lane = 0) {
        const double before = state().tinggal;
        lay_note(lane, -10);
        for (int i = 0; i < 30 && state().tinggal == before; ++i) frame();
        EXPECT_EQ(state().tinggal, before + 1) << "the end line never met the note";
    }
    // Runs frames until the condition holds (at most `limit`); whether it came true.
    template <class F>
    bool run_until_true(F done, int limit = 200) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            frame();
        }
        return done();
    }

    int judgement_words() { return count("good") + count("great") + count("perfect"); }
    int next_lane_ = 0;
};

}  // namespace scoring_test
