// The lanes' tabs: their three forms, the lane controller's presses and releases, the vibration on
// an empty release, and how each form is drawn.
#include <gtest/gtest.h>

#include "highway_support.hpp"

namespace {

using game::lane_table;
using highway_test::lane_y;
using highway_test::SongRoom;
using Change = rt::World::Change;

// One action of a script. The test loop changes the tab for a flash without running a frame, so
// `frames` counts only for the other kinds: a press or release takes one frame, a wait as many as
// given.
struct Step {
    enum Kind { press, release, flash, wait } kind;
    int frames = 1;
};

TEST(HighwayTabs, EachLaneKeyDrivesItsOwnTabThroughItsForms) {
    struct Case {
        const char* what;
        std::vector<Step> steps;
        int expected_form;  // 0 released, 1 pressed, 2 flash
    };
    // Frames are counted from the flash. Five waits leave the tab in its flash form and the sixth
    // brings it back. In the case with a new press during the flash, the release, the press and
    // the wait make 1 + 1 + 5 = 7 frames, so the tab is released again although the key is down.
    const Case cases[] = {
        {"a press turns the tab to its pressed form", {{Step::press}}, 1},
        {"holding keeps it pressed", {{Step::press}, {Step::wait, 20}}, 1},
        {"a release turns it back", {{Step::press}, {Step::release}}, 0},
        {"a hit's flash returns by itself though the key is held", {{Step::press}, {Step::flash}, {Step::wait, 6}}, 0},
        {"the flash lasts six frames", {{Step::press}, {Step::flash}, {Step::wait, 5}}, 2},
        {"a release during the flash changes nothing", {{Step::press}, {Step::flash}, {Step::release}}, 2},
        {"a new press during the flash changes nothing",
         {{Step::press}, {Step::flash}, {Step::release}, {Step::press}, {Step::wait, 5}}, 0},
        {"after the flash a new press presses again",
         {{Step::press}, {Step::flash}, {Step::release}, {Step::wait, 6}, {Step::press}}, 1},
    };
    for (int lane = 0; lane < 5; ++lane) {
        const game::Lane& l = lane_table[static_cast<size_t>(lane)];
        // The order must match the numbering of `expected_form`, which indexes this array.
        const char* forms[] = {l.released, l.pressed, l.flash};
        for (const Case& c : cases) {
            // A fresh room for each case, so that no held key or running flash carries over into
            // the next one.
            SongRoom room;
            room.frame();
            room.start_play();
            for (const Step& s : c.steps) {
                if (s.kind == Step::press) room.fx->key_down(l.key);
                if (s.kind == Step::release) room.fx->key_up(l.key);
                if (s.kind == Step::flash) {
                    // Puts the tab straight into the form a hit would give it, with no note
                    // needed. Skipping the frames below makes the next step's first frame the
                    // flash's first; running one here would turn the five-frame wait into six and
                    // end the flash.
                    room.world().change_kind(room.tab(lane), l.flash, Change::quiet);
                    continue;
                }
                room.run(s.frames);
            }
            EXPECT_EQ(room.tab_form(lane), forms[c.expected_form]) << l.colour << ": " << c.what;
            // The other four tabs must stay released throughout, which catches a key wired to a
            // neighbouring lane.
            for (int other = 0; other < 5; ++other) {
                if (other == lane) continue;
                EXPECT_EQ(room.tab_form(other), lane_table[static_cast<size_t>(other)].released);
            }
        }
    }
}

TEST(HighwayTabs, TouchRegionsPressTheLanes) {
    SongRoom room;
    room.frame();
    room.start_play();
    // The middle of each lane region, low on the screen.
    const double xs[] = {100, 223, 316, 425, 540};
    for (int lane = 0; lane < 5; ++lane) {
        room.fx->touch_down(0, xs[lane], 900);
        // The press needs a frame of its own before the finger lifts, so that the pressed form can
        // be seen. The same finger number serves again for the next lane, as it has been lifted by
        // then.
        room.frame();
        EXPECT_EQ(room.tab_form(lane), lane_table[static_cast<size_t>(lane)].pressed) << lane;
        room.fx->touch_up(0, xs[lane], 900);
        room.frame();
        EXPECT_EQ(room.tab_form(lane), lane_table[static_cast<size_t>(lane)].released) << lane;
    }
}

TEST(HighwayTabs, LaneKeysDoNothingBeforeTheLaneController) {
    // `start_play` is left out on purpose: it is what creates `control_tombol`, so here the tabs
    // stand in the room with nothing to answer the keys.
    SongRoom room;
    room.frame();
    for (const game::Lane& l : lane_table) room.fx->key_down(l.key);
    room.run(3);
    for (int lane = 0; lane < 5; ++lane) EXPECT_EQ(room.tab_form(lane), lane_table[static_cast<size_t>(lane)].released);
    EXPECT_EQ(room.haptics(), 0);
}

TEST(HighwayTabs, EmptyReleaseVibratesOnlyWithVibrationOnAndNothingOfTheLaneUnderTheTab) {
    struct Case {
        const char* what;
        double getar;
        const char* under;  // placed under the pressed tab just before the release; "" for nothing
        int lane_of_under;  // whose lane line it lies on
        int haptics;
    };
    const Case cases[] = {
        {"nothing under the tab, vibration on", 1, "", 0, 1},
        {"nothing under the tab, vibration off", 0, "", 0, 0},
        {"a normal note of the lane", 1, "obj_green", 0, 0},
        {"a long-note head of the lane", 1, "hijau_panjang", 0, 0},
        {"a sustain segment of the lane does not count", 1, "garis_hijau", 0, 1},
        {"a note of another lane's kind on this lane's line does not count", 1, "obj_red", 0, 1},
        {"the lane's own kind on the next lane's line is not under the tab", 1, "obj_green", 1, 1},
        {"a normal note of the lane, vibration off", 0, "obj_green", 0, 0},
    };
    for (const Case& c : cases) {
        // The setting is made through the hook that runs before the room is entered, so the room
        // starts with it already in place.
        SongRoom room("", [&](game::Game& g) { g.state.getar = c.getar; });
        room.frame();
        room.start_play();
        room.fx->key_down(rt::key::A);
        room.run(3);
        ASSERT_EQ(room.tab_form(0), "obj_tab_green2");
        // Laid there now, so that only the release can meet it.
        if (*c.under) room.world().create(c.under, room.tab(0).x + 2, lane_y(c.lane_of_under));
        room.fx->key_up(rt::key::A);
        room.frame();
        EXPECT_EQ(room.tab_form(0), "obj_tab_green") << c.what;
        EXPECT_EQ(room.haptics(), c.haptics) << c.what;
        if (c.haptics) {
            // The fatal check guards the `[0]` below, which would read past the end if no haptic
            // line had been written.
            ASSERT_FALSE(room.fx->lines_with("\"ev\":\"haptic\"").empty());
            EXPECT_NE(room.fx->lines_with("\"ev\":\"haptic\"")[0].find("\"effect\":3"), std::string::npos);
        }
    }
}

TEST(HighwayTabs, AReleaseOutsideThePressedFormNeverVibrates) {
    SongRoom room("", [](game::Game& g) { g.state.getar = 1; });
    room.frame();
    room.start_play();
    room.fx->key_down(rt::key::S);
    room.frame();
    // The tab leaves its pressed form while S is still down, so the release finds a flash. The ten
    // frames that follow outlast the six of the flash, so a vibration delayed until the tab
    // returns would be caught too.
    room.world().change_kind(room.tab(1), "obj_tab_red3", Change::quiet);
    room.fx->key_up(rt::key::S);
    room.run(10);
    EXPECT_EQ(room.haptics(), 0);
}

TEST(HighwayTabs, AHeldLaneStaysPressedThroughAPauseAndItsReleaseIsLost) {
    SongRoom room;
    room.frame();
    room.start_play();
    room.fx->key_down(rt::key::F);
    room.frame();
    // The pause takes the lane controller away.
    room.world().destroy(room.only("control_tombol"));
    room.state().jalan = 1;
    // Let go while no controller exists to see it, so the tab keeps its pressed form.
    room.fx->key_up(rt::key::F);
    room.run(3);
    EXPECT_EQ(room.tab_form(3), "obj_tab_blue2");
    // Resumed: a new press changes nothing, its release brings the tab back.
    room.state().jalan = 0;
    // Only the controller is made again. Calling `start_play` here would add a second
    // `diujung_jalan2`, as the first was never destroyed.
    room.world().create("control_tombol", 0, 0);
    room.fx->key_down(rt::key::F);
    room.frame();
    EXPECT_EQ(room.tab_form(3), "obj_tab_blue2");
    room.fx->key_up(rt::key::F);
    room.frame();
    EXPECT_EQ(room.tab_form(3), "obj_tab_blue");
}

// The boxes of one tab, in the world, as (x1, y1, z1, x2, y2, z2, texture), corners sorted.
struct WorldBox {
    double x1, y1, z1, x2, y2, z2;
    int texture;
};

// Picks the tab's boxes out of the last drawn frame, in drawing order, which callers rely on when
// they index the result. A frame must have been drawn since the tab last changed form or moved.
std::vector<WorldBox> boxes_drawn_near(SongRoom& room, const rt::Instance& tab) {
    std::vector<WorldBox> out;
    for (const auto& d : room.fx->renderer->primitives) {
        if (d.kind != rt::gfx::Primitive::box) continue;
        auto a = d.transform.transform_point(d.x1, d.y1, d.z1);
        auto b = d.transform.transform_point(d.x2, d.y2, d.z2);
        // A box may be given with its corners either way round, say from height 1.45 down to 0.
        // Sorting them lets the expected boxes be written smallest corner first.
        WorldBox w{std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z),
                   std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z), d.texture};
        // The limits leave room for the forms' own offsets: a green released block runs from -2.4
        // to 2.45, so its centre is 0.025 off the tab's line, and the boxes begin 1.5 or 1.8
        // before the tab's x.
        if (std::abs((w.y1 + w.y2) / 2 - tab.y) < 1 && std::abs(w.x1 - tab.x) < 3) {
            EXPECT_EQ(d.colour, rt::colour_white);
            EXPECT_DOUBLE_EQ(d.alpha, 1);
            EXPECT_DOUBLE_EQ(d.hrepeat, 1);
            EXPECT_DOUBLE_EQ(d.vrepeat, 1);
            out.push_back(w);
        }
    }
    return out;
}

void expect_box(const WorldBox& got, const WorldBox& want, const std::string& what) {
    EXPECT_EQ(got.texture, want.texture) << what;
    EXPECT_NEAR(got.x1, want.x1, 1e-9) << what;
    EXPECT_NEAR(got.y1, want.y1, 1e-9) << what;
    EXPECT_NEAR(got.z1, want.z1, 1e-9) << what;
    EXPECT_NEAR(got.x2, want.x2, 1e-9) << what;
    EXPECT_NEAR(got.y2, want.y2, 1e-9) << what;
    EXPECT_NEAR(got.z2, want.z2, 1e-9) << what;
}

TEST(HighwayTabs, EachFormDrawsItsTwoBoxes) {
    SongRoom room;
    room.frame();
    room.start_play();
    // Draws the tabs with the loading screen gone; the frame before `start_play` was still under
    // it.
    room.frame();
    for (int lane = 0; lane < 5; ++lane) {
        const game::Lane& l = lane_table[static_cast<size_t>(lane)];
        const rt::Instance& t = room.tab(lane);
        auto boxes = boxes_drawn_near(room, t);
        ASSERT_EQ(boxes.size(), 2u) << l.colour;
        expect_box(boxes[0], {t.x - 1.5, t.y + l.released_top, 0, t.x + 0.5, t.y + l.released_bottom, 1.45, l.lane_texture},
                   std::string(l.colour) + " released block");
        expect_box(boxes[1], {t.x - 1.8, t.y - 2.7, 0, t.x - 1.1, t.y + 2.7, 0.45, game::tab_base_texture},
                   std::string(l.colour) + " released base");
    }
    // The expected blocks above take their edges from the same table as the lanes, so a wrong
    // entry there could go unnoticed. These fixed numbers pin it.
    EXPECT_DOUBLE_EQ(lane_table[0].released_top, -2.4);
    EXPECT_DOUBLE_EQ(lane_table[0].released_bottom, 2.45);
    EXPECT_DOUBLE_EQ(lane_table[1].released_top, -2.4);

    for (const game::Lane& l : lane_table) room.fx->key_down(l.key);
    room.frame();
    // One lane is put into its flash form so that the loop below holds it to the same two boxes as
    // the pressed lanes. The frame after this draws it, well within the flash's six.
    room.world().change_kind(room.tab(4), lane_table[4].flash, Change::quiet);
    room.frame();
    for (int lane = 0; lane < 5; ++lane) {
        const game::Lane& l = lane_table[static_cast<size_t>(lane)];
        const rt::Instance& t = room.tab(lane);
        auto boxes = boxes_drawn_near(room, t);
        ASSERT_EQ(boxes.size(), 2u) << l.colour;
        // The order is the reverse of the released form: here the base comes first and the plate
        // second.
        expect_box(boxes[0], {t.x - 1.5, t.y - 2.5, 0, t.x + 0.5, t.y + 2.5, 0.45, game::tab_base_texture},
                   std::string(l.colour) + " pressed base");
        expect_box(boxes[1], {t.x - 1.8, t.y - 2.7, 0, t.x + 1.2, t.y + 2.7, 0.45, l.lit_texture},
                   std::string(l.colour) + " pressed plate, its fret lit");
    }
    // Shows that the fifth lane was still in its flash form when its boxes were compared, so both
    // forms were covered.
    EXPECT_EQ(room.tab_form(4), "obj_tab_orange3");
}

}  // namespace
