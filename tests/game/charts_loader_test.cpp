// The chart loaders: the file format, what a damaged chart gives, the seven loaders' files, the
// chart chosen on the command line, and the notes put to sleep one frame after loading.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>

#include "game/charts/loaders.hpp"
#include "game/core/song_table.hpp"
#include "highway_support.hpp"

namespace {

using highway_test::chart_of;
using highway_test::lane_y;
using highway_test::SongRoom;

// One made object as the tests compare it. Equality is exact on both doubles, so a position that
// is off by a fraction fails, and the stream operator below makes a mismatch readable.
struct Made {
    std::string kind;
    double x, y;
    bool operator==(const Made&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Made& m) { return o << m.kind << "@" << m.x << "," << m.y; }

// Everything a chart can have made in the song room: the note kinds and a second floor, in
// creation order (the room's own floor left out).
std::vector<Made> made_by_chart(SongRoom& room) {
    std::vector<rt::Instance*> found;
    std::vector<std::string> kinds(game::note_kinds.begin(), game::note_kinds.end());
    kinds.push_back("obj_lantai");
    // each() visits awake instances only, so a test that wants the whole chart must call this
    // before the first frame puts far notes to sleep.
    for (const std::string& k : kinds) room.world().each(k, [&](rt::Instance& i) { found.push_back(&i); });
    // The instances were gathered kind by kind. Sorting by id brings back creation order, which is
    // how the cases see that sections are taken by number and not by their place in the file.
    std::sort(found.begin(), found.end(), [](auto* a, auto* b) { return a->id < b->id; });
    std::vector<Made> out;
    for (rt::Instance* i : found) {
        const std::string& kind = room.world().kind_name(i->kind);
        // The room's own floor is known only by its exact position, so a chart must put a second
        // floor elsewhere for it to be listed, as the case at 100, 200 does.
        if (kind == "obj_lantai" && i->x == layout::floor_x && i->y == layout::floor_y) continue;
        out.push_back({kind, i->x, i->y});
    }
    return out;
}

TEST(ChartsLoader, ReadsNumberedSectionsUpToTheFirstGap) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<Made> made;
    };
    // Each case gives a chart's text and the exact list it must make, in order. With sections 0,
    // 1, 2 and 4, the search for 3 fails and 4 is never reached. "12abc" counts as 0, not 12, and
    // 1e999 overflows to 0 as well. In the merging case the second [instance_0] adds only Y=2: its
    // name comes after obj_green and loses, just as X=9 loses to X=1.
    const Case cases[] = {
        {"sections from 1 only give nothing",
         "[instance_1]\nname=obj_green\nX=10\nY=20\n[instance_2]\nname=obj_red\nX=30\nY=40\n", {}},
        {"a gap ends the reading",
         "[instance_0]\nname=obj_green\nX=1\nY=2\n[instance_1]\nname=obj_red\nX=3\nY=4\n"
         "[instance_2]\nname=obj_yellow\nX=5\nY=6\n[instance_4]\nname=obj_blue\nX=7\nY=8\n",
         {{"obj_green", 1, 2}, {"obj_red", 3, 4}, {"obj_yellow", 5, 6}}},
        {"a leading zero is another name, never asked for",
         "[instance_0]\nname=obj_green\nX=1\nY=2\n[instance_01]\nname=obj_red\nX=3\nY=4\n",
         {{"obj_green", 1, 2}}},
        {"file order does not matter, numbers do",
         "[instance_1]\nname=obj_red\nX=3\nY=4\n[instance_0]\nname=obj_green\nX=1\nY=2\n",
         {{"obj_green", 1, 2}, {"obj_red", 3, 4}}},
        {"an unknown, empty or missing name is skipped and reading goes on",
         "[instance_0]\nname=obj_purple\nX=1\n[instance_1]\nname=\nX=2\n[instance_2]\nX=3\n"
         "[instance_3]\nname=OBJ_GREEN\n[instance_4]\nname=garis_biru\nX=5\nY=6\n",
         {{"garis_biru", 5, 6}}},
        {"a missing X or Y is 0",
         "[instance_0]\nname=obj_green\nY=7\n[instance_1]\nname=obj_red\nX=8\n",
         {{"obj_green", 0, 7}, {"obj_red", 8, 0}}},
        {"a value that is not a number is 0",
         "[instance_0]\nname=obj_green\nX=abc\nY=12abc\n[instance_1]\nname=obj_red\nX=nan\nY=1e999\n",
         {{"obj_green", 0, 0}, {"obj_red", 0, 0}}},
        {"other keys are ignored, spacing and line ends are forgiven",
         "[instance_0]\r\nname = hijau_panjang\r\ncolour=green\r\n X = -12.5 \r\nY=480\r\n",
         {{"hijau_panjang", -12.5, 480}}},
        {"two sections may name the same kind at the same place",
         "[instance_0]\nname=obj_blue\nX=9\nY=9\n[instance_1]\nname=obj_blue\nX=9\nY=9\n",
         {{"obj_blue", 9, 9}, {"obj_blue", 9, 9}}},
        {"any kind of the game may be named",
         "[instance_0]\nname=obj_lantai\nX=100\nY=200\n", {{"obj_lantai", 100, 200}}},
        {"a loader is not: it would read charts without end",
         "[instance_0]\nname=load_rock\n[instance_1]\nname=load_lagu\n[instance_2]\nname=obj_red\nX=4\nY=4\n",
         {{"obj_red", 4, 4}}},
        {"sections of one name merge, and the first of duplicate keys wins",
         "[instance_0]\nname=obj_green\nX=1\nX=9\n[instance_1]\nname=obj_red\n[instance_0]\nY=2\nname=obj_red\n",
         {{"obj_green", 1, 2}, {"obj_red", 0, 0}}},
        {"a byte-order mark, comments and quotes are read as the INI reader reads them",
         "\xEF\xBB\xBF[instance_0]\n; name=obj_red\nname=\"obj_blue\"\nX=\" 3\"\nY=\"4\"\n",
         {{"obj_blue", 3, 4}}},
        {"an empty file gives nothing", "", {}},
        {"a file without sections gives nothing", "name=obj_green\nX=1\nY=1\n", {}},
    };
    for (const Case& c : cases) {
        // The chart is already loaded once the room is built, so the list is taken before any
        // frame runs.
        SongRoom room(c.text);
        EXPECT_EQ(made_by_chart(room), c.made) << c.what;
        room.run(3);  // and the room goes on
    }
}

// The loader reads charts with a reader of its own, for speed; on any text it must make what the
// game's INI reader would have given it.
std::vector<Made> made_through_the_ini_reader(const std::string& text) {
    // The expected answer, worked out the slow way: the general INI parser and the plain rules for
    // numbering, names and defaults. It shares no step with the loader, so an error in one shows
    // up as a difference.
    const rt::IniFile ini = rt::IniFile::parse(text);
    std::vector<Made> out;
    for (long n = 0;; ++n) {
        const std::string section = "instance_" + std::to_string(n);
        // The first missing number ends the loop, which has no other bound. A text holds finitely
        // many sections, so it always ends.
        if (!ini.section_exists(section)) break;
        const std::string name = ini.read_string(section, "name", "");
        // These are the only names among the random pieces that make an object; load_rock and an
        // empty name are passed over as the loader passes them over. A new note kind added to the
        // pieces must be added here too.
        if (name != "obj_green" && name != "obj_red" && name != "garis_biru") continue;
        out.push_back({name, ini.read_real(section, "X", 0), ini.read_real(section, "Y", 0)});
    }
    return out;
}

TEST(ChartsLoader, ReadsEveryTextAsTheIniReaderDoes) {
    // Valid lines are mixed with near misses: spaces inside the brackets, a missing bracket, a
    // leading zero, a key without a name, a byte-order mark in mid-text and a stray carriage
    // return. Drawn at random they also give repeated sections and keys, and keys before the first
    // section.
    const char* pieces[] = {"[instance_0]", "[instance_1]", "[instance_2]", "[ instance_1 ]", "[instance_01]",
                            "[instance_1", "[other]", "name=obj_green", "name=obj_red", " name = garis_biru ",
                            "name=\"obj_red\"", "name=load_rock", "X=5", "X = -2.5", "Y=7", "Y=\"8\"",
                            "X=abc", "; X=1", "# Y=1", "", "=3", "\xEF\xBB\xBF", "name=obj_green\r"};
    // The seed is fixed and the generator's output is set by the C++ standard, so the same 400
    // texts come up on each run and a failure can be repeated.
    std::mt19937 rng(2024);
    for (int n = 0; n < 400; ++n) {
        std::string text;
        const int lines = 1 + static_cast<int>(rng() % 24);
        for (int l = 0; l < lines; ++l) {
            text += pieces[rng() % std::size(pieces)];
            // About one line in four ends in \r\n, so both line endings meet within one text;
            // after the piece that ends in \r this gives two carriage returns in a row.
            text += (rng() % 4 == 0) ? "\r\n" : "\n";
        }
        SongRoom room(text);
        // The text itself is printed on a mismatch, since it is not written down anywhere else.
        EXPECT_EQ(made_by_chart(room), made_through_the_ini_reader(text)) << text;
    }
}

TEST(ChartsLoader, DamagedFilesGiveAnEmptyOrPartialHighwayWithoutCrashing) {
    std::mt19937 rng(12345);
    std::vector<std::string> texts;
    for (int n = 0; n < 20; ++n) {
        // Random bytes over the full range, zero bytes and line ends included, so the text must be
        // handled by its length and not up to a terminator.
        std::string garbage(4096, '\0');
        for (char& ch : garbage) ch = static_cast<char>(rng() & 0xff);
        texts.push_back(garbage);
    }
    // Garbage that looks almost right.
    texts.push_back("[instance_0\nname=obj_green\n[instance_0]]\nname=obj_red\nX=\x01\x02\nY=\xff\n");
    // The length is given because the text holds zero bytes, at which a plain C string would stop.
    // 44 is the whole literal without its terminator: 13 for the section line, 22 for the name
    // line, 5 for X and 4 for Y. It must change whenever the literal does.
    texts.push_back(std::string("[instance_0]\nname=obj_green\0hidden\nX=1\0\nY=2\n", 44));
    // One line of 100000 opening brackets with neither a closing bracket nor a line end, followed
    // by a name just as long: no fixed buffer or short line may be assumed.
    texts.push_back(std::string(100000, '['));
    texts.push_back("[instance_0]\nname=" + std::string(100000, 'a') + "\nX=1\n");
    for (const std::string& t : texts) {
        SongRoom room(t);
        room.run(3);
        // What the damaged text makes is left open. Only finite positions are demanded, because
        // every comparison with a NaN except "not equal" is false, which would defeat checks
        // against the window.
        for (const Made& m : made_by_chart(room)) EXPECT_TRUE(std::isfinite(m.x) && std::isfinite(m.y)) << m;
    }
}

TEST(ChartsLoader, AMissingChartGivesAnEmptyHighway) {
    game::Options o;
    o.chart_override = "/nonexistent/nowhere/chart.ini";
    testing_support::GameFixture fx(o);
    fx.enter_room("room_halvik");
    fx.run(3);
    for (const char* k : game::note_kinds) EXPECT_EQ(fx.world->count(k), 0) << k;
    // count() leaves out sleeping notes, so the zeros above would not prove by themselves that
    // nothing was made.
    EXPECT_EQ(fx.world->sleeping_count(), 0u);
    EXPECT_EQ(fx.room(), "room_halvik");
}

// A data folder holding each loader's file, every file with one note at its own X.
struct DataWithCharts {
    testing_support::TempDir dir;
    DataWithCharts() {
        double x = 10;
        for (const game::ChartLoader& l : game::chart_loaders) {
            // The temporary stream is closed at the end of the statement, so each file is complete
            // on disk before a game reads it.
            std::ofstream(dir.path + "/" + l.file) << chart_of({{"obj_orange", x, 4}});
            x += 10;
        }
    }
    // Works out the X written by the constructor from the loader's place in the table: the third
    // loader has index 2 and gets 10 + 20 = 30. The argument must be a reference into
    // game::chart_loaders itself, because a copy would make the pointer difference meaningless.
    static double x_of(const game::ChartLoader& l) {
        return 10 + 10 * static_cast<double>(&l - game::chart_loaders.data());
    }
};

TEST(ChartsLoader, EachLoaderReadsItsOwnFileFromTheGamesData) {
    DataWithCharts data;
    for (const game::ChartLoader& l : game::chart_loaders) {
        testing_support::GameFixture fx({}, data.dir.path);
        fx.enter_room("room_halvik");
        // Entering the room has already loaded that room's own chart, which also holds an orange
        // note. Those present now are remembered, so that only what the loader created below makes
        // is compared.
        std::vector<rt::Instance*> before;
        fx.world->each("obj_orange", [&](rt::Instance& i) { before.push_back(&i); });
        fx.world->create(l.kind, 0, 0);
        std::vector<double> xs;
        fx.world->each("obj_orange", [&](rt::Instance& i) {
            if (std::find(before.begin(), before.end(), &i) == before.end()) xs.push_back(i.x);
        });
        // Comparing the whole list checks two things at once: exactly one note was added, and its
        // X belongs to this loader's file.
        EXPECT_EQ(xs, std::vector<double>{DataWithCharts::x_of(l)}) << l.kind << " reads " << l.file;
    }
}

TEST(ChartsLoader, EachSongRoomLoadsItsSongsChart) {
    DataWithCharts data;
    for (size_t i = 0; i < game::playable_songs; ++i) {
        const game::SongEntry& song = game::song_table[i];
        testing_support::GameFixture fx({}, data.dir.path);
        fx.enter_room(song.song_room);
        auto it = std::find_if(game::chart_loaders.begin(), game::chart_loaders.end(),
                               [&](const game::ChartLoader& l) { return std::string(l.kind) == song.chart_loader; });
        // Stops the test before the end iterator is dereferenced, should a song name a loader that
        // is not in the table.
        ASSERT_NE(it, game::chart_loaders.end()) << song.song_room;
        EXPECT_EQ(std::string(it->file), song.chart_file) << song.song_room;
        ASSERT_EQ(fx.world->count("obj_orange"), 1) << song.song_room;
        // The X shows which file was really read: a room that ran the second loader instead of the
        // first would show 20 instead of 10.
        EXPECT_EQ(fx.world->first("obj_orange")->x, DataWithCharts::x_of(*it)) << song.song_room;
    }
}

TEST(ChartsLoader, TheChartChosenOnTheCommandLineReplacesTheRoomsOwn) {
    DataWithCharts data;
    testing_support::TempDir other;
    const std::string path = other.path + "/mine.ini";
    // Two green notes, while each file in the data folder has a single orange one. No orange
    // therefore means the room's own chart was replaced, not added to.
    std::ofstream(path) << chart_of({{"obj_green", 77, 5}, {"obj_green", 88, 5}});
    game::Options o;
    o.chart_override = path;
    for (const char* room : {"room_halvik", "room_mervon"}) {
        testing_support::GameFixture fx(o, data.dir.path);
        fx.enter_room(room);
        EXPECT_EQ(fx.world->count("obj_orange"), 0) << room;
        EXPECT_EQ(fx.world->count("obj_green"), 2) << room;
    }
}

TEST(ChartsLoader, EveryEntryIntoTheRoomReadsTheChartAfresh) {
    testing_support::TempDir dir;
    const std::string path = dir.path + "/chart.ini";
    // Both notes lie inside the window's first reach, so they are still awake and counted after
    // the frames run below.
    std::ofstream(path) << chart_of({{"obj_green", 10, lane_y(0)}, {"obj_red", 20, lane_y(1)}});
    game::Options o;
    o.chart_override = path;
    testing_support::GameFixture fx(o);
    fx.enter_room("room_halvik");
    fx.world->destroy(*fx.first("obj_green"));
    fx.run(2);
    ASSERT_EQ(fx.count("obj_green"), 0);
    // Entered again (a restart): the whole chart is back.
    fx.enter_room("room_halvik");
    EXPECT_EQ(fx.count("obj_green"), 1);
    EXPECT_EQ(fx.count("obj_red"), 1);
    // And it is read from the file, not remembered: a changed file gives the changed chart.
    std::ofstream(path, std::ios::trunc) << chart_of({{"obj_blue", 30, lane_y(3)}});
    fx.enter_room("room_halvik");
    EXPECT_EQ(fx.count("obj_green"), 0);
    EXPECT_EQ(fx.count("obj_red"), 0);
    EXPECT_EQ(fx.count("obj_blue"), 1);
}

TEST(ChartsLoader, OneFrameOnOnlyWhatTheWindowCoversIsAwake) {
    // The window starts at 0 and covers -500 to 80 across the whole highway.
    std::vector<highway_test::Placed> notes;
    int inside = 0;
    for (int i = 0; i < 15; ++i) {
        const char* kind = game::note_kinds[static_cast<size_t>(i)];
        // Over the 15 kinds these run from -400 to 20, the ones ahead from 500 to 4700 and the
        // ones behind from -900 to -1040, so no note sits on an edge of the window.
        notes.push_back({kind, -400.0 + 30 * i, lane_y(i % 5)});       // inside
        notes.push_back({kind, 500.0 + 300 * i, lane_y(i % 5)});       // far ahead
        notes.push_back({kind, -900.0 - 10 * i, lane_y(i % 5)});       // far behind
        ++inside;
    }
    notes.push_back({"obj_lantai", 3000, 0});  // not a note: never put to sleep
    SongRoom room(chart_of(notes));
    int awake = 0;
    for (const char* k : game::note_kinds) awake += room.world().count(k);
    EXPECT_EQ(awake, 45) << "all awake in the frame they are made";
    room.frame();
    awake = 0;
    for (const char* k : game::note_kinds) {
        room.world().each(k, [&](rt::Instance& i) {
            EXPECT_GE(i.x, -500) << k;
            EXPECT_LE(i.x, 80) << k;
            ++awake;
        });
    }
    EXPECT_EQ(awake, inside);
    // 45 notes less the 15 inside. The two floors are not among the sleepers, although one of them
    // lies at 3000.
    EXPECT_EQ(room.world().sleeping_count(), 30u);
    EXPECT_EQ(room.world().count("obj_lantai"), 2);
    // Notes behind the window's first reach are never woken; those ahead wait for it.
    room.start_play();
    // If the window keeps pace with the tabs, 2 a frame, its front edge gets from 80 to about 280
    // in these frames, still short of the nearest sleeper at 500. So none of the 30 may have
    // woken.
    room.run(100);
    EXPECT_EQ(room.world().sleeping_count(), 30u);
    for (const char* k : game::note_kinds)
        room.world().each(k, [&](rt::Instance& i) { EXPECT_GE(i.x, -500) << k; });
}

}  // namespace
