// The notes: where they sleep and when they show, the clearing keys, their collision shapes (the
// hit window and the lanes kept apart) and how they are drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>

#include "game/core/layout.hpp"
#include "highway_support.hpp"

namespace {

using game::lane_table;
using highway_test::chart_of;
using highway_test::lane_y;
using highway_test::Placed;
using highway_test::SongRoom;

bool is_active(SongRoom& room, const std::string& kind) { return room.world().count(kind) > 0; }

TEST(HighwayNotes, NotesSleepUntilTheWindowReachesThem) {
    // The window starts at x 0 and wakes up to 80 ahead of itself.
    SongRoom room(chart_of({{"obj_blue", 40, lane_y(3)}, {"obj_red", 330, lane_y(1)}, {"garis_kuning", 330, lane_y(2)}}));
    room.frame();  // the loader puts every note to sleep; the window wakes what it covers
    EXPECT_TRUE(is_active(room, "obj_blue"));
    EXPECT_FALSE(is_active(room, "obj_red"));
    EXPECT_FALSE(is_active(room, "garis_kuning"));
    EXPECT_EQ(room.world().sleeping_count(), 2u);

    room.start_play();
    // Far ahead: neither drawn nor taking part in anything until the window comes.
    const double wake_at_window_x = 330 - 1.5 - 80;
    int frames = 0;
    while (room.only("object46").x < wake_at_window_x - 2) {
        room.frame();
        ++frames;
        ASSERT_FALSE(is_active(room, "obj_red")) << "woken early, window at " << room.only("object46").x;
        for (const auto& d : room.fx->renderer->primitives)
            ASSERT_LT(d.transform.transform_point(0, 0, 0).x, 300) << "something far ahead was drawn";
    }
    room.run(2);
    EXPECT_TRUE(is_active(room, "obj_red"));
    EXPECT_TRUE(is_active(room, "garis_kuning"));
}

TEST(HighwayNotes, ANoteShowsWithinSeventyOfTheWindowOrAtOnceNearTheStart) {
    struct Case {
        const char* what;
        double x;
        double window_x;  // where the window stands when the note appears
        bool shown_at_once;
    };
    const Case cases[] = {
        {"x 150, the window far past it", 150, 1000, true},
        {"x 200 exactly", 200, 1000, true},
        {"x 150, the window far behind", 150, -1000, true},
        {"x 201, the window far past", 201, 1000, false},
        {"x 600, the window 60 behind its box", 600, 600 - 1.5 - 8 - 60, true},
        {"x 600, the window 75 behind its box", 600, 600 - 1.5 - 8 - 75, false},
    };
    for (const char* kind : {"obj_orange", "biru_panjang", "garis_merah"}) {
        for (const Case& c : cases) {
            SongRoom room;
            room.frame();
            room.only("object46").x = c.window_x;
            rt::Instance& note = room.world().create(kind, c.x, lane_y(2));
            room.frame();
            EXPECT_EQ(note.visible, c.shown_at_once) << kind << ": " << c.what;
            if (!c.shown_at_once) {
                // Hidden notes still meet a tab.
                EXPECT_EQ(room.world().count(kind), 1);
                room.only("object46").x = c.x - 1.5 - 8 - 69;
                room.frame();
                EXPECT_TRUE(note.visible) << kind << ": " << c.what << ", once the window comes near";
            }
        }
    }
}

TEST(HighwayNotes, ANoteWokenLateIsDrawnFromItsFirstActiveFrame) {
    // Far from the window's first reach, and at an x that shows at once.
    SongRoom room(chart_of({{"obj_green", 150, lane_y(0)}}));
    room.frame();
    room.lift_loading_screen();
    ASSERT_FALSE(is_active(room, "obj_green"));
    room.only("object46").x = 150 - 80;
    int drawn = 0;
    room.frame();
    ASSERT_TRUE(is_active(room, "obj_green"));
    for (const auto& d : room.fx->renderer->primitives)
        if (d.texture == lane_table[0].gem_texture && d.transform.transform_point(0, 0, 0).x > 100) ++drawn;
    EXPECT_EQ(drawn, 1);
}

TEST(HighwayNotes, ClearingKeysRemoveNormalNotesLyingOnTheReleasedTab) {
    SongRoom room;
    room.frame();
    room.start_play();
    rt::World& w = room.world();
    auto lay = [&](const char* kind, int lane, double ahead) {
        return w.create(kind, room.tab(lane).x + ahead, lane_y(lane)).id;
    };
    auto alive = [&](int id) { return w.find(id) != nullptr; };

    // Held Q: every green note that reaches the released green tab goes, one after another.
    const int g1 = lay("obj_green", 0, 20), g2 = lay("obj_green", 0, 40);
    const int head = lay("hijau_panjang", 0, 24), seg = lay("garis_hijau", 0, 24);
    const int red_on_green_line = lay("obj_red", 0, 24);
    room.fx->key_down(rt::key::Q);
    room.run(12);  // the tab has come 24 units: level with the head
    EXPECT_FALSE(alive(g1));
    EXPECT_TRUE(alive(g2)) << "not reached yet";
    EXPECT_TRUE(alive(head)) << "a long-note head is never cleared";
    EXPECT_TRUE(alive(seg)) << "a sustain segment is never cleared";
    EXPECT_TRUE(alive(red_on_green_line)) << "Q clears green notes only";
    room.run(10);
    EXPECT_FALSE(alive(g2)) << "cleared as it reached the tab with Q still down";
    room.fx->key_up(rt::key::Q);
    room.frame();

    // E: once, at the press; a yellow note arriving while E stays down is kept.
    const int y_now = lay("obj_yellow", 2, 1), y_later = lay("obj_yellow", 2, 22);
    room.fx->key_down(rt::key::E);
    room.frame();
    EXPECT_FALSE(alive(y_now));
    room.run(9);  // level with the later one
    EXPECT_TRUE(alive(y_later));
    room.fx->key_up(rt::key::E);
    room.frame();
    room.fx->key_down(rt::key::E);
    room.frame();
    EXPECT_FALSE(alive(y_later)) << "a new press clears it";
    room.fx->key_up(rt::key::E);
    room.frame();

    // Under a tab that is not in its released form nothing is cleared.
    w.change_kind(room.tab(4), "obj_tab_orange3", rt::World::Change::quiet);
    const int o = lay("obj_orange", 4, 2);
    room.fx->key_down(rt::key::T);
    room.frame();
    EXPECT_TRUE(alive(o));
}

TEST(HighwayNotes, EachClearingKeyServesItsOwnLane) {
    for (int lane = 0; lane < 5; ++lane) {
        const game::Lane& l = lane_table[static_cast<size_t>(lane)];
        SongRoom room;
        room.frame();
        room.start_play();  // the lane controller is there, but no lane key is pressed
        std::vector<int> ids;
        for (int other = 0; other < 5; ++other)
            ids.push_back(room.world()
                              .create(lane_table[static_cast<size_t>(other)].normal_note, room.tab(other).x + 1,
                                      lane_y(other))
                              .id);
        room.fx->key_down(l.clearing_key);
        room.frame();
        for (int other = 0; other < 5; ++other)
            EXPECT_EQ(room.world().find(ids[static_cast<size_t>(other)]) == nullptr, other == lane)
                << l.colour << " key, note of lane " << other;
    }
}

TEST(HighwayNotes, ATabOnlyEverOverlapsNotesOfItsOwnLane) {
    SongRoom room;
    room.frame();
    rt::World& w = room.world();
    for (int tab_lane = 0; tab_lane < 5; ++tab_lane) {
        const game::Lane& tl = lane_table[static_cast<size_t>(tab_lane)];
        for (const char* form : {tl.released, tl.pressed, tl.flash}) {
            rt::Instance& tab = w.create(form, 5000, lane_y(tab_lane));
            for (int note_lane = 0; note_lane < 5; ++note_lane) {
                const game::Lane& nl = lane_table[static_cast<size_t>(note_lane)];
                for (const char* kind : {nl.normal_note, nl.long_head, nl.sustain}) {
                    rt::Instance& n = w.create(kind, 5000, lane_y(note_lane));
                    EXPECT_EQ(rt::boxes_overlap(tab.bbox(), n.bbox()), note_lane == tab_lane)
                        << form << " over " << kind << " in lane " << note_lane;
                    w.destroy(n);
                }
            }
            w.destroy(tab);
        }
    }
}

TEST(HighwayNotes, ATabMeetsANoteForAboutAQuarterSecond) {
    // The three forms share one shape, so the window is the same for a hit, a clearing key and
    // the release test.
    SongRoom room;
    const std::string& shape = room.world().kind_def(room.world().kind("obj_tab_yellow")).mask_sprite;
    ASSERT_FALSE(shape.empty());
    ASSERT_NE(room.world().assets().sprite(shape), nullptr);
    for (const char* form : {"obj_tab_yellow2", "obj_tab_yellow3"})
        EXPECT_EQ(room.world().kind_def(room.world().kind(form)).mask_sprite, shape) << form;
    room.frame();
    room.start_play();
    // Counted frame by frame as the tab travels past notes at different offsets.
    for (double offset : {0.0, 1.0, 0.5}) {
        rt::Instance& tab = room.tab(2);
        const int id = room.world().create("obj_yellow", tab.x + 20 + offset, lane_y(2)).id;
        int frames = 0;
        double first = 0, last = 0;
        for (;;) {
            room.frame();
            rt::Instance* note = room.world().find(id);
            ASSERT_NE(note, nullptr);
            if (tab.x - note->x > 10) {
                room.world().destroy(*note);
                break;
            }
            if (rt::boxes_overlap(tab.bbox(), note->bbox())) {
                if (!frames) first = tab.x - note->x;
                last = tab.x - note->x;
                ++frames;
            }
        }
        EXPECT_GE(frames, 7) << "offset " << offset;
        EXPECT_LE(frames, 8) << "offset " << offset;
        // Balanced around the moment the tab stands level with the note.
        EXPECT_GT(first, -8);
        EXPECT_LT(last, 8);
        EXPECT_LE(std::abs(first + last), 2) << "offset " << offset;
        // 30 frames a second: 233 to 267 ms in all, about +-130 ms.
        EXPECT_NEAR(frames * 1000.0 / 30, 250, 20) << "offset " << offset;
    }
}

// Within reach of the tabs a note's block is the tab's own block, with the lane's gem on it, and a
// segment its strip over a wider ribbon; far ahead a note is drawn larger about the same spot.
TEST(HighwayNotes, NotesDrawTheirBlockOrStrip) {
    SongRoom room;
    room.frame();
    room.lift_loading_screen();
    const double tabs_x = room.tab(0).x;
    room.only("object46").x = tabs_x + 500;
    struct Place {
        const char* what;
        double ahead_of_tabs;
        bool grown;
    };
    for (const Place& at : {Place{"at the tabs", 20, false}, Place{"near the horizon", 400, true}}) {
        for (int lane = 0; lane < 5; ++lane) {
            const game::Lane& l = lane_table[static_cast<size_t>(lane)];
            for (const char* kind : {l.normal_note, l.long_head, l.sustain}) {
                SCOPED_TRACE(std::string(kind) + " " + at.what);
                const double x = tabs_x + at.ahead_of_tabs;
                rt::Instance& n = room.world().create(kind, x, lane_y(lane));
                room.frame();
                std::vector<rt::gfx::PrimitiveDraw> mine;
                for (const auto& d : room.fx->renderer->primitives)
                    if (d.texture == l.gem_texture || d.texture == l.sustain_texture || d.texture == game::ribbon_texture)
                        if (std::fabs(d.transform.transform_point(0, 0, 0).x - x) < 6) mine.push_back(d);
                const bool strip = std::string(kind) == l.sustain;
                ASSERT_EQ(mine.size(), strip ? 2u : 1u);
                const auto& d = mine.back();
                EXPECT_EQ(d.colour, rt::colour_white);
                EXPECT_DOUBLE_EQ(d.alpha, 1);
                auto a = d.transform.transform_point(d.x1, d.y1, d.z1);
                auto b = d.transform.transform_point(d.x2, d.y2, d.z2);
                if (strip) {
                    EXPECT_EQ(mine[0].texture, game::ribbon_texture);
                    EXPECT_EQ(mine[0].blend, rt::Blend::additive);
                    auto ra = mine[0].transform.transform_point(mine[0].x1, mine[0].y1, mine[0].z1);
                    auto rb = mine[0].transform.transform_point(mine[0].x2, mine[0].y2, mine[0].z2);
                    EXPECT_GT(std::fabs(rb.y - ra.y), 3 * std::fabs(l.sustain_to - l.sustain_from)) << "the ribbon is wide";
                    EXPECT_EQ(d.kind, rt::gfx::Primitive::floor);
                    EXPECT_EQ(d.texture, l.sustain_texture);
                    EXPECT_NEAR(a.x, n.x + 15, 1e-9);
                    EXPECT_NEAR(b.x, n.x - 4.9, 1e-9);
                    EXPECT_NEAR(a.y, n.y + l.sustain_from, 1e-9);
                    EXPECT_NEAR(b.y, n.y + l.sustain_to, 1e-9);
                    EXPECT_NEAR(a.z, 0.45, 1e-9);
                    EXPECT_NEAR(b.z, 0, 1e-9);
                    // The strip and its ribbon leave the drawing colour and blending as they found them.
                    room.fx->renderer->set_colour(rt::make_colour(1, 2, 3));
                    room.fx->renderer->set_alpha(0.25);
                    room.world().kind_def(n.kind).draw(room.world(), n);
                    EXPECT_EQ(room.fx->renderer->colour(), rt::make_colour(1, 2, 3));
                    EXPECT_DOUBLE_EQ(room.fx->renderer->alpha(), 0.25);
                    EXPECT_EQ(room.fx->renderer->primitives.back().blend, rt::Blend::normal);
                } else {
                    EXPECT_EQ(d.kind, rt::gfx::Primitive::box);
                    EXPECT_EQ(d.texture, l.gem_texture);
                    const double cx = (a.x + b.x) / 2, cy = (a.y + b.y) / 2;
                    EXPECT_NEAR(cx, n.x - 0.5, 1e-9) << "centred where the block stands";
                    EXPECT_NEAR(cy, n.y, 1e-9);
                    EXPECT_NEAR(std::min(a.z, b.z), 0, 1e-9);
                    if (at.grown) {
                        EXPECT_GT(std::fabs(b.x - a.x), 3.5);
                        EXPECT_GT(std::fabs(a.z - b.z), 2.5);
                        EXPECT_LT(std::fabs(b.y - a.y), layout::lane_spacing) << "never wider than its lane";
                    } else {
                        EXPECT_NEAR(a.x, n.x - 1.5, 1e-9);
                        EXPECT_NEAR(b.x, n.x + 0.5, 1e-9);
                        EXPECT_NEAR(a.y, n.y - 2.5, 1e-9);
                        EXPECT_NEAR(b.y, n.y + 2.5, 1e-9);
                        EXPECT_NEAR(a.z, 1.45, 1e-9);
                        EXPECT_NEAR(b.z, 0, 1e-9);
                    }
                }
                room.world().destroy(n);
            }
        }
    }
}

}  // namespace

namespace {

// The ribbons' strength in the frame just drawn, of lane 0's segments, nearest the tab first.
std::vector<double> green_ribbons(SongRoom& room) {
    std::vector<std::pair<double, double>> at;
    for (const auto& d : room.fx->renderer->primitives)
        if (d.texture == game::ribbon_texture && std::fabs(d.transform.transform_point(0, 0, 0).y - lane_y(0)) < 1)
            at.push_back({d.transform.transform_point(0, 0, 0).x, d.alpha});
    std::sort(at.begin(), at.end());
    std::vector<double> out;
    for (const auto& [x, alpha] : at) out.push_back(alpha);
    return out;
}

// A long note's ribbon is brighter while its tab holds it, dim once let go with the note still at
// the tab, and as it was before for a long note the tab has not reached.
TEST(HighwayNotes, ALongNotesRibbonLightsWhileHeldAndDimsOnceLetGo) {
    SongRoom room;
    room.frame();
    room.start_play();
    room.frame();
    const double tab_x = room.tab(0).x;
    for (int k = 0; k < 4; ++k) room.world().create("garis_hijau", tab_x + 5 + 10 * k, lane_y(0));   // at the tab
    for (int k = 0; k < 3; ++k) room.world().create("garis_hijau", tab_x + 150 + 10 * k, lane_y(0));  // later
    room.frame();
    const std::vector<double> waiting = green_ribbons(room);
    ASSERT_EQ(waiting.size(), 7u);

    room.fx->key_down(lane_table[0].key);
    room.frame();
    const std::vector<double> held = green_ribbons(room);
    room.fx->key_up(lane_table[0].key);
    room.frame();
    const std::vector<double> let_go = green_ribbons(room);
    ASSERT_FALSE(held.empty());
    ASSERT_FALSE(let_go.empty());
    EXPECT_GT(held.front(), waiting.back() * 1.5) << "held: brighter than a note still coming";
    EXPECT_LT(let_go.front(), waiting.back() * 0.5) << "let go: dimmer";
    EXPECT_DOUBLE_EQ(held.back(), waiting.back()) << "the later note is not the one held";
    EXPECT_DOUBLE_EQ(let_go.back(), waiting.back());
}

}  // namespace
