// The results screen's figures: hit rate, histogram, FULL COMBO and NEW BEST, and strict mode
// played through a whole song with the blind press of all five lanes every 8 frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "../support/game_fixture.hpp"
#include "game/menus/menus.hpp"
#include "game/songflow/songflow.hpp"
#include "runtime/keys.hpp"
#include "runtime/storage/ini.hpp"

namespace {

using game::RunFigures;
using game::songflow::timing_bin_ms;
using game::songflow::timing_bins;

// The eight offsets land as 3 + 1 + 1 + 2 + 1, so none is lost. 16 ms still counts for the centre
// bar while 17 ms falls into the next, which puts the edge between them, and 500 or -500 ms goes
// into the last or first bar instead of indexing past the end.
TEST(ResultsFigures, HistogramBarsAreWholeFramesAndTheEndsCatchTheRest) {
    RunFigures r;
    for (double ms : {0.0, 16.0, -16.0, 17.0, -timing_bin_ms, 4 * timing_bin_ms, 500.0, -500.0}) r.hit(ms, 1);
    const auto bins = game::songflow::timing_histogram(r);
    const int middle = timing_bins / 2;
    EXPECT_EQ(bins[middle], 3) << "within half a frame of the centre";
    EXPECT_EQ(bins[middle + 1], 1);
    EXPECT_EQ(bins[middle - 1], 1);
    EXPECT_EQ(bins[timing_bins - 1], 2) << "four frames late and beyond";
    EXPECT_EQ(bins[0], 1);
}

// The rate is hits over hits, misses and empty presses together: 380 hits with 2020 empty presses
// give 380 / 2400, or 380 / 24 percent, and 379 hits with one miss and five empty presses give 379
// / 385. With nothing played the rate is 0, and the lack of misses alone makes no full combo.
TEST(ResultsFigures, HitRateFullComboAndNewBest) {
    struct Case {
        const char* what;
        double hits, misses, empty, score, best;
        double percent;
        bool full_combo, new_best;
    };
    const Case cases[] = {
        {"every note, better than before", 380, 0, 0, 125580, 100000, 100, true, true},
        {"every note, equal to the best", 380, 0, 0, 125580, 125580, 100, true, false},
        {"a miss", 99, 1, 0, 6930, 0, 99, false, true},
        {"strict presses count among the misses", 380, 0, 2020, 34580, 0, 380.0 / 24, false, true},
        {"strict, a note missed as well", 379, 1, 5, 34000, 0, 379.0 / 3.85, false, true},
        {"nothing played", 0, 0, 0, 0, 0, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunFigures r;
        // A case with empty presses runs as strict mode. The count is filled in after the reset,
        // so the reset cannot disturb it.
        r.reset(c.empty > 0, c.best);
        r.empty_presses = c.empty;
        game::GameState s;
        s.dapat = c.hits;
        s.tinggal = c.misses;
        // Rates such as 380 / 24 have no exact binary form, hence the tolerance.
        EXPECT_NEAR(r.hit_percent(c.hits, c.misses), c.percent, 1e-9);
        EXPECT_EQ(game::songflow::full_combo(s, r), c.full_combo);
        EXPECT_EQ(game::songflow::new_best(c.score, r), c.new_best);
    }
}

// MUSIC 3 to its results screen, pressing all five lanes every 8 frames for 4 frames.
struct BlindRun {
    // Declared before fx and so destroyed after it: the directory outlives the game that stores
    // files in it.
    testing_support::TempDir storage;
    std::unique_ptr<testing_support::GameFixture> fx;
    std::set<std::string> texts;  // drawn on the results screen once its way out shows

    explicit BlindRun(const char* play_ini, int speed_percent = 100) {
        if (play_ini) std::ofstream(storage.path + "/play.ini") << play_ini;
        game::Options o;
        o.speed_percent = speed_percent;
        o.start_room = "room_halvik";  // through the boot, which loads the play options
        fx = std::make_unique<testing_support::GameFixture>(o, TAVLORIN_DATA_DIR, storage.path);
        for (int i = 0; i < 20 && fx->room() != "room_halvik"; ++i) fx->frame();
        const int keys[] = {rt::key::A, rt::key::S, rt::key::D, rt::key::F, rt::key::G};
        for (long i = 0; i < 12000 && fx->room() == "room_halvik"; ++i) {
            if (i % 8 == 0)
                for (int k : keys) fx->key_down(k);
            if (i % 8 == 4)
                for (int k : keys) fx->key_up(k);
            fx->frame();
        }
        for (int k : keys) fx->key_up(k);
        fx->run(65);
        for (const auto& t : fx->renderer->texts) texts.insert(t.text);
    }
    bool shows(const std::string& t) const { return texts.count(t) > 0; }
    // WATCH (W) on the results: the run plays again to its results, whose texts are taken anew.
    void watch() {
        fx->key_down('W');
        fx->frame();
        fx->key_up('W');
        for (int i = 0; i < 20 && fx->room() != "room_halvik"; ++i) fx->frame();
        for (long i = 0; i < 12000 && fx->room() == "room_halvik"; ++i) fx->frame();
        fx->run(65);
        texts.clear();
        for (const auto& t : fx->renderer->texts) texts.insert(t.text);
    }
    void leave() {
        fx->key_down(rt::key::backspace);
        fx->frame();
        fx->key_up(rt::key::backspace);
        fx->run(3);
    }
};

// The notes and long-note heads of a chart file: every one a player can hit.
int chart_notes(const std::string& file) {
    std::ifstream in(std::string(TAVLORIN_DATA_DIR) + "/" + file);
    int n = 0;
    bool in_instance = false;  // the song's form follows the instances, in sections of its own
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("[", 0) == 0) in_instance = line.rfind("[instance_", 0) == 0;
        if (in_instance && line.rfind("name=", 0) == 0 && line.rfind("name=garis_", 0) != 0 &&
            line != "name=obj_pindah_room")
            ++n;
    }
    return n;
}

// A watched replay stores no best and a practice play (slowed) is no best: neither says NEW BEST,
// even where it beats the best the storage holds.
TEST(ResultsFigures, AWatchedRunOrAPracticePlaySaysNoNewBest) {
    BlindRun plain(nullptr);
    ASSERT_EQ(plain.fx->room(), "berakhir_halvik");
    EXPECT_TRUE(plain.shows("NEW BEST")) << "the first run beats no best";
    // Watched in a storage that has forgotten the best, so that the score would beat it again.
    std::filesystem::remove(plain.storage.path + "/jalan.ini");
    plain.fx->state().song(game::SongId::jalan).best = 0;
    plain.fx->game.figures.best_before = 0;
    plain.watch();
    ASSERT_EQ(plain.fx->room(), "berakhir_halvik");
    EXPECT_TRUE(plain.shows("FULL COMBO")) << "the same run's results";
    EXPECT_FALSE(plain.shows("NEW BEST"));

    BlindRun slowed(nullptr, 75);
    ASSERT_EQ(slowed.fx->room(), "berakhir_halvik");
    EXPECT_TRUE(slowed.shows("FULL COMBO"));
    EXPECT_FALSE(slowed.shows("NEW BEST"));
}

TEST(ResultsFigures, BlindPressingIsAFullComboUnlessStrict) {
    const int notes = chart_notes("rock.ini");
    ASSERT_GT(notes, 100);
    BlindRun plain(nullptr);
    ASSERT_EQ(plain.fx->room(), "berakhir_halvik");
    EXPECT_EQ(plain.fx->state().dapat, notes);
    EXPECT_EQ(plain.fx->state().tinggal, 0);
    EXPECT_EQ(plain.fx->game.figures.empty_presses, 0);
    EXPECT_EQ(plain.fx->game.figures.longest_combo, notes);
    EXPECT_EQ(plain.fx->game.figures.offsets_ms.size(), static_cast<size_t>(notes));
    EXPECT_TRUE(plain.shows("FULL COMBO"));
    EXPECT_TRUE(plain.shows("100%"));
    EXPECT_FALSE(plain.shows("STRICT MODE"));

    BlindRun strict("[save1]\nstrict=true\n");
    ASSERT_EQ(strict.fx->room(), "berakhir_halvik");
    EXPECT_EQ(strict.fx->state().dapat, notes) << "the hits the game counts are the same";
    EXPECT_EQ(strict.fx->state().tinggal, 0) << "and so is its miss counter";
    EXPECT_GT(strict.fx->game.figures.empty_presses, 1000);
    EXPECT_LT(strict.fx->game.figures.longest_combo, 20);
    EXPECT_LT(strict.fx->state().song(game::SongId::jalan).score, plain.fx->state().song(game::SongId::jalan).score) << "no combo bonus";
    EXPECT_FALSE(strict.shows("FULL COMBO"));
    EXPECT_TRUE(strict.shows("STRICT MODE"));
    // The rate counts the empty presses as misses, and the screen says over how many misses.
    EXPECT_FALSE(strict.shows("100%"));
    EXPECT_TRUE(plain.shows("100%"));
    EXPECT_TRUE(strict.shows("STRICT MISSES"));
    EXPECT_TRUE(strict.shows(std::to_string(static_cast<long>(strict.fx->game.figures.empty_presses +
                                                                strict.fx->state().tinggal))));
    EXPECT_FALSE(plain.shows("STRICT MISSES"));
    EXPECT_TRUE(strict.shows("NEW BEST")) << "the first strict run beats no strict best";

    // Its best is kept apart: the song's own best file and global stay as they were.
    const double strict_score = strict.fx->state().song(game::SongId::jalan).score;
    strict.leave();
    ASSERT_EQ(strict.fx->room(), "list_lagu");
    EXPECT_FALSE(std::filesystem::exists(strict.storage.path + "/jalan.ini"));
    EXPECT_EQ(strict.fx->state().song(game::SongId::jalan).best, 0);
    const rt::IniFile best = rt::IniFile::parse(
        [&] {
            std::ifstream in(strict.storage.path + "/strict_best.ini");
            return std::string(std::istreambuf_iterator<char>(in), {});
        }());
    EXPECT_EQ(best.read_real("tes", "jalan", 0), strict_score);
    EXPECT_EQ(strict.fx->state().song(game::SongId::jalan).strict_best, strict_score);

    // While strict mode is on, the song list shows the strict best and the stars it earns; the
    // plain run's list shows the song's own best as before.
    auto list_texts = [](BlindRun& run) {
        run.fx->renderer->clear();
        run.fx->run(1);
        std::set<std::string> t;
        for (const auto& d : run.fx->renderer->texts) t.insert(d.text);
        return t;
    };
    const std::set<std::string> strict_list = list_texts(strict);
    EXPECT_EQ(strict_list.count("Strict Best : " + rt::IniFile::format_real(strict_score)), 1u);
    EXPECT_EQ(strict_list.count("Best Score : 0"), 0u);
    EXPECT_EQ(strict.fx->count("object270"), game::menus::stars_for(2, strict_score));
    EXPECT_GT(strict.fx->count("object270"), 0);

    const double plain_score = plain.fx->state().song(game::SongId::jalan).score;
    plain.leave();
    ASSERT_EQ(plain.fx->room(), "list_lagu");
    const std::set<std::string> plain_list = list_texts(plain);
    EXPECT_EQ(plain_list.count("Best Score : " + rt::IniFile::format_real(plain_score)), 1u);
    EXPECT_EQ(plain.fx->count("object270"), game::menus::stars_for(2, plain_score));
    for (const std::string& t : plain_list) EXPECT_EQ(t.rfind("Strict Best", 0), std::string::npos) << t;
}

}  // namespace
