// Veils: an instance that covers what is drawn before it with black at some opacity. The draws
// beneath are shaded instead of covered by a pass over the screen; under an opaque veil they are
// left out.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "../support/game_fixture.hpp"
#include "runtime/engine/world.hpp"
#include "runtime/gfx/recording_renderer.hpp"
#include "runtime/headless_kit.hpp"

namespace {

struct Drawn {
    std::map<std::string, double> shade;  // by kind: the shade its draw saw
    int clear_colour = -1;
};

// Four kinds drawn back to front: a, veil v1, b, veil v2; then what each saw.
Drawn draw_under(double v1, double v2) {
    testing_support::TempDir storage;
    auto owned = std::make_unique<rt::gfx::RecordingRenderer>();
    rt::gfx::RecordingRenderer& r = *owned;
    rt::HeadlessKit kit{"/nonexistent-data", storage.path, std::move(owned)};
    rt::World world{kit.services(), 7};
    Drawn out;
    auto draw = [&out, &r](const std::string& name) {
        return [&out, &r, name](rt::Frame&, rt::Instance&) { out.shade[name] = r.shade(); };
    };
    world.define({.name = "a", .depth = 30, .draw = draw("a")});
    world.define({.name = "v1", .depth = 20, .veil = v1, .draw = draw("v1")});
    world.define({.name = "b", .depth = 10, .draw = draw("b")});
    world.define({.name = "v2", .depth = 0, .veil = v2, .draw = draw("v2")});
    world.define_room({.name = "r",
                       .background_colour = rt::make_colour(200, 100, 0),
                       .instances = {{"v2", 0, 0}, {"b", 0, 0}, {"v1", 0, 0}, {"a", 0, 0}}});
    world.finish_definitions();
    world.start("r");
    world.run_frame({});
    out.clear_colour = r.clear_colours.empty() ? -1 : r.clear_colours.back();
    return out;
}

TEST(EngineVeil, WhatLiesBeneathIsShadedByEveryVeilAboveIt) {
    const Drawn d = draw_under(0.5, 0.75);
    EXPECT_DOUBLE_EQ(d.shade.at("a"), 0.5 * 0.25);
    EXPECT_DOUBLE_EQ(d.shade.at("v1"), 0.25) << "a veil does not shade its own drawing";
    EXPECT_DOUBLE_EQ(d.shade.at("b"), 0.25);
    EXPECT_DOUBLE_EQ(d.shade.at("v2"), 1);
    EXPECT_EQ(d.clear_colour, rt::make_colour(25, 13, 0)) << "the cleared screen lies beneath too";
}

TEST(EngineVeil, NothingBeneathAnOpaqueVeilIsDrawn) {
    const Drawn d = draw_under(0, 1);
    EXPECT_EQ(d.shade.count("a"), 0u);
    EXPECT_EQ(d.shade.count("b"), 0u);
    EXPECT_DOUBLE_EQ(d.shade.at("v2"), 1);
    EXPECT_EQ(d.clear_colour, 0);
}

TEST(EngineVeil, WithoutVeilsNothingIsShaded) {
    const Drawn d = draw_under(0, 0);
    for (const auto& [kind, shade] : d.shade) EXPECT_DOUBLE_EQ(shade, 1) << kind;
    EXPECT_EQ(d.clear_colour, rt::make_colour(200, 100, 0));
}

}  // namespace
