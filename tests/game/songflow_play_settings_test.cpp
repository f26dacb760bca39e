// Every song room played by the built-in player to its results under every combination of the
// settings that change play (strict mode, the miss effect, an audio delay, smooth motion off), each
// left in its file as the settings screens leave it, in a fresh storage: the run must reach its
// results the same way whatever the settings, and its best land where the settings say.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "../support/game_fixture.hpp"
#include "game/core/song_table.hpp"
#include "game/library/play.hpp"
#include "library_support.hpp"
#include "runtime/storage/storage.hpp"

namespace {

struct Settings {
    bool strict, miss_effect, audio_delay, smooth_off;
};

std::vector<Settings> every_combination() {
    std::vector<Settings> out;
    for (int bits = 0; bits < 16; ++bits) out.push_back({(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0});
    return out;
}

std::string describe(const Settings& s) {
    std::string out;
    for (auto [on, name] : {std::pair{s.strict, "strict"}, {s.miss_effect, "miss effect"}, {s.audio_delay, "audio delay"},
                            {s.smooth_off, "smooth off"}})
        if (on) out += std::string(out.empty() ? "" : ", ") + name;
    return out.empty() ? "every setting at its default" : out;
}

void write_settings(const std::string& storage, const Settings& s) {
    std::ofstream(storage + "/play.ini") << "[save1]\nstrict=" << (s.strict ? "true" : "false")
                                         << "\nsmooth=" << (s.smooth_off ? "false" : "true") << "\n";
    if (s.miss_effect) std::ofstream(storage + "/setting.ini") << "[save1]\nglobal.suara=true\n";
    if (s.audio_delay) std::ofstream(storage + "/calibration.ini") << "[latency]\naudio_delay_ms=120\n";
}

// A song folder with two levels, expert the hardest, long notes among the singles, and audio
// with a guitar stem (the miss effect treats that stem on its own).
void write_song_folder(const std::filesystem::path& dir) {
    std::string chart = "[Song]\n{\n  Resolution = 192\n}\n[SyncTrack]\n{\n  0 = B 120000\n}\n[ExpertSingle]\n{\n";
    for (int i = 0; i < 40; ++i)
        chart += "  " + std::to_string(768 + i * 96) + " = N " + std::to_string(i % 5) + " " +
                 std::to_string(i % 7 == 0 ? 192 : 0) + "\n";
    chart += "}\n[MediumSingle]\n{\n";
    for (int i = 0; i < 10; ++i) chart += "  " + std::to_string(768 + i * 384) + " = N " + std::to_string(i % 3) + " 0\n";
    chart += "}\n";
    library_test::write_file(dir / "song.ini", "[song]\nname = Every Setting\nartist = The Table\n");
    library_test::write_file(dir / "notes.chart", chart);
    library_test::write_file(dir / "song.wav", library_test::sine_wav(14));
    library_test::write_file(dir / "guitar.wav", library_test::sine_wav(14));
}

struct Outcome {
    double hits = 0, misses = 0, score = 0;
};

class EverySetting : public testing::TestWithParam<size_t> {};

TEST_P(EverySetting, TheBuiltInPlayerReachesTheResultsAndTheBestLandsWhereTheSettingsSay) {
    const game::SongEntry& song = game::song_table[GetParam()];
    const bool imported = &song == &game::imported_song;
    testing_support::TempDir songs;
    const std::filesystem::path folder = std::filesystem::path(songs.path) / "Every Setting";
    if (imported) write_song_folder(folder);

    std::optional<Outcome> plain;
    for (const Settings& s : every_combination()) {
        SCOPED_TRACE(std::string(song.song_room) + " with " + describe(s));
        testing_support::TempDir storage;
        write_settings(storage.path, s);
        game::Options o;
        o.autoplay = true;
        if (imported)
            o.song_dir = folder.string();  // at its hardest level, as --song chooses
        else
            o.start_room = song.song_room;
        testing_support::GameFixture fx(o, TAVLORIN_DATA_DIR, storage.path);
        for (int i = 0; i < 20 && fx.room() != song.song_room; ++i) fx.frame();
        ASSERT_EQ(fx.room(), song.song_room);
        ASSERT_EQ(fx.game.play.strict, s.strict);
        ASSERT_EQ(fx.state().suara, s.miss_effect ? 1 : 0);
        if (imported) {
            ASSERT_EQ(fx.game.songs().chosen().difficulty, 3) << "expert, the hardest it has";
        }

        // Drawing is most of a run's time: only the first run draws its song, and the others must
        // come to the same figures without (nothing drawn may change play).
        fx.draw = !plain;
        Outcome run;
        for (long i = 0; i < 20000 && fx.room() == song.song_room; ++i) {
            fx.frame();
            if (fx.room() == song.song_room) run = {fx.state().dapat, fx.state().tinggal, fx.state().row(song).score};
        }
        ASSERT_EQ(fx.room(), song.end_room);
        fx.draw = true;
        fx.run(65);  // until the results' way out shows, every figure drawn
        std::set<std::string> shown;
        for (const auto& t : fx.renderer->texts) shown.insert(t.text);

        EXPECT_GT(run.hits, 0);
        EXPECT_EQ(run.misses, 0);
        // The settings change how a run feels and counts, not what the built-in player hits.
        if (!plain) plain = run;
        EXPECT_EQ(run.hits, plain->hits);
        EXPECT_EQ(run.score, plain->score);

        const game::SongRow& row = fx.state().row(song);
        EXPECT_EQ(shown.count("STRICT MODE"), s.strict ? 1u : 0u);
        EXPECT_EQ(shown.count("NEW BEST"), 1u);
        EXPECT_EQ(row.strict_best, s.strict ? run.score : 0);
        EXPECT_EQ(row.best, s.strict ? 0 : run.score);
        const rt::Storage stored(storage.path, nullptr);
        // A song folder's strict best is kept for the session only: one key for every folder would mix them.
        EXPECT_EQ(stored.exists("strict_best.ini"), s.strict && !imported);
        if (s.strict && !imported) {
            EXPECT_EQ(stored.open("strict_best.ini").read_real("tes", song.key, -1), run.score);
        } else if (!s.strict && imported) {
            EXPECT_EQ(stored.open(game::library::best_file).read_real(fx.game.songs().chosen().key, "expert", -1), run.score);
        } else if (!s.strict) {
            EXPECT_EQ(stored.open(song.best_file).read_real("tes", song.best_key, -1), run.score);
        }
    }
}

std::vector<size_t> song_rooms() {
    std::vector<size_t> out;
    for (size_t i = 0; i < game::playable_songs; ++i) out.push_back(i);
    out.push_back(static_cast<size_t>(game::SongId::impor));
    return out;
}

INSTANTIATE_TEST_SUITE_P(SongRooms, EverySetting, testing::ValuesIn(song_rooms()),
                         [](const testing::TestParamInfo<size_t>& info) {
                             return std::string(game::song_table[info.param].key);
                         });

}  // namespace
