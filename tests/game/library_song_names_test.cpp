// A song folder's names: song.ini's first, a .chart's own [Song] names where song.ini lacks them,
// and what the loading screen says of the song (album, year, charter, its loading phrase).
#include <gtest/gtest.h>

#include <filesystem>

#include "game/library/charts.hpp"
#include "game/library/song_folder.hpp"
#include "library_support.hpp"
#include "menus_support.hpp"

namespace {

namespace fs = std::filesystem;
using menus_test::GameFixture;

// The given lines go in verbatim ahead of Resolution, so each must end with its own newline. An
// empty string gives a chart that names nothing.
std::string chart_with_song(const std::string& song_lines) {
    std::string t = "[Song]\n{\n" + song_lines + "  Resolution = 192\n}\n[SyncTrack]\n{\n  0 = B 120000\n}\n[ExpertSingle]\n{\n";
    // Six notes, one beat apart at 192 ticks a beat: ticks 768 to 1728, on lanes 0, 1, 2, 3, 4 and
    // 0 again.
    for (int i = 0; i < 6; ++i) t += "  " + std::to_string(768 + i * 192) + " = N " + std::to_string(i % 5) + " 0\n";
    return t + "}\n";
}

TEST(ChartSongNames, TheChartsSongSectionIsRead) {
    struct Case {
        const char* what;
        std::string lines;
        game::library::SongInfo want;
    };
    // The year loses its leading comma and space, so ", 2011" gives 2011. The single byte e9 comes
    // back as the UTF-8 pair c3 a9. "A\x01" and "B" are separate literals because a hex escape
    // takes in every hex digit after it: "\x01B" would be the one byte 1b.
    const Case cases[] = {
        {"quoted names, the editors' year",
         "  Name = \"Night Run\"\n  Artist = \"The Lanes\"\n  Album = \"Highways\"\n  Genre = \"rock\"\n"
         "  Year = \", 2011\"\n  Charter = \"Mira\"\n",
         {.name = "Night Run", .artist = "The Lanes", .album = "Highways", .genre = "rock", .year = "2011", .charter = "Mira"}},
        {"unquoted, keys in any case", "  name = Plain\n  YEAR = 1999\n", {.name = "Plain", .year = "1999"}},
        {"Latin-1 bytes read as such", "  Name = \"Caf\xe9\"\n", {.name = "Caf\xc3\xa9"}},
        {"control characters left out", "  Artist = \"A\x01" "B\"\n", {.artist = "AB"}},
        {"none", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const game::library::ReadChart r = game::library::read_text_chart(chart_with_song(c.lines));
        ASSERT_TRUE(r.error.empty()) << r.error;
        // All six names are compared, so one that a case leaves out of its wanted names must come
        // back empty.
        EXPECT_EQ(r.names.name, c.want.name);
        EXPECT_EQ(r.names.artist, c.want.artist);
        EXPECT_EQ(r.names.album, c.want.album);
        EXPECT_EQ(r.names.genre, c.want.genre);
        EXPECT_EQ(r.names.year, c.want.year);
        EXPECT_EQ(r.names.charter, c.want.charter);
        // The notes come after [Song], so this shows that reading the names did not cost the chart
        // its expert track.
        EXPECT_TRUE(r.has(game::library::Difficulty::expert));
    }
}

TEST(ChartSongNames, SongIniComesFirstAndTheChartFillsWhatItLacks) {
    struct Case {
        const char* what;
        std::string ini;  // none when empty
        std::string title, artist, album, charter;
    };
    // There is no Charter line here, so a charter can come only from song.ini.
    const std::string chart_names = "  Name = \"Chart Title\"\n  Artist = \"Chart Artist\"\n  Album = \"Chart Album\"\n";
    // The choice is made name by name, not file by file: in the second case the artist comes from
    // song.ini while the title and album still come from the chart.
    const Case cases[] = {
        {"no song.ini: the chart's names", "", "Chart Title", "Chart Artist", "Chart Album", ""},
        {"song.ini with some names", "[song]\nartist = Ini Artist\ncharter = Ini Charter\n", "Chart Title", "Ini Artist",
         "Chart Album", "Ini Charter"},
        {"song.ini with every name", "[song]\nname = Ini Title\nartist = Ini Artist\nalbum = Ini Album\n", "Ini Title",
         "Ini Artist", "Ini Album", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new directory for each case, so a song.ini from one case cannot be found by the next.
        testing_support::TempDir songs;
        const fs::path dir = fs::path(songs.path) / "folder";
        library_test::write_file(dir / "notes.chart", chart_with_song(chart_names));
        // An empty text stands for a missing file, not for an empty song.ini.
        if (!c.ini.empty()) library_test::write_file(dir / "song.ini", c.ini);
        const game::library::SongFolder s = game::library::load_song_folder(dir.string());
        ASSERT_TRUE(s.error.empty()) << s.error;
        EXPECT_EQ(s.title(), c.title);
        EXPECT_EQ(s.info.artist, c.artist);
        EXPECT_EQ(s.info.album, c.album);
        EXPECT_EQ(s.info.charter, c.charter);
    }
}

std::vector<std::string> loading_texts(GameFixture& fx) {
    fx.run(30);
    std::vector<std::string> out;
    for (const auto& t : fx.renderer->texts) out.push_back(t.text);
    return out;
}

// Matches a whole text, so "2011" is not found in "Night Drives, 2011".
bool has(const std::vector<std::string>& v, const std::string& s) { return std::find(v.begin(), v.end(), s) != v.end(); }

TEST(ChartSongNames, TheLoadingScreenTellsTheAlbumYearCharterAndPhrase) {
    struct Case {
        const char* what;
        std::string ini;
        std::vector<std::string> shown, not_shown;  // whole lines; parts of none
    };
    // Album and year share one line, and a year without an album stands there with no comma. With
    // no loading phrase the screen falls back to its hint about holding a lane.
    const Case cases[] = {
        {"everything", "[song]\nname = T\nalbum = Night Drives\nyear = 2011\ncharter = Mira\nloading_phrase = Keep it loose.\n",
         {"Night Drives, 2011", "Charted by Mira", "Keep it loose."}, {}},
        {"a year alone", "[song]\nname = T\nyear = 1999\n", {"1999"}, {"Charted by "}},
        {"nothing to tell", "[song]\nname = T\n", {"Hold a lane as its note reaches the tab"}, {"Charted by "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both directories are declared before the fixture, so they are destroyed after the game
        // that uses them.
        testing_support::TempDir songs, storage;
        const fs::path dir = fs::path(songs.path) / "folder";
        // The chart names nothing, so the texts checked below can come only from song.ini or the
        // game itself.
        library_test::write_file(dir / "notes.chart", chart_with_song(""));
        library_test::write_file(dir / "song.ini", c.ini);
        game::Options o;
        o.song_dir = dir.string();
        GameFixture fx(o, TAVLORIN_DATA_DIR, storage.path);
        const auto texts = loading_texts(fx);
        // Checked after the texts are taken: the game must still be in this room, or they could
        // belong to another screen.
        ASSERT_EQ(fx.room(), "room_lagu_impor");
        EXPECT_TRUE(has(texts, "T"));
        for (const std::string& s : c.shown) EXPECT_TRUE(has(texts, s)) << s;
        // Searched as a part of each text, since a charter's name would follow "Charted by ".
        for (const std::string& s : c.not_shown)
            EXPECT_FALSE(std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return t.find(s) != std::string::npos; }))
                << s;
    }
}

}  // namespace
