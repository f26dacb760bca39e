// The parts of a song a player practises: the five songs' form from their chart files, a song
// folder's marked sections, and blocks of eight bars where a chart marks none.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "game/core/levels.hpp"
#include "game/core/song_levels.hpp"
#include "game/practice/sections.hpp"
#include "../assetgen/chart_files.hpp"
#include "game/core/layout.hpp"

namespace {

using game::practice::Section;

std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every chart of the five songs at every level carries the song's form: sections one after
// another from the music's start, past its last note, none of them empty, and the loader's own
// objects still all there.
TEST(PracticeSections, TheFiveSongsChartsCarryTheirForm) {
    for (size_t song = 0; song < game::level_songs; ++song)
        for (int level = 0; level < levels::count; ++level) {
            const std::string file = game::level_chart_file(song, level);
            const std::string text = file_text(std::string(TAVLORIN_DATA_DIR) + "/" + file);
            const std::vector<Section> s = game::practice::sections_of_song_chart(text);
            ASSERT_GE(s.size(), 4u) << file;
            EXPECT_EQ(s.front().start_s, 0) << file;
            for (size_t i = 0; i < s.size(); ++i) {
                EXPECT_FALSE(s[i].name.empty()) << file << " section " << i;
                EXPECT_GT(s[i].end_s, s[i].start_s) << file << " " << s[i].name;
                if (i > 0) {
                    EXPECT_EQ(s[i].start_s, s[i - 1].end_s) << file << " " << s[i].name;
                }
            }
            const chart_files::File f = chart_files::read(std::string(TAVLORIN_DATA_DIR) + "/" + file);
            EXPECT_EQ(f.form_sections, s.size()) << file;
            EXPECT_TRUE(f.errors.empty()) << file << ": " << (f.errors.empty() ? "" : f.errors.front());
            double last_note_x = 0;
            for (const chart_files::Object& o : f.objects)
                if (o.name != "obj_pindah_room") last_note_x = std::max(last_note_x, o.x);
            EXPECT_GE(s.back().end_s, layout::seconds_for_note_x(last_note_x)) << file;
        }
}

// Hand-edited section lines: what can be read is kept, what cannot is left out, never a crash.
TEST(PracticeSections, SongChartSectionLinesWithFaults) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> names;
    };
    const std::string notes = "[instance_0]\nname=obj_note\nX=10\nY=0\n";
    const Case cases[] = {
        {"none at all", notes, {}},
        {"in order", notes + "[section_0]\nname=intro\nstart_ms=0\nend_ms=8000\n[section_1]\nname=verse\nstart_ms=8000\nend_ms=16000\n",
         {"intro", "verse"}},
        {"a time that is not a number", "[section_0]\nname=a\nstart_ms=x\nend_ms=10\n[section_1]\nname=b\nstart_ms=10\nend_ms=20\n",
         {"b"}},
        {"an end before its start", "[section_0]\nname=a\nstart_ms=500\nend_ms=100\n", {}},
        {"a negative time", "[section_0]\nname=a\nstart_ms=-5\nend_ms=100\n", {}},
        {"no name", "[section_0]\nstart_ms=0\nend_ms=100\n", {"section 1"}},
        {"another header's keys", "[section_x]\nname=a\nstart_ms=0\nend_ms=100\n[sections]\nname=b\nstart_ms=0\nend_ms=1\n", {}},
    };
    for (const Case& c : cases) {
        const std::vector<Section> s = game::practice::sections_of_song_chart(c.text);
        std::vector<std::string> names;
        for (const Section& x : s) names.push_back(x.name);
        EXPECT_EQ(names, c.names) << c.what;
    }
}

TEST(PracticeSections, MarksBecomeSectionsUpToTheSongsEnd) {
    const std::vector<game::library::ChartSection> marks = {
        {"Intro", 0}, {"Verse", 4000}, {"Again", 4000}, {"Chorus", 9000}, {"Outro", 30000}};
    const std::vector<Section> s = game::practice::sections_from_marks(marks, 0.5, 20);
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0].name, "Intro");
    EXPECT_DOUBLE_EQ(s[0].start_s, 0.5);
    EXPECT_DOUBLE_EQ(s[0].end_s, 4.5);
    EXPECT_EQ(s[1].name, "Verse");  // of two marks at one moment, the first
    EXPECT_DOUBLE_EQ(s[1].end_s, 9.5);
    EXPECT_DOUBLE_EQ(s[2].end_s, 20);  // the mark past the song's end is dropped
}

// Eight bars of four beats through the chart's tempo changes: at 120 beats a minute 16 s, at 60
// beats a minute 32 s; the last block ends with the song.
TEST(PracticeSections, EightBarBlocksFollowTheTempo) {
    const game::library::TempoMap tempo(480, {{0, 500000}, {480 * 32, 1000000}});
    const std::vector<Section> s = game::practice::eight_bar_blocks(tempo, 0, 60);
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0].name, "bars 1-8");
    EXPECT_DOUBLE_EQ(s[0].end_s, 16);
    EXPECT_EQ(s[1].name, "bars 9-16");
    EXPECT_DOUBLE_EQ(s[1].end_s, 48);
    EXPECT_DOUBLE_EQ(s[2].end_s, 60);
    EXPECT_EQ(game::practice::fixed_blocks(game::practice::default_block_s, 40).size(), 3u);
    EXPECT_TRUE(game::practice::fixed_blocks(16, 0).empty());
}

TEST(PracticeSections, AChosenSectionByNumberOrName) {
    const std::vector<Section> s = {{"Intro", 0, 1}, {"Verse 1", 1, 2}, {"Chorus", 2, 3}};
    struct Case {
        const char* what;
        std::optional<size_t> index;
    };
    const Case cases[] = {{"1", 0}, {"3", 2}, {"0", std::nullopt}, {"4", std::nullopt}, {"verse 1", 1},
                          {" CHORUS ", 2}, {"Bridge", std::nullopt}, {"", std::nullopt}, {"2x", std::nullopt}};
    for (const Case& c : cases) EXPECT_EQ(game::practice::find_section(s, c.what), c.index) << c.what;
}

}  // namespace
