// Drawing between two logic frames: positions, smooth values and the view carried on from the last
// frame at the pace they moved in it, and what is drawn where it stands instead.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "../support/game_fixture.hpp"
#include "runtime/engine/world.hpp"
#include "runtime/headless_kit.hpp"

namespace {

using rt::Frame;
using rt::Instance;

struct Bench {
    testing_support::TempDir storage;
    rt::HeadlessKit kit{"/nonexistent-data", storage.path};
    rt::World world{kit.services(), 7};
    std::map<std::string, std::pair<double, double>> drawn;  // kind: x, value 0

    void kind(const std::string& name, rt::KindDef def) {
        def.name = name;
        def.draw = [this, name](Frame&, Instance& self) { drawn[name] = {self.x, self.value[0]}; };
        world.define(std::move(def));
    }
    void start(std::vector<rt::Placement> placements) {
        world.define_room({.name = "r", .instances = std::move(placements)});
        world.finish_definitions();
        world.start("r");
    }
};

TEST(EngineDrawAhead, WhatTravelsIsCarriedOnFromTheLastFrame) {
    Bench b;
    b.kind("mover", {.on_step = [](Frame&, Instance& self) { self.hspeed = 4; }});
    b.kind("jumper", {.on_step = [](Frame&, Instance& self) { self.x += 50; }});
    b.kind("grower", {.smooth_values = {0}, .on_step = [](Frame&, Instance& self) { self.value[0] += 10; }});
    b.kind("rough", {.on_step = [](Frame&, Instance& self) { self.value[0] += 10; }});
    b.start({{"mover", 100, 0}, {"jumper", 0, 0}, {"grower", 0, 0}, {"rough", 0, 0}});
    b.world.run_frame({});
    b.world.run_frame({});  // mover 100 -> 104 -> 108, grower's value 10 -> 20

    struct Case {
        double t;
        double mover_x, jumper_x, grower_value, rough_value;
    };
    const Case cases[] = {
        {0, 108, 100, 20, 20},
        {0.5, 110, 100, 25, 20},
        {0.25, 109, 100, 22.5, 20},
        {1, 112, 100, 30, 20},
        {3, 112, 100, 30, 20},   // never further than a whole frame on
        {-1, 108, 100, 20, 20},  // never back toward the frame before
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        b.drawn.clear();
        b.world.draw_ahead(c.t);
        EXPECT_EQ(b.drawn["mover"].first, c.mover_x);
        EXPECT_EQ(b.drawn["jumper"].first, c.jumper_x) << "a jump is drawn where it lands";
        EXPECT_EQ(b.drawn["grower"].second, c.grower_value);
        EXPECT_EQ(b.drawn["rough"].second, c.rough_value) << "only the kind's smooth values are carried on";
        // Nothing of the game moved.
        EXPECT_EQ(b.world.first("mover")->x, 108);
        EXPECT_EQ(b.world.first("grower")->value[0], 20);
    }
}

TEST(EngineDrawAhead, ARoomThatStartedInTheLastFrameIsDrawnWhereItStands) {
    Bench b;
    b.kind("mover", {.on_create = [](Frame&, Instance& self) { self.hspeed = 4; }});
    b.world.define_room({.name = "second", .instances = {{"mover", 500, 0}}});
    b.start({{"mover", 100, 0}});
    b.world.run_frame({});
    b.world.run_frame({});
    b.world.goto_room("second");
    b.world.run_frame({});  // the room changes in this frame; its mover is made at 500 and moves
    b.world.draw_ahead(0.5);
    EXPECT_EQ(b.drawn["mover"].first, b.world.first("mover")->x);
    b.world.run_frame({});
    b.world.draw_ahead(0.5);
    EXPECT_EQ(b.drawn["mover"].first, b.world.first("mover")->x + 2);
}

}  // namespace
