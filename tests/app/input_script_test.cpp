// The input script: what each verb becomes, and how a broken line is reported.
#include <gtest/gtest.h>

#include "runtime/keys.hpp"
#include "runtime/platform/ads.hpp"
#include "runtime/platform/input_script.hpp"
#include "runtime/platform/platform.hpp"
#include "runtime/trace.hpp"

namespace {

using rt::InputEvent;
using rt::ScriptEvent;

// The text has 13 lines, of which a comment and a blank line give no event, hence 11 events. It
// mixes a trailing comment, a Windows line ending and tabs between words, all of which must read
// like plain spaces and newlines. Several events may share a frame.
TEST(InputScript, ReadsEveryVerbWithCommentsAndBlankLines) {
    const char* text =
        "# a comment line\n"
        "\n"
        "0 down A\n"
        "0 up Backspace   # trailing comment\n"
        "3 touch-down 9 12.5 700\r\n"
        "3 touch-move 9 13 -4\n"
        "3\ttouch-up\t9 13 701\n"
        "4 tap 460 700\n"
        "4 system-pause\n"
        "5 system-resume\n"
        "6 network off\n"
        "6 ads fail\n"
        "7 down Ctrl\n";
    rt::InputScript s = rt::parse_input_script(text);
    ASSERT_TRUE(s.ok()) << s.error;
    ASSERT_EQ(s.events.size(), 11u);
    EXPECT_EQ(s.events[0].verb, ScriptEvent::Verb::down);
    EXPECT_EQ(s.events[0].key, rt::key::A);
    EXPECT_EQ(s.events[0].line, 3);
    EXPECT_EQ(s.events[1].key, rt::key::backspace);
    EXPECT_EQ(s.events[2].verb, ScriptEvent::Verb::touch_down);
    EXPECT_EQ(s.events[2].finger, 9);
    EXPECT_DOUBLE_EQ(s.events[2].x, 12.5);
    EXPECT_DOUBLE_EQ(s.events[2].y, 700);
    // Coordinates may be negative, unlike finger numbers, so a touch can move off the edge of the
    // view.
    EXPECT_DOUBLE_EQ(s.events[3].y, -4);
    EXPECT_EQ(s.events[4].verb, ScriptEvent::Verb::touch_up);
    EXPECT_EQ(s.events[5].verb, ScriptEvent::Verb::tap);
    EXPECT_EQ(s.events[6].verb, ScriptEvent::Verb::system_pause);
    EXPECT_EQ(s.events[7].verb, ScriptEvent::Verb::system_resume);
    EXPECT_EQ(s.events[8].verb, ScriptEvent::Verb::network);
    EXPECT_FALSE(s.events[8].on);
    EXPECT_EQ(s.events[9].verb, ScriptEvent::Verb::ads);
    EXPECT_FALSE(s.events[9].on);
    EXPECT_EQ(s.events[10].key, rt::key::ctrl);
    EXPECT_EQ(s.events[10].frame, 7);
}

// A script with nothing in it is valid: no error and no events. A lone carriage return counts as a
// blank line, not as a broken one.
TEST(InputScript, AnEmptyScriptHasNoEvents) {
    for (const char* text : {"", "\n\n", "   # only a comment", "\r\n"}) {
        rt::InputScript s = rt::parse_input_script(text);
        EXPECT_TRUE(s.ok()) << s.error;
        EXPECT_TRUE(s.events.empty()) << text;
    }
}

// One bad line rejects the whole script. In several rows a valid line comes first, and events must
// still be empty, so a caller never plays the part before the mistake. The message is compared in
// full, so any change of wording has to be made here too.
TEST(InputScript, ABrokenLineIsNamedWithWhatIsWrong) {
    struct Case {
        const char* what;
        const char* text;
        const char* message;
    };
    // In the first row the bad key is on the seventh line of the text, which shows that skipped
    // lines are counted. Number rows such as 1e, inf and 1.5e1 are ones a C library parser would
    // accept wholly or in part; the script takes only plain finite decimals. In the last row each
    // unprintable byte is shown as one question mark, and the backslashes in the expected text
    // keep the compiler from reading trigraphs.
    const Case cases[] = {
        {"unknown key", "0 down A\n\n# x\n\n\n\n7 down Foo\n", "input script line 7: unknown key 'Foo'"},
        {"unknown verb", "2 jump\n", "input script line 1: unknown verb 'jump'"},
        {"verb names are exact", "2 Down A\n", "input script line 1: unknown verb 'Down'"},
        {"finger above 9", "1 up A\n2 touch-down 10 5 5\n", "input script line 2: finger 10 out of range 0 to 9"},
        {"negative finger", "2 touch-move -1 5 5\n", "input script line 1: finger -1 out of range 0 to 9"},
        {"finger not a number", "2 touch-up x 5 5\n", "input script line 1: bad finger 'x'"},
        {"frames going back", "5 down A\n4 up A\n",
         "input script line 2: frame 4 is before frame 5 of an earlier line (lines must be in frame order)"},
        {"missing key", "0 down\n", "input script line 1: 'down' takes KEY, got 0 arguments"},
        {"missing coordinate", "0 tap 5\n", "input script line 1: 'tap' takes X Y, got 1 argument"},
        {"too many arguments", "0 touch-down 1 2 3 4\n", "input script line 1: 'touch-down' takes ID X Y, got 4 arguments"},
        {"arguments where none are taken", "0 system-pause now\n",
         "input script line 1: 'system-pause' takes no arguments, got 1 argument"},
        {"frame without verb", "12\n", "input script line 1: missing verb after the frame number"},
        {"frame not a number", "soon down A\n", "input script line 1: bad frame number 'soon'"},
        {"negative frame", "-1 down A\n", "input script line 1: bad frame number '-1'"},
        {"a point with no fraction after it", "1. down A\n", "input script line 1: bad frame number '1.'"},
        {"a fraction that is not digits", "1.5e1 down A\n", "input script line 1: bad frame number '1.5e1'"},
        {"a fraction before the frame", ".5 down A\n", "input script line 1: bad frame number '.5'"},
        {"coordinate not a number", "0 tap 1e 5\n", "input script line 1: bad x '1e'"},
        {"infinite coordinate", "0 touch-down 0 5 inf\n", "input script line 1: bad y 'inf'"},
        {"network value", "0 network maybe\n", "input script line 1: 'network' takes on or off, not 'maybe'"},
        {"ads value", "0 ads OK\n", "input script line 1: 'ads' takes ok or fail, not 'OK'"},
        {"a two-letter key", "0 down AB\n", "input script line 1: unknown key 'AB'"},
        {"binary garbage", "\x01\x02\xff\xfe down\n", "input script line 1: bad frame number '?\?\?\?'"},
    };
    for (const Case& c : cases) {
        rt::InputScript s = rt::parse_input_script(c.text);
        EXPECT_EQ(s.error, c.message) << c.what;
        EXPECT_TRUE(s.events.empty()) << c.what;
    }
}

// The first 40 characters are kept and three dots are added, so a 5000 character word cannot flood
// the one-line message.
TEST(InputScript, AVeryLongGarbageWordIsShortenedInTheMessage) {
    std::string word(5000, 'x');
    rt::InputScript s = rt::parse_input_script("0 down " + word + "\n");
    EXPECT_EQ(s.error, "input script line 1: unknown key '" + std::string(40, 'x') + "...'");
}

// The trace is declared first because system and ads are built on it: members are constructed in
// the order of declaration and destroyed in reverse, so the trace is there for as long as they
// are.
struct Player : ::testing::Test {
    rt::Trace trace;
    rt::HeadlessSystem system{trace, rt::OsKind::desktop};
    rt::HeadlessAds ads{trace};

    // Plays frames 0 to frames - 1 in rising order and keeps one list per frame, so out[f] holds
    // just the input of frame f, and a frame without events gives an empty list. Verbs that act on
    // the system or the ads change the fixture's members instead of appearing in the lists.
    std::vector<std::vector<InputEvent>> play(const char* text, long frames) {
        rt::InputScript s = rt::parse_input_script(text);
        EXPECT_TRUE(s.ok()) << s.error;
        rt::ScriptPlayer p(s.events);
        std::vector<std::vector<InputEvent>> out;
        for (long f = 0; f < frames; ++f) out.push_back(p.frame_events(f, system, ads));
        return out;
    }
};

// The tap at frame 2 presses in frame 2 and lifts in frame 3 at the same point. Frame 3 has its
// own key press, and the lift must come before it, so a game sees the old touch end before new
// input starts. Frame 4 is empty because the lift is sent only once.
TEST_F(Player, ATapLiftsFingerZeroInTheNextFrameBeforeThatFramesOwnEvents) {
    auto frames = play("2 tap 155 555\n3 down S\n", 5);
    ASSERT_EQ(frames[2].size(), 1u);
    EXPECT_EQ(frames[2][0].type, InputEvent::Type::touch_down);
    EXPECT_EQ(frames[2][0].finger, 0);
    EXPECT_DOUBLE_EQ(frames[2][0].x, 155);
    EXPECT_DOUBLE_EQ(frames[2][0].y, 555);
    ASSERT_EQ(frames[3].size(), 2u);
    EXPECT_EQ(frames[3][0].type, InputEvent::Type::touch_up);
    EXPECT_DOUBLE_EQ(frames[3][0].x, 155);
    EXPECT_DOUBLE_EQ(frames[3][0].y, 555);
    EXPECT_EQ(frames[3][1].type, InputEvent::Type::key_down);
    EXPECT_EQ(frames[3][1].key, rt::key::S);
    EXPECT_TRUE(frames[0].empty() && frames[1].empty() && frames[4].empty());
}

// Keys and touches are not grouped by kind: A goes down, finger 4 touches, and A comes up, all
// within frame 1. Sorting them by type would change what the game sees.
TEST_F(Player, EventsOfAFrameKeepFileOrder) {
    auto frames = play("1 down A\n1 touch-down 4 10 20\n1 up A\n", 2);
    ASSERT_EQ(frames[1].size(), 3u);
    EXPECT_EQ(frames[1][0].type, InputEvent::Type::key_down);
    EXPECT_EQ(frames[1][1].type, InputEvent::Type::touch_down);
    EXPECT_EQ(frames[1][1].finger, 4);
    EXPECT_EQ(frames[1][2].type, InputEvent::Type::key_up);
}

// These verbs produce no input events, so each frame's list must be empty, and their effect is
// read from system after the frame's call. The pause set at frame 1 and ended at 3 holds in frames
// 1 and 2; the network, connected at the start, is off in frames 1 to 3 and back at 4.
TEST_F(Player, SystemAndNetworkVerbsHoldFromTheirFrameOn) {
    rt::InputScript s = rt::parse_input_script("1 system-pause\n1 network off\n3 system-resume\n4 network on\n");
    rt::ScriptPlayer p(s.events);
    std::vector<bool> paused, network;
    for (long f = 0; f < 6; ++f) {
        EXPECT_TRUE(p.frame_events(f, system, ads).empty());
        paused.push_back(system.paused_by_system());
        network.push_back(system.network_connected());
    }
    EXPECT_EQ(paused, (std::vector<bool>{false, true, true, false, false, false}));
    EXPECT_EQ(network, (std::vector<bool>{true, false, false, false, true, true}));
}

}  // namespace

namespace {

TEST(InputScript, AFrameMayCarryAFractionOfTheFrame) {
    rt::InputScript s = rt::parse_input_script("812.4 down A\n812.75 up A\n813 down S\n");
    ASSERT_TRUE(s.ok()) << s.error;
    ASSERT_EQ(s.events.size(), 3u);
    EXPECT_EQ(s.events[0].frame, 812);
    // The comparison allows only four units in the last place, so the fraction has to come from
    // its own digits. Taking 812 from the double nearest 812.4 gives about 0.39999999999998, which
    // is far too inexact to pass.
    EXPECT_DOUBLE_EQ(s.events[0].fraction, 0.4);
    EXPECT_EQ(s.events[1].frame, 812);
    EXPECT_DOUBLE_EQ(s.events[1].fraction, 0.75);
    // A frame number without a point has a fraction of exactly 0, so plain scripts mean the same
    // as before a fraction is written.
    EXPECT_EQ(s.events[2].fraction, 0);
}

}  // namespace
