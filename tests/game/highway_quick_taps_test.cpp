// Taps of every length over a note, by key, by touch and through the input script: a press that
// goes down and up again between two frames is held for one frame, long enough to hit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/platform/input_script.hpp"
#include "scoring_play.hpp"

namespace {

using rt::InputEvent;
using T = InputEvent::Type;

enum class By { key, touch, script };

struct Case {
    const char* what;
    By by;
    int held_frames;  // 0: down and up reach the game in the same frame
};

// The green lane's touch region, low on the display.
constexpr double touch_x = 100, touch_y = 800;

TEST(HighwayQuickTaps, EveryTapLengthOverANoteScoresOnce) {
    const Case cases[] = {
        {"a key down and up within one frame", By::key, 0},
        {"a key held for one frame", By::key, 1},
        {"a key held for several frames", By::key, 4},
        {"a touch down and up within one frame", By::touch, 0},
        {"a touch held for one frame", By::touch, 1},
        {"a touch held for several frames", By::touch, 4},
        {"the script's down and up in one frame", By::script, 0},
        {"the script's down and up a frame apart", By::script, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scoring_test::Play p;
        const int lane = 0;
        p.lay_note(lane, 2);
        const double score = p.state().song(game::SongId::jalan).score, hits = p.state().dapat;

        auto down = [&]() -> InputEvent {
            return c.by == By::touch ? InputEvent{T::touch_down, 0, 1, touch_x, touch_y} : InputEvent{T::key_down, p.key(lane)};
        };
        auto up = [&]() -> InputEvent {
            return c.by == By::touch ? InputEvent{T::touch_up, 0, 1, touch_x, touch_y} : InputEvent{T::key_up, p.key(lane)};
        };
        if (c.by == By::script) {
            const long at = p.world->frame_number();
            const std::string text = std::to_string(at) + " down A\n" + std::to_string(at + c.held_frames) + " up A\n";
            rt::InputScript script = rt::parse_input_script(text);
            ASSERT_TRUE(script.ok()) << script.error;
            rt::ScriptPlayer player(script.events);
            for (int i = 0; i <= c.held_frames + 20; ++i)
                p.frame(player.frame_events(p.world->frame_number(), p.kit->system, p.kit->ads));
        } else if (c.held_frames == 0) {
            p.frame({down(), up()});
        } else {
            p.frame({down()});
            for (int i = 1; i < c.held_frames; ++i) p.frame();
            p.frame({up()});
        }
        p.run(20);
        EXPECT_EQ(p.state().dapat, hits + 1);
        EXPECT_EQ(p.state().song(game::SongId::jalan).score, score + 70);
        EXPECT_EQ(p.count(game::lane_table[lane].normal_note), 0) << "the note was hit, not left to pass";
        EXPECT_EQ(p.tab_kind(lane), game::lane_table[lane].released) << "nothing stays held afterwards";
        EXPECT_FALSE(p.world->key_down(p.key(lane)));
    }
}

// A quick tap over nothing still lets go of the lane: it vibrates once, a frame after it went down.
TEST(HighwayQuickTaps, AQuickTapOverNothingIsLetGoInTheNextFrame) {
    scoring_test::Play p;
    p.state().getar = 1;
    p.frame({{T::key_down, p.key(2)}, {T::key_up, p.key(2)}});
    EXPECT_EQ(p.tab_kind(2), game::lane_table[2].pressed) << "held through the frame it went down in";
    EXPECT_EQ(p.count_lines("\"ev\":\"haptic\""), 0);
    p.frame();
    EXPECT_EQ(p.tab_kind(2), game::lane_table[2].released);
    EXPECT_EQ(p.count_lines("\"ev\":\"haptic\""), 1);
}

}  // namespace
