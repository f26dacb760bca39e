// Finding a song with keys, a pad, the wheel and typing, as a player meets it through the built
// binary: the search typed, the order button, the selection walked to a song folder's level tab
// and PLAY, and the arrow keys and Enter on the other screens.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../game/library_support.hpp"
#include "../scenarios/harness.hpp"

namespace {

namespace fs = std::filesystem;
using scenario::Outcome;
using scenario::Scenario;

// A chart with `expert` notes on Expert and two on Easy, so that the level played shows in the
// song room's notes.
std::string chart(int expert) {
    // In a .chart file a B value is thousandths of a beat per minute and positions are ticks, so
    // this song runs at 120 beats a minute, 192 ticks or half a second to a beat.
    std::string t = "[Song]\n{\n  Resolution = 192\n}\n[SyncTrack]\n{\n  0 = B 120000\n}\n[ExpertSingle]\n{\n";
    // The first note stands at tick 768, four beats or 2 s in, and the others follow a beat apart
    // across lanes 0 to 4. With 14 notes the last is at 768 + 13 x 192 = 3264, which is 8.5 s: a
    // larger count makes a longer chart, and the order by length rests on that.
    for (int i = 0; i < expert; ++i) t += "  " + std::to_string(768 + i * 192) + " = N " + std::to_string(i % 5) + " 0\n";
    // Easy has two notes whatever `expert` is. Keep the Expert counts away from 2, or the song
    // room's notes no longer tell the two levels apart.
    return t + "}\n[EasySingle]\n{\n  768 = N 0 0\n  1536 = N 1 0\n}\n";
}

// Four songs. By artist: Abba's "Delta", Moby's "Echo", Zed's "Alpha", Øyvind's "Björk Ørsted"
// (names compare by their bytes, past the small letters' case: a letter beyond ASCII comes after
// z); by title: Alpha, Björk Ørsted, Delta, Echo.
struct Library {
    // run_list gives this folder's path to the binary as --songs. Each test that needs songs
    // builds one Library and runs all its cases on it.
    scenario::TempFolder dir;
    Library() {
        struct Song {
            const char* title;
            const char* artist;
            const char* album;
            // Notes on Expert. The counts differ, so the order by length has no ties: Björk Ørsted
            // 9, Echo 10, Alpha 12, Delta 14.
            int notes;
        };
        // Each order ends with another song: Björk Ørsted by artist, Echo by title, Delta by
        // length. The End cases below tell the orders apart by this, so a song added or changed
        // here must keep it so.
        const Song songs[] = {{"Alpha", "Zed", "Blue Sky", 12}, {"Björk Ørsted", "Øyvind", "Nord", 9},
                              {"Delta", "Abba", "Gold", 14}, {"Echo", "Moby", "Play", 10}};
        for (const Song& s : songs) {
            const fs::path d = fs::path(dir.path()) / s.title;
            library_test::write_file(d / "song.ini", std::string("[song]\nname = ") + s.title + "\nartist = " + s.artist +
                                                         "\nalbum = " + s.album + "\n");
            library_test::write_file(d / "notes.chart", chart(s.notes));
        }
    }
};

// Starts the binary in the song list with the player's songs loaded. The script's last frame and
// every frame in `dumps` have to lie below `frames`.
Outcome run_list(const Library& lib, const std::string& script, long frames, std::vector<long> dumps = {}) {
    Scenario s;
    s.room = "list_lagu";
    s.frames = frames;
    s.script = script;
    s.dumps = std::move(dumps);
    s.extra_args = {"--songs", lib.dir.path()};
    return scenario::run_binary(s);
}

// Presses and lets go of a key at a frame, as a script's two lines.
std::string press(long frame, const char* key) {
    // The key is held for one frame, so press(10, "Up") gives "10 down Up" and "11 up Up". Presses
    // that follow each other are put two frames apart at least, so that each release comes before
    // the next press.
    return std::to_string(frame) + " down " + key + "\n" + std::to_string(frame + 1) + " up " + key + "\n";
}

// The cases fill this by position: filter, order, rows, selected. `rows` counts the game's own
// five songs as well as the player's.
struct ListLine {
    std::string filter, order;
    double rows;
    std::string selected;
};

// Reads the last "list" line of the trace. When the run has moved on to another room, this is
// still the state in which the list was left.
ListLine last_list(const Outcome& r) {
    const auto lines = r.lines_of("list");
    // A run without a list line gets values that no case expects, so the comparison fails with a
    // readable text and back() is not called on an empty vector.
    if (lines.empty()) return {"(no list line)", "", -1, ""};
    const scenario::Json& l = *lines.back();
    return {l["filter"].str(), l["order"].str(), l["rows"].num(-1), l["selected"].str()};
}

// The fields are compared one by one, so a failure names the one that differs; the whole trace is
// printed with the filter only.
void expect_list(const Outcome& r, const ListLine& want) {
    const ListLine got = last_list(r);
    EXPECT_EQ(got.filter, want.filter) << r.trace_text();
    EXPECT_EQ(got.order, want.order);
    EXPECT_EQ(got.rows, want.rows);
    EXPECT_EQ(got.selected, want.selected);
}

TEST(SongListKeys, TheSearchTypedNarrowsThePlayersSongsAndTheBackKeyTakesItBack) {
    const Library lib;
    struct Case {
        const char* what;
        std::string script;
        ListLine after;
        const char* room;  // the room the run ends in
    };
    // The game's own five songs stay whatever is typed: one match makes 5 + 1 = 6 rows, no match
    // leaves 5. The selection goes to the song found, or to MUSIC 1 if there is none. Taking the
    // search back brings all nine rows again but leaves the selection on the song found, which is
    // why Delta or Alpha is expected there and not the first row.
    const Case cases[] = {
        {"nothing typed: the five songs and the four folders, the first row selected", "", {"", "artist", 9, "MUSIC 1"},
         "list_lagu"},
        {"a title's letters in another case (Latin-1)", "10 text BJÖ\n", {"BJÖ", "artist", 6, "Björk Ørsted"}, "list_lagu"},
        {"an album's word finds its song", "10 text gold\n", {"gold", "artist", 6, "Delta"}, "list_lagu"},
        {"an artist's name, typed in two goes", "10 text mo\n20 text by\n", {"moby", "artist", 6, "Echo"}, "list_lagu"},
        {"nothing holds it: only the five songs", "10 text zzz\n", {"zzz", "artist", 5, "MUSIC 1"}, "list_lagu"},
        {"Backspace takes back a character and keeps the song found while it still shows",
         "10 text del\n" + press(20, "Backspace"), {"de", "artist", 6, "Delta"}, "list_lagu"},
        {"Backspace on the last character stays on the list", "10 text d\n" + press(20, "Backspace"),
         {"", "artist", 9, "Delta"}, "list_lagu"},
        {"Escape takes back the whole search", "10 text alp\n" + press(20, "Escape"), {"", "artist", 9, "Alpha"},
         "list_lagu"},
        {"with no search the back key leaves as before", press(20, "Backspace"), {"", "artist", 9, "MUSIC 1"}, "menu"},
        {"letter keys alone type nothing (a window's text input does)", press(10, "D") + press(12, "E"),
         {"", "artist", 9, "MUSIC 1"}, "list_lagu"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome r = run_list(lib, c.script, 40);
        ASSERT_EQ(r.exit_code, 0) << r.errors;
        expect_list(r, c.after);
        // The last room line is where the run ended. This separates a back key that only shortened
        // the search from one that left for the menu.
        EXPECT_EQ(r.lines_of("room").back()->operator[]("room").str(), c.room);
    }
}

TEST(SongListKeys, TheOrderButtonTurnsTheOrderAndTheSelectionWalksIt) {
    const Library lib;
    // Display points: the band's order button, and the first of the player's rows.
    const std::string tap_order = "10 tap 507 892\n";
    struct Case {
        const char* what;
        std::string script;
        ListLine after;
    };
    // The order goes from artist to title to length, one step a tap. The first navigation key only
    // shows the selection, so Up, End and PageDown are pressed twice to act once; Home after End
    // needs one press, as the selection already shows. PageDown goes from row 0 to row 5, which is
    // Delta, the first row after the game's five songs. Ctrl stays down from frame 10 to 13,
    // around the whole press of M.
    const Case cases[] = {
        {"a tap on ORDER: by title", tap_order, {"", "title", 9, "MUSIC 1"}},
        {"two taps: by length (the shortest chart first)", tap_order + "20 tap 507 892\n", {"", "length", 9, "MUSIC 1"}},
        {"the keys to ORDER on the band under the first row: Up, Right twice, Enter",
         press(10, "Up") + press(12, "Up") + press(14, "Right") + press(16, "Right") + press(18, "Enter"),
         {"", "title", 9, "MUSIC 1"}},
        {"End selects the last row of the order shown", press(10, "End") + press(12, "End"), {"", "artist", 9, "Björk Ørsted"}},
        {"by title, End selects the last title", tap_order + press(20, "End") + press(22, "End"), {"", "title", 9, "Echo"}},
        {"by length, End selects the longest chart", tap_order + "20 tap 507 892\n" + press(24, "End") + press(26, "End"),
         {"", "length", 9, "Delta"}},
        {"Ctrl and a letter: the next song whose artist begins with it",
         "10 down Ctrl\n11 down M\n12 up M\n13 up Ctrl\n", {"", "artist", 9, "Echo"}},
        {"PageDown from the first row: five rows on", press(10, "PageDown") + press(12, "PageDown"),
         {"", "artist", 9, "Delta"}},
        {"Home after End: the first row again", press(10, "End") + press(12, "End") + press(14, "Home"),
         {"", "artist", 9, "MUSIC 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome r = run_list(lib, c.script, 40);
        ASSERT_EQ(r.exit_code, 0) << r.errors;
        expect_list(r, c.after);
    }
}

// The notes of the song room at a dump: how many notes the level played has.
int notes_in(const scenario::Json& dump) {
    int n = 0;
    const scenario::Json& instances = dump["instances"];
    for (size_t i = 0; i < instances.size(); ++i) {
        const std::string& kind = instances[i]["kind"].str();
        // An instance has one kind and so equals at most one of the five names: each adds 0 or 1
        // to the count.
        for (const char* note : {"obj_green", "obj_red", "obj_yellow", "obj_blue", "obj_orange"}) n += kind == note;
    }
    return n;
}

TEST(SongListKeys, KeysAndPadsWalkToASongFoldersLevelTabAndPlayIt) {
    const Library lib;
    // From the first row down past the five songs to the player's first (Delta, 14 notes on
    // Expert), left past its EXPERT tab onto EASY, Enter; right twice onto PLAY, Enter.
    std::string keys = press(10, "Down");  // shows the selection on MUSIC 1
    // Five steps at frames 12 to 20, from MUSIC 1 in row 0 to Delta in row 5. Another song of the
    // game's own would need another step here and in the two scripts below.
    for (int i = 0; i < 5; ++i) keys += press(12 + 2 * i, "Down");
    keys += press(28, "Left") + press(30, "Left") + press(32, "Enter") + press(38, "Right") + press(40, "Right") +
            press(42, "Enter");
    // The pad is added at frame 0, before its first button, and the lines below name it by the
    // same number 0.
    std::string pad = "0 pad-add 0 gamepad\n";
    // The counterpart of press() for pad 0: down at frame f, up at the next.
    const auto button = [](long f, const char* b) {
        return std::to_string(f) + " pad-down 0 " + b + "\n" + std::to_string(f + 1) + " pad-up 0 " + b + "\n";
    };
    pad += button(10, "DpadDown");
    for (int i = 0; i < 5; ++i) pad += button(12 + 2 * i, "DpadDown");
    pad += button(28, "DpadLeft") + button(30, "DpadLeft") + button(32, "A") + button(38, "DpadRight") +
           button(40, "DpadRight") + button(42, "A");
    std::string guitar = "0 pad-add 0 guitar\n";
    // Six steps from frame 10 match the other scripts' one at 10 and five from 12: the first shows
    // the selection and the rest move it.
    for (int i = 0; i < 6; ++i) guitar += button(10 + 2 * i, "HatDown");
    guitar += button(28, "HatLeft") + button(30, "HatLeft") + button(32, "Button0") + button(38, "HatRight") +
              button(40, "HatRight") + button(42, "Button0");
    struct Case {
        const char* what;
        std::string script;
    };
    const Case cases[] = {{"the keyboard", keys}, {"a gamepad's d-pad and A", pad}, {"a guitar's strum bar and green fret", guitar}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The last press is at frame 42. The dump at 70 leaves the song room time to open, and the
        // run goes on to 80 so that frame 70 is reached.
        const Outcome r = run_list(lib, c.script, 80, {70});
        ASSERT_EQ(r.exit_code, 0) << r.errors;
        ASSERT_NE(r.room_line("room_lagu_impor"), nullptr) << r.trace_text();
        EXPECT_EQ(last_list(r).selected, "Delta");
        const scenario::Json* dump = r.dump_at(70);
        ASSERT_NE(dump, nullptr);
        EXPECT_EQ((*dump)["room"].str(), "room_lagu_impor");
        // Delta has 14 notes on Expert, so a tab choice that was lost on the way to PLAY would not
        // give 2.
        EXPECT_EQ(notes_in(*dump), 2) << "the Easy chart, chosen on the row's tab";
    }
}

TEST(SongListKeys, TheWheelScrollsTheListAndStopsAtItsEnds) {
    const Library lib;
    struct Case {
        const char* what;
        const char* script;
        // The view's top in room units, 120 to a notch: -2 gives 240 and -0.25 gives 30. The foot
        // is 1540 less the display's 960, so 580, where -50 stops instead of at 6000. In the last
        // case -3 goes down to 360, and 9 back up would pass the top by 720 and stops at 0.
        double view_y;
    };
    // Nine rows: the room is 700 + 4 x 150 + 240 = 1540 high, so the view goes down to 580.
    const Case cases[] = {{"two notches down", "10 wheel -2\n", 240},
                          {"a touch-pad's fraction of a notch", "10 wheel -0.25\n", 30},
                          {"far down stops at the foot", "10 wheel -50\n", 580},
                          {"and back up stops at the top", "10 wheel -3\n12 wheel 9\n", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome r = run_list(lib, c.script, 20, {15});
        ASSERT_EQ(r.exit_code, 0) << r.errors;
        const scenario::Json* dump = r.dump_at(15);
        ASSERT_NE(dump, nullptr);
        EXPECT_EQ((*dump)["view"][1].num(-1), c.view_y);
    }
}

TEST(SongListKeys, ArrowKeysAndEnterWorkTheOtherScreens) {
    struct Case {
        const char* what;
        const char* room;  // empty: the menu
        std::string script;
        const char* reached;
    };
    // A first key of either kind, Down or Enter, only brings up the highlight on the disc. Both
    // menu cases then need one Down to START and one Enter.
    const Case cases[] = {
        {"the menu: Down to the disc, Down to START, Enter", "", press(10, "Down") + press(12, "Down") + press(14, "Enter"),
         "list_lagu"},
        {"the menu: Enter first shows the highlight, the next presses it", "",
         press(10, "Enter") + press(12, "Down") + press(14, "Enter"), "list_lagu"},
        {"the settings screen: Escape goes back", "room_setting", press(10, "Escape"), "menu"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scenario s;
        s.room = c.room;
        s.frames = 30;
        s.script = c.script;
        const Outcome r = scenario::run_binary(s);
        ASSERT_EQ(r.exit_code, 0) << r.errors;
        // The room is looked for in the whole trace, not only at its end as in the search test.
        EXPECT_NE(r.room_line(c.reached), nullptr) << r.trace_text();
    }
}

TEST(SongListKeys, ScriptMistakesWithTheNewVerbsNameTheLine) {
    struct Case {
        const char* script;
        const char* said;
    };
    const Case cases[] = {{"0 text\n", "line 1: 'text' takes TEXT, got nothing"},
                          {"0 wheel\n", "line 1: 'wheel' takes NOTCHES"},
                          {"0 wheel up\n", "bad wheel notches 'up'"},
                          {"0 wheel 1e9\n", "bad wheel notches"},
                          {"0 down PgUp\n", "unknown key 'PgUp'"}};
    for (const Case& c : cases) {
        Scenario s;
        s.script = c.script;
        const Outcome r = scenario::run_binary(s);
        // A script that cannot be read ends the run with 2, where the tests above ask for 0.
        EXPECT_EQ(r.exit_code, 2) << c.script;
        EXPECT_NE(r.errors.find(c.said), std::string::npos) << c.script << " said: " << r.errors;
    }
}

}  // namespace
