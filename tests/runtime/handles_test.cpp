// Names a handler holds as handles: checked once when the definitions are finished.
#include <gtest/gtest.h>

#include <functional>
#include <string>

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

    Bench() {
        kit.assets.add_sprite({"spr_note", 1, 4, 8, 2, 4});
        kit.assets.add_background({"bg_menu", 640, 960});
        kit.assets.add_font({"font_menu", 36});
        kit.assets.add_sound({0, "button_sound"});
        world.define_room({.name = "menu"});
        world.define_room({.name = "list"});
    }
};

// A misspelt name of any kind stops the game before its first frame, naming itself and its kind,
// however far from the start the one handler that uses it would have run.
TEST(NameHandles, AMisspeltNameOfEveryKindStopsTheGameAtStartWithTheName) {
    struct Case {
        const char* what;
        std::function<void(rt::World&)> take;
        const char* message;
    };
    const Case cases[] = {
        {"room", [](rt::World& w) { (void)w.room_ref("lsit"); }, "unknown room lsit"},
        {"sprite", [](rt::World& w) { (void)w.sprite_ref("spr_ntoe"); }, "unknown sprite spr_ntoe"},
        {"background", [](rt::World& w) { (void)w.background_ref("bg_mneu"); }, "unknown background bg_mneu"},
        {"font", [](rt::World& w) { (void)w.font_ref("font_mneu"); }, "unknown font font_mneu"},
        {"sound", [](rt::World& w) { (void)w.sound_ref("buton_sound"); }, "unknown sound buton_sound"},
        // A name of the wrong kind is as unknown as a misspelt one.
        {"a sprite's name taken as a background", [](rt::World& w) { (void)w.background_ref("spr_note"); },
         "unknown background spr_note"},
        {"a room's name taken as a sound", [](rt::World& w) { (void)w.sound_ref("menu"); }, "unknown sound menu"},
    };
    for (const Case& c : cases) {
        Bench b;
        // Good names beside the bad one do not hide it.
        (void)b.world.room_ref("menu");
        (void)b.world.sprite_ref("spr_note");
        (void)b.world.sound_ref("button_sound");
        c.take(b.world);
        try {
            b.world.finish_definitions();
            ADD_FAILURE() << c.what << ": passed";
        } catch (const std::logic_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
        }
    }
}

TEST(NameHandles, ARoomHandleTakesTheGameToItsRoom) {
    Bench b;
    const rt::RoomRef list = b.world.room_ref("list");
    EXPECT_THROW((void)list.id(), std::logic_error) << "no room before the definitions are finished";
    EXPECT_THROW((void)rt::RoomRef{}.id(), std::logic_error) << "a handle that names nothing";
    b.world.define({.name = "button", .on_create = [list](Frame& f, Instance&) { f.goto_room(list); }});
    b.world.define_room({.name = "start", .instances = {{"button", 0, 0}}});
    b.world.finish_definitions();
    EXPECT_EQ(list.id(), b.world.room_id("list"));
    b.world.start("start");
    EXPECT_EQ(b.world.room().name, "list") << "asked for from a handler, taken when it returned";
}

// A song folder's audio is attached after start: its handle is good from the attach, names the file
// the backends find, and is not held to the check the game's own names pass at start.
TEST(NameHandles, AnAttachedSoundsHandleIsGoodFromTheAttach) {
    Bench b;
    b.world.finish_definitions();
    const rt::SoundRef stem = b.kit.assets.attach_sound_file("impor_k_guitar", "/songs/k/guitar.ogg");
    ASSERT_TRUE(stem);
    EXPECT_EQ(stem.name(), "impor_k_guitar");
    const std::string* file = b.kit.assets.sound_file(stem.name());
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(*file, "/songs/k/guitar.ogg");
    EXPECT_FALSE(b.kit.assets.has_sound(stem.name())) << "not one of the game's numbered sounds";
    Bench again;
    (void)again.kit.assets.attach_sound_file("impor_k_song", "/songs/k/song.ogg");
    EXPECT_NO_THROW(again.world.finish_definitions()) << "an attached sound is not checked among the game's names";
}

}  // namespace
