// Sprites' sub-images, origins and collision boxes come from the data's manifest.
#include <gtest/gtest.h>

#include <fstream>

#include "../support/game_fixture.hpp"
#include "runtime/assets.hpp"

namespace {

using testing_support::GameFixture;
using testing_support::TempDir;

struct Case {
    const char* what;
    const char* manifest;  // null: no manifest at all
    // Expected edges of the tab's collision box, measured from the tab's own x.
    double tab_left, tab_right;
    int flash_frames;
};

TEST(CoreArt, TheManifestGivesSpritesTheirShapesAndBadValuesFallBack) {
    // In the inside-out case both numbers are readable, but left 5 lies beyond right -5. The pair
    // is dropped for -7.5 and 6.5, not swapped.
    const Case cases[] = {
        {"no manifest: the values the data was made with", nullptr, -7.5, 6.5, 6},
        {"the manifest's own values", "[spr_tab]\nmask_left=-3\nmask_right=2\n[spr_tab_flash]\nframes=9\n", -3, 2, 9},
        {"values that make no sense fall back",
         "[spr_tab]\nmask_left=abc\nmask_right=nan\n[spr_tab_flash]\nframes=-4\n", -7.5, 6.5, 6},
        {"a box turned inside out falls back", "[spr_tab]\nmask_left=5\nmask_right=-5\n", -7.5, 6.5, 6},
        {"binary garbage", "\x01\x02[spr_tab\0]\n=\n\xff\xfe", -7.5, 6.5, 6},
    };
    for (const Case& c : cases) {
        TempDir data;
        // Written and closed before the fixture below is built on this directory, so the manifest
        // is already there when the game loads its assets. A null manifest leaves the directory
        // without the file.
        if (c.manifest) std::ofstream(data.path + "/sprites.ini") << c.manifest;
        GameFixture fx({}, data.path);
        const rt::SpriteInfo* flash = fx.world->assets().sprite("spr_tab_flash");
        ASSERT_NE(flash, nullptr) << c.what;
        EXPECT_EQ(flash->frames, c.flash_frames) << c.what;
        fx.frame();
        fx.enter_room("room_halvik");
        rt::Instance* tab = fx.first("obj_tab_green");
        ASSERT_NE(tab, nullptr) << c.what;
        // The box is in room coordinates. Taking off x leaves the mask values, -3 and 2 in the
        // second case.
        EXPECT_EQ(tab->bbox().left - tab->x, c.tab_left) << c.what;
        EXPECT_EQ(tab->bbox().right - tab->x, c.tab_right) << c.what;
    }
}

}  // namespace
