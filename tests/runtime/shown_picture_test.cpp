// A frame is drawn only when it would show something new: what a still screen, a turning sprite,
// a moving one, a lost window and a new room make of the picture on the screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/game_fixture.hpp"
#include "runtime/engine/world.hpp"
#include "runtime/headless_kit.hpp"
#include "runtime/platform/shown_picture.hpp"

namespace {

using rt::Frame;
using rt::Instance;

TEST(ShownPicture, OnlyAFrameThatShowsSomethingNewIsDrawn) {
    testing_support::TempDir storage;
    rt::HeadlessKit kit{"/nonexistent-data", storage.path};
    rt::World world{kit.services(), 7};
    // A sprite that turns a tenth of a picture a frame, and one that is moved when told.
    world.define({.name = "turner",
                  .on_step = [](Frame&, Instance& self) { self.image_index += 0.1; },
                  .draw = [](Frame& f, Instance& self) { f.gfx().draw_sprite("disc", self.image_index, self.x, self.y); }});
    double step = 0;
    world.define({.name = "mover",
                  .on_step = [&step](Frame&, Instance& self) { self.x += step; },
                  .draw = [](Frame& f, Instance& self) { f.gfx().draw_sprite("dot", 0, self.x, self.y); }});
    world.define_room({.name = "first", .instances = {{"turner", 10, 10}, {"mover", 50, 50}}});
    world.define_room({.name = "second", .instances = {{"turner", 10, 10}, {"mover", 50, 50}}});
    world.finish_definitions();
    world.start("first");

    rt::ShownPicture picture;
    auto frame_draws = [&] {
        world.run_frame({});
        const bool draws = picture.differs(world, 0);
        if (draws) picture.shown();
        return draws;
    };
    EXPECT_TRUE(frame_draws()) << "the first picture";
    // The turner's picture changes every tenth frame (image 0.1 .. 0.9 is the first one).
    int drawn = 0;
    for (int i = 0; i < 30; ++i) drawn += frame_draws();
    EXPECT_EQ(drawn, 3) << "a still screen with a slowly turning sprite";

    step = 2;
    drawn = 0;
    for (int i = 0; i < 5; ++i) drawn += frame_draws();
    EXPECT_EQ(drawn, 5) << "what moves is drawn every frame";
    step = 0;
    frame_draws();
    EXPECT_FALSE(picture.differs(world, 0.5)) << "standing still, half a frame on is the same picture";

    picture.forget();
    EXPECT_TRUE(picture.differs(world, 0)) << "the window lost its picture";
    picture.shown();
    world.goto_room("second");
    world.run_frame({});
    EXPECT_TRUE(picture.differs(world, 0)) << "a new room, however like the last";
}

}  // namespace
