// The end of a song and the results screen: the marker, the numbers and where they stand, the way
// out, and the best score kept in the song's file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "game/core/song_table.hpp"
#include "runtime/storage/ini.hpp"
#include "runtime/storage/storage.hpp"
#include "songflow_support.hpp"

namespace {

using songflow_test::lane_y;
using songflow_test::lines_with_all;
using songflow_test::play_frame;
using songflow_test::SongRoom;
using songflow_test::sound_line;

// The texts drawn in the last frame at the results screen's number row, by text.
std::vector<rt::gfx::TextDraw> number_row(SongRoom& room) {
    // The filter is on y alone, so any other text drawn at that height comes back too; x_of
    // narrows the row by font and colour.
    std::vector<rt::gfx::TextDraw> out;
    for (const auto& t : room.fx->renderer->texts)
        if (t.y == 174) out.push_back(t);
    return out;
}

// x of the number drawn with that text in font6 black, or -1.
double x_of(SongRoom& room, const std::string& text) {
    // The first match wins, so two numbers with the same text in one row cannot be told apart.
    // Callers give the three counters different values for that reason.
    for (const auto& t : number_row(room))
        if (t.text == text && t.font == "font6" && t.colour == 0) return t.x;
    return -1;
}

// Reads in binary so that line ends and odd bytes compare exactly as stored. A file that cannot be
// opened gives an empty string, not an error.
std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(SongflowResults, NumbersStandByTheirSize) {
    // The results room is entered directly, with no song played, so the test sets the numbers it
    // wants by hand.
    SongRoom room("berakhir_halvik");
    // The last of the three numbers appears in frame 30; from here on all of them are drawn and
    // their values can be swapped from frame to frame.
    room.run_through(30);
    ASSERT_EQ(room.count("ket_jalan") + room.count("ket_jalan2") + room.count("ket_jalan3"), 3);

    // One value, the text it is drawn as, and the x where that text must stand.
    struct Case {
        double value;
        const char* text;
        double x;
    };
    // The x depends on the digit count: 95 for one digit, then 80, 75, 70, 60, and 55 from six
    // digits on. Both ends of the shorter ranges are tried, so 99 must still stand at 80 and 100
    // already at 75; the nine-digit value shows that there is no further step after six.
    const Case scores[] = {{0, "0", 95},          {9, "9", 95},          {10, "10", 80},        {99, "99", 80},
                           {100, "100", 75},      {999, "999", 75},      {1000, "1000", 70},    {9999, "9999", 70},
                           {10000, "10000", 60},  {99999, "99999", 60},  {100000, "100000", 55},
                           {123456789, "123456789", 55}};
    for (const Case& c : scores) {
        // The state is changed between frames of one running room, so this also checks that the
        // numbers are drawn from the current state and not from a copy taken when they appeared.
        room.state().song(game::SongId::jalan).score = c.value;
        room.state().dapat = 5555;  // kept apart from the score's texts
        room.state().tinggal = 7777;
        room.frame();
        // A text that is missing, or drawn in another font or colour, gives -1 and fails here as
        // well.
        EXPECT_EQ(x_of(room, c.text), c.x) << "score " << c.text;
    }
    // Hits have three places: 320 for one digit, 310 for two, 305 for three or more, so 1000
    // stands where 100 does.
    const Case hits[] = {{0, "0", 320},      {9, "9", 320},      {10, "10", 310},      {99, "99", 310},
                         {100, "100", 305},  {999, "999", 305},  {1000, "1000", 305}};
    for (const Case& c : hits) {
        room.state().dapat = c.value;
        // Seven digits, a text that none of the hit cases uses, so x_of cannot pick up the score
        // in place of the hits.
        room.state().song(game::SongId::jalan).score = 5555555;
        room.state().tinggal = 7777;
        room.frame();
        EXPECT_EQ(x_of(room, c.text), c.x) << "hits " << c.text;
    }
    // The same three steps as the hits, 205 further right: 320 becomes 525, 310 becomes 515 and
    // 305 becomes 510.
    const Case misses[] = {{0, "0", 525},      {9, "9", 525},      {10, "10", 515},
                           {99, "99", 515},    {100, "100", 510},  {2500, "2500", 510}};
    for (const Case& c : misses) {
        room.state().tinggal = c.value;
        room.state().song(game::SongId::jalan).score = 5555555;
        room.state().dapat = 5555;
        room.frame();
        EXPECT_EQ(x_of(room, c.text), c.x) << "misses " << c.text;
    }
}

TEST(SongflowResults, ScreenRevealsTheNumbersOneByOneThenTheExit) {
    SongRoom room("berakhir_halvik");
    // The number of instances of each kind that must exist once the given frame has run.
    struct Moment {
        long frame;
        int score, hits, misses, exit;
    };
    // Each appearance is tested from both sides, for example none in frame 9 and one in frame 10.
    // The frames must rise, because a single room runs forward through the whole table.
    const Moment moments[] = {{0, 0, 0, 0, 0},   {9, 0, 0, 0, 0},   {10, 1, 0, 0, 0}, {19, 1, 0, 0, 0},
                              {20, 1, 1, 0, 0},  {29, 1, 1, 0, 0},  {30, 1, 1, 1, 0}, {59, 1, 1, 1, 0},
                              {60, 1, 1, 1, 1}};
    for (const Moment& m : moments) {
        room.run_through(m.frame);
        EXPECT_EQ(room.count("ket_jalan"), m.score) << "frame " << m.frame;
        EXPECT_EQ(room.count("ket_jalan2"), m.hits) << "frame " << m.frame;
        EXPECT_EQ(room.count("ket_jalan3"), m.misses) << "frame " << m.frame;
        EXPECT_EQ(room.count("back_berakhir"), m.exit) << "frame " << m.frame;
    }
    // Comparing the whole list of frames checks two things at once: the sound came in frame 10,
    // and it was not played again up to frame 60.
    EXPECT_EQ(songflow_test::frames_of(lines_with_all(*room.fx, {sound_line("play", "start1")})),
              std::vector<long>{10});
    EXPECT_EQ(songflow_test::frames_of(lines_with_all(*room.fx, {sound_line("play", "start2")})),
              std::vector<long>{20});
    EXPECT_EQ(songflow_test::frames_of(lines_with_all(*room.fx, {sound_line("play", "start3")})),
              std::vector<long>{30});
    // These coordinates are the ones the tap tests below build on: they aim at 16 + 80 and 336 +
    // 30.
    rt::Instance* exit = room.world().first("back_berakhir");
    EXPECT_EQ(exit->x, 16);
    EXPECT_EQ(exit->y, 336);
}

TEST(SongflowResults, EachSongsTitleInItsColour) {
    struct Case {
        const char* room;
        const char* title;
        int colour;
    };
    // Four titles share one colour and MUSIC 2 has its own, so a colour fixed for all songs would
    // fail.
    const Case cases[] = {{"berakhir_indonesia_pusaka", "MUSIC 1", 255},
                          {"berakhir_seperti_bintang", "MUSIC 2", 16776960},
                          {"berakhir_halvik", "MUSIC 3", 255},
                          {"berakhir_mervon", "MUSIC 4", 255},
                          {"berakhir_ini_cinta", "MUSIC 5", 255}};
    for (const Case& c : cases) {
        SongRoom room(c.room);
        room.frame();
        bool found = false;
        // Text, place, font and colour must all match on the same drawn entry; a right title in a
        // wrong colour does not count.
        for (const auto& t : room.fx->renderer->texts)
            if (t.text == c.title && t.x == 258 && t.y == 50 && t.font == "font7" && t.colour == c.colour) found = true;
        EXPECT_TRUE(found) << c.room;
    }
}

// A player's own song is titled by its name, centred; a name wider than the screen is cut to fit
// with an ellipsis (the test renderer measures 8 pixels a byte).
TEST(SongflowResults, AnImportedSongsTitleFitsTheScreen) {
    struct Case {
        std::string title;
        std::string shown;
    };
    // At 8 pixels a byte, 600 pixels hold 75 bytes. The third title has 94, so 72 are kept and
    // three dots added: 70 a's, a space and one b. In the fourth the cut falls after a space,
    // which is dropped before the dots, leaving 74 bytes and not 75.
    const Case cases[] = {{"Short Song", "Short Song"},
                          {std::string(75, 'a'), std::string(75, 'a')},  // 600 pixels: just fits
                          {std::string(70, 'a') + " bb " + std::string(20, 'c'), std::string(70, 'a') + " b..."},
                          {std::string(71, 'a') + "  " + std::string(20, 'c'), std::string(71, 'a') + "..."}};
    for (const Case& c : cases) {
        testing_support::TempDir folder;
        // Each stream is a temporary that closes at the end of its statement, so both files are
        // complete before the fixture below is given the folder.
        std::ofstream(folder.path + "/song.ini") << "[song]\nname = " << c.title << "\n";
        std::ofstream(folder.path + "/notes.chart")
            << "[Song]\n{\n  Resolution = 192\n}\n[SyncTrack]\n{\n  0 = B 120000\n}\n[ExpertSingle]\n{\n  768 = N 0 0\n}\n";
        game::Options o;
        o.song_dir = folder.path;
        testing_support::GameFixture fx(o);
        fx.enter_room("berakhir_impor");
        fx.frame();
        // The title is picked out by its font alone, which works because nothing else on this
        // screen uses font7; the size check below guards that and the access to titles[0].
        std::vector<std::string> titles;
        for (const auto& t : fx.renderer->texts)
            if (t.font == "font7") titles.push_back(t.text);
        ASSERT_EQ(titles.size(), 1u) << c.title;
        EXPECT_EQ(titles[0], c.shown);
        EXPECT_LE(titles[0].size() * 8, 600u);
    }
}

// A tap or a back key released in frame 59, where the button is about to stand, is lost.
TEST(SongflowResults, NoWayOutBeforeFrame60) {
    for (bool tap : {true, false}) {
        const char* what = tap ? "a tap" : "the back key";
        SongRoom room("berakhir_halvik");
        // Frame 57 is the last one run here, so the next input is seen in frame 58 and its release
        // in frame 59, one frame before the button exists.
        room.run_through(57);
        if (tap) {
            // The point lies inside the button's later place, 16 + 80 across and 336 + 30 down.
            // The tap takes y at twice the room's scale, so room y 366 is passed as 732.
            room.fx->tap(96, 2 * 366);  // down in 58, up in 59
            room.run_through(59);
        } else {
            room.press(rt::key::backspace);    // 58
            room.release(rt::key::backspace);  // 59
        }
        EXPECT_EQ(room.fx->room(), "berakhir_halvik") << what;
        // Running on past frame 60 shows that the early input is not kept and acted on once the
        // button stands.
        room.run_through(70);
        EXPECT_EQ(room.fx->room(), "berakhir_halvik") << what;
        EXPECT_EQ(room.count("back_berakhir"), 1) << what;
    }
}

TEST(SongflowResults, ExitButtonAndBackKeyLeaveForTheSongList) {
    // The key is used only when tap is false; the tap case passes 0 for it.
    struct Case {
        const char* what;
        bool tap;
        int key;
    };
    for (const Case& c : {Case{"a tap on the button", true, 0}, Case{"the back key", false, rt::key::backspace},
                          Case{"Escape on a desktop", false, rt::key::escape}}) {
        SongRoom room("berakhir_halvik");
        room.run_through(60);
        if (c.tap) {
            room.fx->tap(16 + 80, 2 * (336 + 30));
            // A tap takes two frames, down and then up. The room must still be there after the
            // first, which proves that the release is what leaves.
            room.frame();
            EXPECT_EQ(room.fx->room(), "berakhir_halvik") << c.what << ": the touch goes down";
            room.frame();
        } else {
            room.press(c.key);
            EXPECT_EQ(room.fx->room(), "berakhir_halvik") << c.what << ": it acts when released";
            room.release(c.key);
        }
        EXPECT_EQ(room.fx->room(), "list_lagu") << c.what;
    }
    // A tap beside the button does nothing.
    SongRoom room("berakhir_halvik");
    room.run_through(60);
    // Same height as the button but 200 pixels from its left edge, so only the x puts it outside.
    room.fx->tap(16 + 200, 2 * 366);
    // Two frames let both the touch and its release go through before the room is checked.
    room.run_through(room.now() + 2);
    EXPECT_EQ(room.fx->room(), "berakhir_halvik");
}

// One run of a results room. The best in memory and the text in the file are set separately, so a
// case can make them disagree; rewritten tells whether exactly one write is expected or none.
struct BestCase {
    const char* what;
    const char* room;
    const char* file;
    const char* key;
    const char* earlier;  // the file's text before, or null for none
    double best_before, score;
    bool rewritten;
    double best_after;
};

TEST(SongflowResults, BestScoreIsStoredOnlyWhenStrictlyBetter) {
    // A score must beat both the best in memory and the one in the file. In the last case 700
    // beats the 500 in memory but not the 9000 in the file, so nothing is written and memory takes
    // over 9000. For MUSIC 1 the 99999 under score1 does not count, since its key is score7, and
    // 2100 is stored.
    const BestCase cases[] = {
        {"first run on a fresh install", "berakhir_halvik", "jalan.ini", "score1", nullptr, 0, 700, true, 700},
        {"equal to the best", "berakhir_halvik", "jalan.ini", "score1", "[tes]\nscore1=500\n; kept as it was\n", 500,
         500, false, 500},
        {"one point more", "berakhir_halvik", "jalan.ini", "score1", "[tes]\nscore1=500\n", 500, 501, true, 501},
        {"below the best", "berakhir_mervon", "mimpi.ini", "score1", "[tes]\nscore1=900\n", 900, 140, false, 900},
        {"nothing scored", "berakhir_ini_cinta", "cinta.ini", "score1", nullptr, 0, 0, false, 0},
        {"MUSIC 1 keeps its best under score7", "berakhir_indonesia_pusaka", "pusaka.ini", "score7",
         "[tes]\nscore1=99999\n", 0, 2100, true, 2100},
        {"MUSIC 2", "berakhir_seperti_bintang", "bintang.ini", "score1", nullptr, 60, 280, true, 280},
        // A file the game cannot read may hold a best it cannot see: it is left as it is, and the
        // new best lives on in memory.
        {"a damaged earlier copy", "berakhir_halvik", "jalan.ini", "score1", "\x01\x02[tes\nscore1\xff=\n\n[", 0, 350,
         false, 350},
        {"an earlier copy whose value is no number", "berakhir_halvik", "jalan.ini", "score1", "[tes]\nscore1=lots\n", 0,
         350, false, 350},
        {"another copy of the game stored a higher best meanwhile", "berakhir_halvik", "jalan.ini", "score1",
         "[tes]\nscore1=9000\n", 500, 700, false, 9000},
    };
    for (const BestCase& c : cases) {
        // The run starts in a room other than the results, because the results room stores as soon
        // as it starts: the file, the best and the score must be in place before that.
        SongRoom room("running_variabel");
        const game::SongEntry* song = game::song_by_room(c.room);
        ASSERT_EQ(song, nullptr) << "end rooms are no song rooms";
        // The lookup by room knows song rooms only, so the entry is searched for by its end room.
        // The name is wrapped in a string to compare the characters and not the pointers.
        for (const game::SongEntry& e : game::song_table)
            if (e.end_room == std::string(c.room)) song = &e;
        ASSERT_NE(song, nullptr);
        const std::string path = room.fx->storage_dir + "/" + c.file;
        // The storage folder is known once the fixture exists, so the earlier file is put there
        // afterwards. In cases without earlier text no file is made at all.
        if (c.earlier) std::ofstream(path, std::ios::binary) << c.earlier;
        room.state().row(*song).best = c.best_before;
        room.state().row(*song).score = c.score;
        room.world().goto_room(c.room);  // as the song's end marker does
        // No frame was run in the first room, so frame 60 here is still the results room's own,
        // the first in which the way out works.
        room.run_through(60);
        room.press_and_release(rt::key::backspace);
        ASSERT_EQ(room.fx->room(), "list_lagu") << c.what;

        EXPECT_EQ(room.state().row(*song).best, c.best_after) << c.what;
        // Counting the trace lines catches a store done twice, which the file's final content
        // would not show.
        EXPECT_EQ(room.lines({"\"ev\":\"file\",\"op\":\"write\"", c.file}), c.rewritten ? 1 : 0) << c.what;
        const bool exists = std::filesystem::exists(path);
        if (c.rewritten) {
            ASSERT_TRUE(exists) << c.what;
            // The fallback of -1 keeps a missing key apart from a stored 0.
            const rt::IniFile f = rt::IniFile::parse(read_text(path));
            EXPECT_EQ(f.read_real("tes", c.key, -1), c.best_after) << c.what;
            EXPECT_NE(read_text(path).find(std::string(c.key) + "=" +
                                           std::to_string(static_cast<long>(c.best_after)) + "\n"),
                      std::string::npos)
                << c.what << ": a whole number as it stands";
        } else if (c.earlier) {
            // Byte for byte, so the comment line in the equal case and the unreadable bytes in the
            // damaged case must survive too.
            EXPECT_EQ(read_text(path), c.earlier) << c.what << ": untouched";
        } else {
            EXPECT_FALSE(exists) << c.what;
        }
        // The best that the song list shows and that the song's reader reads back agree.
        rt::Storage storage(room.fx->storage_dir, nullptr);
        if (c.rewritten) {
            EXPECT_EQ(storage.open(c.file).read_real("tes", c.key, 0), room.state().row(*song).best) << c.what;
        }
    }
}

// The new best is in its file from the results' first frame, before any number is shown: a game
// closed or a page reloaded on the results screen keeps it.
TEST(SongflowResults, BestScoreIsStoredAsTheResultsStart) {
    SongRoom room("running_variabel");
    room.state().song(game::SongId::jalan).score = 420;
    room.world().goto_room("berakhir_halvik");
    // Checked right after the room change with no frame run in between, so the store has to happen
    // while the room starts. The needles name no operation, so any file line about jalan.ini would
    // count.
    EXPECT_EQ(room.lines({"\"ev\":\"file\"", "jalan.ini"}), 1);
    EXPECT_EQ(room.state().song(game::SongId::jalan).best, 420);
    EXPECT_EQ(rt::Storage(room.fx->storage_dir, nullptr).open("jalan.ini").read_real("tes", "score1", 0), 420);
    room.run_through(15);
    // Asks for the menu on purpose: leaving early, at frame 15, must neither store again nor lead
    // anywhere but the song list.
    room.world().goto_room("menu");
    EXPECT_EQ(room.lines({"\"ev\":\"file\"", "jalan.ini"}), 1) << "stored once";
    EXPECT_EQ(room.fx->room(), "list_lagu") << "an end room is always left for the song list";
    EXPECT_EQ(room.state().song(game::SongId::jalan).best, 420);
    EXPECT_EQ(rt::Storage(room.fx->storage_dir, nullptr).open("jalan.ini").read_real("tes", "score1", 0), 420);
}

// A best-score file that can be neither read nor replaced (a folder stands in its place): the
// reader gives 0, the new best still shows on the song list, and nothing breaks.
TEST(SongflowResults, BestScoreFileThatCannotBeReplacedKeepsTheBestInMemory) {
    SongRoom room("running_variabel");
    // The folder must stand there before the reader is created on the next line, so that the
    // reader meets it as well as the later store.
    std::filesystem::create_directory(room.fx->storage_dir + "/jalan.ini");
    room.fx->world->create("read_jalan", 0, 0);
    EXPECT_EQ(room.state().song(game::SongId::jalan).best, 0);
    room.state().song(game::SongId::jalan).score = 630;
    room.world().goto_room("berakhir_halvik");
    room.run_through(60);
    room.press_and_release(rt::key::backspace);
    ASSERT_EQ(room.fx->room(), "list_lagu");
    EXPECT_EQ(room.state().song(game::SongId::jalan).best, 630);
    EXPECT_EQ(room.lines({"\"ev\":\"file\",\"op\":\"write\""}), 0) << "nothing was stored";
    EXPECT_EQ(room.lines({"\"ev\":\"file\",\"op\":\"error\",\"name\":\"jalan.ini\""}), 1) << "and that is told once";
    EXPECT_TRUE(std::filesystem::is_directory(room.fx->storage_dir + "/jalan.ini"));
    // A store that fails at its last step has already written its temporary file, so the folder is
    // searched for leftovers.
    for (const auto& e : std::filesystem::directory_iterator(room.fx->storage_dir))
        EXPECT_FALSE(rt::is_temporary_file_name(e.path().filename().string())) << "no temporary file is left";
    // The song list has to draw a frame before its texts can be looked at.
    room.frame();
    bool shown = false;
    for (const auto& t : room.fx->renderer->texts) shown = shown || t.text == "Best Score : 630";
    EXPECT_TRUE(shown);
}

// The new best goes through the storage's atomic store: a store cut short just before the
// temporary file would replace the old one leaves the old best whole.
TEST(SongflowResults, NewBestStoreCutShortLeavesTheOldFileWhole) {
    SongRoom room("running_variabel");
    const std::string path = room.fx->storage_dir + "/jalan.ini";
    const std::string old_text = "[tes]\nscore1=500\n";
    std::ofstream(path, std::ios::binary) << old_text;
    room.state().song(game::SongId::jalan).best = 500;
    room.state().song(game::SongId::jalan).score = 900;
    std::string temp_seen;
    // The hook is called with the temporary file's path before it is renamed, and returning false
    // stops the store there. The path is kept for the checks below.
    rt::set_before_rename_hook([&](const std::string& temp) {
        temp_seen = temp;
        return false;
    });
    room.world().goto_room("berakhir_halvik");
    // The hook is set for the whole program and holds a reference to a local variable, so it must
    // be cleared before the test ends. Clearing it right after the room change is enough, since
    // the store happens within that call.
    rt::set_before_rename_hook({});
    room.run_through(60);
    room.press_and_release(rt::key::backspace);
    ASSERT_EQ(room.fx->room(), "list_lagu");
    // Also proves that the hook ran at all: without it temp_seen would be empty, and the check
    // that the temporary file is gone would pass for nothing.
    EXPECT_NE(temp_seen.find(".jalan.ini.tmp-"), std::string::npos) << "written through a temporary file";
    // The hook is already cleared when the room is left, so a second try on the way out would
    // succeed and show up here as a changed file.
    EXPECT_EQ(read_text(path), old_text);
    EXPECT_FALSE(std::filesystem::exists(temp_seen));
    EXPECT_EQ(room.state().song(game::SongId::jalan).best, 900) << "the song list still shows the new best";
}

// Closing the game on the results screen (the window closed, the app swiped away) ends the room
// too: the new best must not be lost.
TEST(SongflowResults, BestScoreIsStoredWhenTheGameEndsOnTheResults) {
    SongRoom room("running_variabel");
    room.state().song(game::SongId::jalan).score = 420;
    room.world().goto_room("berakhir_halvik");
    room.run_through(15);  // the score line exists from frame 10
    room.world().end_game();
    EXPECT_TRUE(room.world().ended());
    EXPECT_EQ(room.state().song(game::SongId::jalan).best, 420);
    EXPECT_EQ(rt::Storage(room.fx->storage_dir, nullptr).open("jalan.ini").read_real("tes", "score1", 0), 420);
    // Leaving the results normally leads to the song list; ending the game must store the best
    // without starting that room.
    EXPECT_EQ(room.lines({"\"ev\":\"room\"", "list_lagu"}), 0) << "an ended game starts no room";
}

// The marker ends the song when the yellow tab reaches it, in whichever form the tab is.
TEST(SongflowResults, MarkerMeetingTheYellowTabEndsTheSong) {
    // The form the tab has at the meeting, whether a song is active, and the room expected a few
    // frames later.
    struct Case {
        const char* what;
        const char* form;  // the yellow tab's form when it meets the marker
        bool active_song;
        const char* room_after;
    };
    const Case cases[] = {
        {"released tab", "obj_tab_yellow", true, "berakhir_halvik"},
        {"pressed tab", "obj_tab_yellow2", true, "berakhir_halvik"},
        {"flashing tab", "obj_tab_yellow3", true, "berakhir_halvik"},
        {"no active song", "obj_tab_yellow", false, "room_halvik"},
    };
    for (const Case& c : cases) {
        // The default room with an empty chart, so the marker made below is the only one that can
        // end the song.
        SongRoom room;
        room.run_through(play_frame + 5);
        rt::Instance* tab = room.world().first("obj_tab_yellow");
        ASSERT_NE(tab, nullptr);
        // The tab is changed in place, so the pointer and its position stay usable for placing the
        // marker.
        room.world().change_kind(*tab, c.form, rt::World::Change::quiet);
        if (!c.active_song) room.state().song(game::SongId::jalan).active = 0;
        // Just ahead of the tab, on its way.
        room.world().create("obj_pindah_room", tab->x + 6, tab->y);
        room.run_through(room.now() + 4);
        EXPECT_EQ(room.fx->room(), c.room_after) << c.what;
        // Without an active song the room does not change, so the missing marker is the proof that
        // the two really met.
        EXPECT_EQ(room.world().count("obj_pindah_room"), 0) << c.what << ": the marker is gone either way";
    }
}

TEST(SongflowResults, MarkerIgnoresTheOtherLanes) {
    SongRoom room;
    room.run_through(play_frame + 5);
    // Each marker gets the same head start of 6 pixels as in the yellow test, so the lane is the
    // only difference.
    for (const char* tab : {"obj_tab_green", "obj_tab_red", "obj_tab_blue", "obj_tab_orange"}) {
        rt::Instance* t = room.world().first(tab);
        ASSERT_NE(t, nullptr) << tab;
        room.world().create("obj_pindah_room", t->x + 6, t->y);
    }
    // Far longer than the 4 frames in which the yellow tab meets its marker, so the other tabs
    // have passed theirs by now.
    room.run_through(room.now() + 20);
    EXPECT_EQ(room.fx->room(), "room_halvik");
    // All four are still there: the other tabs neither end the song nor use up the marker.
    EXPECT_EQ(room.count("obj_pindah_room"), 4);
}

TEST(SongflowResults, MarkerEndsTheActiveSongOfEveryRoom) {
    // Goes through the playable songs at the start of the table and compares with each entry's own
    // end room, so a marker tied to one song would fail.
    for (size_t i = 0; i < game::playable_songs; ++i) {
        const game::SongEntry& song = game::song_table[i];
        SongRoom room(song.song_room);
        room.run_through(play_frame);
        rt::Instance* tab = room.world().first("obj_tab_yellow");
        ASSERT_NE(tab, nullptr);
        room.world().create("obj_pindah_room", tab->x + 4, lane_y(2));
        room.run_through(room.now() + 4);
        EXPECT_EQ(room.fx->room(), song.end_room) << song.label;
        // The song is not stopped: it plays on over the results.
        EXPECT_EQ(room.lines({sound_line("stop", song.sound)}), 0) << song.label;
    }
}

// A whole short song, played by hand from the room's first frame to the song list.
TEST(SongflowResults, PlayingAShortSongEndToEnd) {
    using songflow_test::reached_after;
    // Frames after the highway starts to move. reached_after turns each into a chart X, so a note
    // given 40 meets the tabs around room frame 360.
    const int yellow_hits[] = {40, 60, 80};
    std::vector<songflow_test::Placed> chart;
    for (int k : yellow_hits) chart.push_back({"obj_yellow", reached_after(k), lane_y(2)});
    chart.push_back({"obj_green", reached_after(100), lane_y(0)});  // left alone: a miss
    chart.push_back({"obj_pindah_room", reached_after(160), lane_y(2)});
    SongRoom room("room_halvik", songflow_test::chart_of(chart));

    for (int k : yellow_hits) {
        // The key goes down a few frames before the note is due and up shortly after: for 40 it is
        // pressed after frame 356 and released after 363. The next press follows after frame 376,
        // so each note gets its own.
        room.run_through(play_frame + k - 4);
        room.fx->key_down(rt::key::D);
        room.run_through(play_frame + k + 3);
        room.fx->key_up(rt::key::D);
    }
    // The marker is due at 160; the extra 40 frames leave room for the change without reaching the
    // end of the results.
    room.run_through(play_frame + 200);
    ASSERT_EQ(room.fx->room(), "berakhir_halvik");
    // The frame count runs on from the song room, so the results' own frames, such as 30 and 60,
    // must be counted from this one.
    const long end_started = songflow_test::room_started(*room.fx);
    // A lower bound near the marker's 160 shows that the song was not ended early by something
    // else.
    EXPECT_GE(end_started, play_frame + 150);
    EXPECT_EQ(room.state().dapat, 3);
    EXPECT_EQ(room.state().tinggal, 1);
    EXPECT_EQ(room.state().song(game::SongId::jalan).score, 210);

    // After frame 30, when the last number appears, and before the way out at 60.
    room.run_through(end_started + 40);
    // The places follow the digit counts tested at the top: three digits of score at 75, one digit
    // of hits at 320 and of misses at 525. The three texts differ, so each lookup is unambiguous.
    EXPECT_EQ(x_of(room, "210"), 75);
    EXPECT_EQ(x_of(room, "3"), 320);
    EXPECT_EQ(x_of(room, "1"), 525);

    room.run_through(end_started + 60);
    rt::Instance* exit = room.world().first("back_berakhir");
    ASSERT_NE(exit, nullptr);
    room.fx->tap(exit->x + 10, 2 * (exit->y + 10));
    room.run_through(room.now() + 2);
    EXPECT_EQ(room.fx->room(), "list_lagu");
    // The score is back to 0 once the song list is reached, while the best keeps the 210 just
    // played.
    EXPECT_EQ(room.state().song(game::SongId::jalan).score, 0);
    EXPECT_EQ(room.state().song(game::SongId::jalan).best, 210);
    // Parsed straight from the file, so the whole way from key presses to stored score is covered.
    const rt::IniFile stored = rt::IniFile::parse(read_text(room.fx->storage_dir + "/jalan.ini"));
    EXPECT_EQ(stored.read_real("tes", "score1", -1), 210);
}

}  // namespace
