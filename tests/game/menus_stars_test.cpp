// The star rows beside the songs: how many filled stars each best score earns, at and around
// every bound.
#include "game/core/song_table.hpp"
#include "game/menus/menus.hpp"
#include "menus_support.hpp"

namespace {

using namespace menus_test;

struct Case {
    size_t song;  // index in the song list
    double best;
    int stars;
};

// Each bound, one point below it, and far above the last one.
std::vector<Case> band_edges() {
    const double bounds[5][5] = {{5000, 12000, 19000, 26000, 33000},
                                 {20000, 40000, 60000, 80000, 100000},
                                 {23000, 46000, 69000, 92000, 115000},
                                 {13000, 24000, 35000, 46000, 57000},
                                 {13000, 24000, 35000, 46000, 57000}};
    std::vector<Case> cases;
    for (size_t song = 0; song < 5; ++song) {
        cases.push_back({song, 0, 0});
        for (int n = 1; n <= 5; ++n) {
            const double b = bounds[song][n - 1];
            cases.push_back({song, b - 1, n - 1});
            cases.push_back({song, b, n});
            cases.push_back({song, b + 1, n});
        }
        cases.push_back({song, 1e9, 5});
    }
    return cases;
}

TEST(StarRows, EachBestScoreFillsTheStarsOfItsBand) {
    GameFixture fx;
    boot_to_menu(fx);
    for (const Case& c : band_edges()) {
        const game::SongEntry& song = game::song_table[c.song];
        SCOPED_TRACE(std::string(song.label) + " with a best of " + std::to_string(c.best));
        EXPECT_EQ(game::menus::stars_for(c.song, c.best), c.stars);

        // On the list: only this row has a best score; the others show no filled star.
        for (size_t i = 0; i < game::playable_songs; ++i) fx.state().row(game::song_table[i]).best = 0;
        fx.state().row(song).best = c.best;
        fx.enter_room("list_lagu");
        std::vector<double> xs;
        for (rt::Instance* star : all_of(fx, "object270")) {
            EXPECT_DOUBLE_EQ(star->y, song.list_star_y);
            xs.push_back(star->x);
        }
        std::vector<double> expected;
        for (int i = 0; i < c.stars; ++i) expected.push_back(250 + 40 * i);
        EXPECT_EQ(xs, expected);
    }
}

TEST(StarRows, TheGridOfEmptyStarsIsAlwaysWhole) {
    GameFixture fx;
    boot_to_menu(fx);
    for (size_t i = 0; i < game::playable_songs; ++i) fx.state().row(game::song_table[i]).best = 1e6;
    fx.enter_room("list_lagu");
    std::vector<rt::Instance*> empty = all_of(fx, "object272");
    ASSERT_EQ(empty.size(), 25u);
    for (size_t row = 0; row < 5; ++row)
        for (size_t col = 0; col < 5; ++col) {
            EXPECT_DOUBLE_EQ(empty[row * 5 + col]->x, 250 + 40.0 * static_cast<double>(col));
            EXPECT_DOUBLE_EQ(empty[row * 5 + col]->y, game::song_table[row].list_star_y);
        }
    EXPECT_EQ(fx.count("object270"), 25);
    // A filled star shows over the empty one at its place.
    EXPECT_LT((*all_of(fx, "object270")[0]).depth, empty[0]->depth);
}

}  // namespace
