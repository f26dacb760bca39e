// Song folders as a player meets them: three folders under --songs shown in the song list with
// their difficulties, one played by the built-in player to the results, and its best score and
// stars on the list after a restart; the search's cache; a miss with a guitar stem.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "game/library/library.hpp"
#include "game/library/play.hpp"
#include "library_support.hpp"
#include "menus_support.hpp"
#include "runtime/keys.hpp"
#include "runtime/storage/storage.hpp"

namespace {

namespace fs = std::filesystem;
using menus_test::GameFixture;
using menus_test::boot_to_menu;
using menus_test::tap;

std::string chart_of(int notes, const std::vector<std::string>& sections) {
    std::string t = "[Song]\n{\n  Resolution = 192\n}\n[SyncTrack]\n{\n  0 = B 120000\n}\n";
    for (const std::string& s : sections) {
        t += "[" + s + "]\n{\n";
        for (int i = 0; i < notes; ++i)
            t += "  " + std::to_string(768 + i * 192) + " = N " + std::to_string(i % 5) + " " +
                 std::to_string(i % 6 == 0 ? 192 : 0) + "\n";
        t += "}\n";
    }
    return t;
}

// Three song folders: a .chart with expert and easy, a MIDI with hard and medium (one level
// deeper), and a .chart with a guitar stem.
void write_three_songs(const fs::path& root) {
    using library_test::write_file;
    write_file(root / "one" / "song.ini", "[song]\nname = Alpha Song\nartist = Artist A\n");
    write_file(root / "one" / "notes.chart", chart_of(12, {"ExpertSingle", "EasySingle"}));
    write_file(root / "one" / "song.wav", library_test::sine_wav(12));

    library_test::MidiTrack tempo, guitar;
    tempo.tempo(0, 500000);
    guitar.name("PART GUITAR");
    for (int i = 0; i < 10; ++i) {
        const std::uint32_t at = 480 * 4 + static_cast<std::uint32_t>(i) * 480;
        guitar.on(at, 84 + i % 5).on(at, 72 + i % 5).off(at + 60, 84 + i % 5).off(at + 60, 72 + i % 5);
    }
    write_file(root / "more" / "two" / "notes.mid", library_test::midi_file(1, 480, {tempo.chunk(), guitar.chunk()}));
    write_file(root / "more" / "two" / "song.ini", "[Song]\r\nName=Beta Song\r\nArtist=Artist B\r\n");
    write_file(root / "more" / "two" / "song.wav", library_test::sine_wav(10));

    write_file(root / "three" / "song.ini", "[song]\nname = Gamma Song\nartist = Artist C\n");
    write_file(root / "three" / "notes.chart", chart_of(8, {"ExpertSingle"}));
    write_file(root / "three" / "song.wav", library_test::sine_wav(10));
    write_file(root / "three" / "guitar.wav", library_test::sine_wav(10));
}

std::vector<std::string> texts(GameFixture& fx) {
    fx.renderer->clear();
    fx.frame();
    std::vector<std::string> out;
    for (const auto& t : fx.renderer->texts) out.push_back(t.text);
    return out;
}

// The song list as a player reaches it: through the menu.
void open_list(GameFixture& fx) {
    boot_to_menu(fx);
    fx.enter_room("list_lagu");
    fx.frame();
}

bool has(const std::vector<std::string>& v, const std::string& s) { return std::find(v.begin(), v.end(), s) != v.end(); }

// The first row's top, its PLAY button and its first difficulty slot, on the display.
constexpr double first_row_top = 700;
constexpr double play_x = 528, play_y = first_row_top + 60;
constexpr double first_slot_x = 100, slot_y = first_row_top + 118;

// From the list: EASY on the first row and PLAY, then the run to its results.
void play_first_row_easy(GameFixture& fx) {
    tap(fx, first_slot_x, slot_y);
    tap(fx, play_x, play_y);
    ASSERT_EQ(fx.room(), "room_lagu_impor");
    const long give_up = fx.world->frame_number() + 3000;
    while (fx.room() != "berakhir_impor" && fx.world->frame_number() < give_up) fx.frame();
    ASSERT_EQ(fx.room(), "berakhir_impor");
}

int full_stars_drawn(const GameFixture& fx) {
    int filled = 0;
    for (const auto& s : fx.renderer->sprites) filled += s.name == "spr_star_full";
    return filled;
}

TEST(SongFolders, ThreeFoldersListedPlayedAndTheirBestKeptAfterARestartAndARename) {
    testing_support::TempDir songs, storage;
    write_three_songs(songs.path);
    game::Options o;
    o.song_dirs = {songs.path};
    o.autoplay = true;
    double score = 0;
    {
        GameFixture fx(o, TAVLORIN_DATA_DIR, storage.path);
        open_list(fx);
        const auto shown = texts(fx);
        EXPECT_TRUE(has(shown, "YOUR SONGS"));
        for (const char* label : {"EASY", "MEDIUM", "HARD", "EXPERT"}) EXPECT_TRUE(has(shown, label)) << label;
        // By artist: A, B, C; each with the difficulties its chart has.
        std::vector<std::string> titles;
        for (const std::string& t : shown)
            if (t.find(" Song") != std::string::npos) titles.push_back(t);
        // Only the rows on the display are drawn: the third lies below it until the list is dragged.
        EXPECT_EQ(titles, (std::vector<std::string>{"Alpha Song", "Beta Song"}));
        EXPECT_EQ(std::count(shown.begin(), shown.end(), "EXPERT"), 1);
        // (the five songs' rows have a level tab EASY each, beside the imported row's)
        EXPECT_EQ(std::count(shown.begin(), shown.end(), "EASY"), 1 + 5);
        fx.touch_down(0, 320, 900);
        fx.frame();
        fx.touch_move(0, 320, 600);
        fx.frame();
        fx.touch_up(0, 320, 600);
        fx.frame();
        const auto dragged = texts(fx);
        EXPECT_TRUE(has(dragged, "Gamma Song"));
        fx.world->view().y = 0;
        fx.run(60);  // the fling has run out
        fx.world->view().y = 0;

        ASSERT_NO_FATAL_FAILURE(play_first_row_easy(fx));
        EXPECT_EQ(fx.state().dapat, 12);
        EXPECT_EQ(fx.state().tinggal, 0);
        score = fx.state().song(game::SongId::impor).score;
        EXPECT_EQ(score, fx.game.songs().chosen().flawless_score);
        fx.run(100);
        fx.key_down(rt::key::backspace);
        fx.frame();
        fx.key_up(rt::key::backspace);
        fx.frame();
        ASSERT_EQ(fx.room(), "list_lagu");
        const rt::IniFile best = rt::Storage(storage.path, nullptr).open(game::library::best_file);
        EXPECT_EQ(best.read_real(fx.game.songs().chosen().key, "easy", -1), score);
        EXPECT_EQ(best.read_real(fx.game.songs().chosen().key, "expert", -1), -1);
    }

    // A renamed folder keeps its scores: they follow the chart's content.
    fs::rename(fs::path(songs.path) / "one", fs::path(songs.path) / "one renamed");
    GameFixture again(o, TAVLORIN_DATA_DIR, storage.path);
    open_list(again);
    // The restarted list shows the hardest difficulty first: the best there is 0, no stars.
    auto shown = texts(again);
    EXPECT_TRUE(has(shown, "Best : 0"));
    tap(again, first_slot_x, slot_y);
    shown = texts(again);
    EXPECT_TRUE(has(shown, "Best : " + rt::IniFile::format_real(score)));
    EXPECT_EQ(full_stars_drawn(again), 5);  // a flawless run
}

// A timed run's best shows on its row while timed play is chosen, with the stars it earns against
// the level's flawless timed run; the classic row still shows the classic best (none here).
TEST(SongFolders, TheRowsShowTheBestsOfTheStyleChosen) {
    testing_support::TempDir songs, storage;
    write_three_songs(songs.path);
    game::Options o;
    o.song_dirs = {songs.path};
    o.autoplay = true;
    o.timed = true;
    double score = 0;
    {
        GameFixture fx(o, TAVLORIN_DATA_DIR, storage.path);
        open_list(fx);
        ASSERT_NO_FATAL_FAILURE(play_first_row_easy(fx));
        score = fx.state().song(game::SongId::impor).score;
        ASSERT_GT(score, 0);
    }
    struct Case {
        bool timed;
        std::string best_text;
        int stars;
    };
    for (const Case& c : {Case{true, "Timed Best : " + rt::IniFile::format_real(score), 5}, Case{false, "Best : 0", 0}}) {
        SCOPED_TRACE(c.best_text);
        o.timed = c.timed;
        GameFixture again(o, TAVLORIN_DATA_DIR, storage.path);
        open_list(again);
        tap(again, first_slot_x, slot_y);
        const auto shown = texts(again);
        EXPECT_TRUE(has(shown, c.best_text));
        EXPECT_EQ(full_stars_drawn(again), c.stars);  // a flawless run earns all five
    }
}

TEST(SongFolders, TheSearchReadsOnlyWhatChangedAndCountsWhatCannotBeRead) {
    testing_support::TempDir songs, storage;
    write_three_songs(songs.path);
    library_test::write_file(fs::path(songs.path) / "bad" / "notes.mid", "not a midi file");
    rt::Storage st(storage.path, nullptr);
    const auto first = game::library::scan_library({songs.path}, &st);
    EXPECT_EQ(first.songs.size(), 3u);
    EXPECT_EQ(first.folders_read, 4);
    ASSERT_EQ(first.unreadable.size(), 1u);
    EXPECT_NE(first.unreadable[0].reason.find("not a MIDI file"), std::string::npos);
    EXPECT_NE(rt::read_whole_file(storage.path + "/" + game::library::log_file).value_or("").find("bad"),
              std::string::npos);

    const auto warm = game::library::scan_library({songs.path}, &st);
    EXPECT_EQ(warm.folders_read, 0);
    EXPECT_EQ(warm.songs.size(), 3u);
    EXPECT_EQ(warm.unreadable.size(), 1u);
    EXPECT_EQ(warm.songs[1].title, "Beta Song");
    EXPECT_TRUE(warm.songs[1].has[2] && warm.songs[1].has[1] && !warm.songs[1].has[3]);
    EXPECT_EQ(warm.songs[1].flawless, first.songs[1].flawless);

    // A changed song.ini is read again; its new name sorts it by its artist.
    library_test::write_file(fs::path(songs.path) / "one" / "song.ini", "[song]\nname = Alpha Song\nartist = Zed\n");
    const auto changed = game::library::scan_library({songs.path}, &st);
    EXPECT_EQ(changed.folders_read, 1);
    EXPECT_EQ(changed.songs.back().artist, "Zed");

    // The storage's own songs folder is searched too; a song without audio says so on its row,
    // from the cache as well.
    library_test::write_file(fs::path(storage.path) / "songs" / "x" / "notes.chart", chart_of(3, {"HardSingle"}));
    for (int pass = 0; pass < 2; ++pass) {
        const auto with_own = game::library::scan_library({songs.path}, &st);
        ASSERT_EQ(with_own.songs.size(), 4u);
        EXPECT_EQ(with_own.folders_read, pass == 0 ? 1 : 0);
        EXPECT_EQ(with_own.songs[0].artist, "");  // no song.ini: sorted first, named by its folder
        EXPECT_EQ(with_own.songs[0].title, "x");
        EXPECT_EQ(with_own.songs[0].notice, "no audio");
        EXPECT_EQ(with_own.songs[1].notice, "");
    }
}

// What the song list says of the player's folders: where to put them while it has none, how many
// it could not read, and a row for each song it could.
TEST(SongFolders, TheListSaysWhereSongsGoOrWhatItFound) {
    struct Case {
        const char* what;
        std::string file, contents;  // in the folder searched; none when empty
        bool rows;
        std::string line;            // a text the list shows
    };
    const Case cases[] = {
        {"no song folders", "", "", false, "Your songs: put song folders in "},
        {"a folder that cannot be read", "bad/notes.mid", "not a midi file", true, "1 folder could not be read"},
        {"a song", "one/notes.chart", chart_of(4, {"ExpertSingle"}), true, "one"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::TempDir songs, storage;
        if (!c.file.empty()) library_test::write_file(fs::path(songs.path) / c.file, c.contents);
        game::Options o;
        o.song_dirs = {songs.path};
        GameFixture fx(o, TAVLORIN_DATA_DIR, storage.path);
        open_list(fx);
        const auto shown = texts(fx);
        const auto starts = [&](const std::string& start) {
            return std::any_of(shown.begin(), shown.end(), [&](const std::string& t) { return t.starts_with(start); });
        };
        EXPECT_TRUE(starts(c.line));
        EXPECT_EQ(has(shown, "YOUR SONGS"), c.rows);
        EXPECT_EQ(starts("Your songs: put song folders in "), !c.rows);
    }
}

// What a player's folders may hold besides songs: a second way to a song folder (listed once), a
// link back up the tree (the search ends), a link to nothing, and a FIFO named as a chart (never
// opened, so the search cannot wait on it; its folder is told as unreadable).
TEST(SongFolders, TheSearchFollowsLinksOnceAndNeverOpensWhatIsNotAFile) {
    testing_support::TempDir songs, storage;
    const fs::path root(songs.path);
    library_test::write_file(root / "real" / "notes.chart", chart_of(4, {"ExpertSingle"}));
    fs::create_symlink(root / "real", root / "alias");
    fs::create_directories(root / "deep");
    fs::create_symlink(root, root / "deep" / "up");
    fs::create_symlink(root / "nowhere", root / "broken");
    fs::create_directories(root / "pipe");
    ASSERT_EQ(::mkfifo((root / "pipe" / "notes.chart").c_str(), 0644), 0);

    rt::Storage st(storage.path, nullptr);
    const auto lib = game::library::scan_library({songs.path}, &st);
    ASSERT_EQ(lib.songs.size(), 1u);
    EXPECT_EQ(lib.songs[0].dir, songs.path + "/alias") << "the first way to it, in name order";
    ASSERT_EQ(lib.unreadable.size(), 1u);
    EXPECT_EQ(lib.unreadable[0].dir, songs.path + "/pipe");
    EXPECT_EQ(lib.unreadable[0].reason, "no notes.mid or notes.chart");
    EXPECT_EQ(lib.folders_read, 2);
}

TEST(SongFolders, AMissDropsOnlyTheGuitarStem) {
    testing_support::TempDir songs, storage;
    write_three_songs(songs.path);
    game::Options o;
    o.song_dir = songs.path + "/three";
    GameFixture fx(o, TAVLORIN_DATA_DIR, storage.path);
    fx.run(10);
    ASSERT_EQ(fx.room(), "room_lagu_impor");
    fx.state().suara = 1;  // the miss effect on
    ASSERT_EQ(fx.game.songs().chosen().sounds.size(), 2u);
    // Both stems start in one frame.
    while (fx.count_lines("\"op\":\"play\"") < 2 && fx.world->frame_number() < 1000) fx.frame();
    const auto plays = fx.lines_with("\"op\":\"play\"");
    ASSERT_EQ(plays.size(), 2u);
    EXPECT_EQ(plays[0].substr(0, plays[0].find(',')), plays[1].substr(0, plays[1].find(',')));
    fx.clear_trace();
    while (fx.state().tinggal == 0 && fx.world->frame_number() < 3000) fx.frame();
    ASSERT_EQ(fx.state().tinggal, 1);
    std::vector<std::string> dropped;
    for (const std::string& l : fx.lines_with("\"op\":\"gain\""))
        if (l.find("\"value\":0.1}") != std::string::npos && l.find("impor_") != std::string::npos) dropped.push_back(l);
    ASSERT_EQ(dropped.size(), 1u);
    EXPECT_NE(dropped[0].find("_guitar"), std::string::npos) << dropped[0];
}

}  // namespace

namespace {

TEST(SongFolders, TheShareLinksOfAnImportedSongNameIt) {
    testing_support::TempDir songs, storage;
    write_three_songs(songs.path);
    game::Options o;
    o.song_dir = songs.path + "/three";
    GameFixture fx(o, TAVLORIN_DATA_DIR, storage.path);
    while (fx.count("tombol_back") == 0 && fx.world->frame_number() < 1000) fx.frame();
    for (int key : {rt::key::backspace, rt::key::Y, rt::key::T}) {
        fx.key_down(key);
        fx.frame();
        fx.key_up(key);
        fx.frame();
    }
    const auto urls = fx.lines_with("\"ev\":\"url\"");
    ASSERT_EQ(urls.size(), 2u);
    EXPECT_NE(urls[0].find("quote=Playing+Gamma+Song+on+Tavlorin"), std::string::npos) << urls[0];
    EXPECT_NE(urls[1].find("text=Playing+Gamma+Song+on+Tavlorin"), std::string::npos) << urls[1];
}

}  // namespace

namespace {

TEST(SongFolders, AFlingKeepsALongListMovingAndSlowsToAStop) {
    testing_support::TempDir songs, storage;
    write_three_songs(songs.path);
    game::Options o;
    o.song_dirs = {songs.path};
    GameFixture fx(o, TAVLORIN_DATA_DIR, storage.path);
    open_list(fx);
    fx.touch_down(0, 320, 800);
    fx.frame();
    for (double y = 780; y >= 700; y -= 20) {
        fx.touch_move(0, 320, y);
        fx.frame();
    }
    fx.touch_up(0, 320, 700);
    fx.frame();
    const double lifted = fx.world->view().y;
    EXPECT_EQ(lifted, 100);  // the finger's own way
    fx.frame();
    const double one_on = fx.world->view().y;
    EXPECT_GT(one_on, lifted);  // it goes on by itself
    fx.run(200);
    const double stopped = fx.world->view().y;
    EXPECT_GT(stopped, one_on);
    fx.run(10);
    EXPECT_EQ(fx.world->view().y, stopped);
    EXPECT_LE(stopped + fx.world->view().height, fx.world->room().height);
}

}  // namespace
