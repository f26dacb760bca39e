// Helpers of the menu and settings tests: taps on the 1:1 screens, storage files, instance lookups.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/game_fixture.hpp"
#include "runtime/storage/storage.hpp"

namespace menus_test {

using testing_support::GameFixture;

// A finger down in one frame and up in the next, over display point (x, y); the tap lands in the
// second of the two frames.
inline void tap(GameFixture& fx, double x, double y) {
    fx.tap(x, y);
    fx.frame();
    fx.frame();
}

// Boots the game and runs until the main menu has started.
inline void boot_to_menu(GameFixture& fx) {
    fx.run_until(6);
    ASSERT_EQ(fx.room(), "menu");
}

inline void write_file(GameFixture& fx, const std::string& name, const std::string& text) {
    ASSERT_TRUE(fx.kit->storage.store_text(name, text)) << name;
}

inline rt::IniFile read_file(GameFixture& fx, const std::string& name) { return fx.kit->storage.open(name); }

inline std::string room_line(const std::string& room) { return "\"ev\":\"room\",\"room\":\"" + room + "\""; }
inline std::string sound_line(const std::string& op, const std::string& sound) {
    return "\"ev\":\"sound\",\"op\":\"" + op + "\",\"sound\":\"" + sound + "\"";
}

inline std::vector<rt::Instance*> all_of(GameFixture& fx, const std::string& kind) {
    std::vector<rt::Instance*> out;
    fx.world->each(kind, [&](rt::Instance& i) { out.push_back(&i); });
    return out;
}

inline rt::Instance& only(GameFixture& fx, const std::string& kind) {
    std::vector<rt::Instance*> v = all_of(fx, kind);
    if (v.size() != 1) throw std::runtime_error("expected one " + kind + ", found " + std::to_string(v.size()));
    return *v[0];
}

}  // namespace menus_test
