// A first visit played through as a new player makes it: the menu, the song list, "MUSIC 1" played
// to its end by the built-in player, the results, the list with the new best score and its stars,
// then the settings changed, and all of it still there when the game is started again.
#include "../support/charts.hpp"
#include "game/core/song_table.hpp"
#include "game/menus/menu_layout.hpp"
#include "game/menus/menus.hpp"
#include "menus_support.hpp"
#include "runtime/keys.hpp"

namespace {

using namespace menus_test;
namespace ml = menu_layout;

void press_back(GameFixture& fx) {
    fx.key_down(rt::key::backspace);
    fx.frame();
    fx.key_up(rt::key::backspace);
    fx.frame();
}

TEST(FirstVisit, PlayASongThenChangeTheSettingsAndComeBack) {
    testing_support::TempDir storage;
    const game::SongEntry& song = game::song_table[0];
    double best = 0;
    {
        game::Options o;
        o.autoplay = true;  // presses the lanes' keys as the notes arrive
        GameFixture fx(o, TAVLORIN_DATA_DIR, storage.path);
        boot_to_menu(fx);
        tap(fx, ml::centre_x, ml::start_y);
        ASSERT_EQ(fx.room(), "list_lagu");
        tap(fx, ml::song_button_x, song.list_title_y + ml::song_button_dy);
        ASSERT_EQ(fx.room(), song.song_room);

        const long give_up = fx.world->frame_number() + 60 * 60 * 5;  // far past any song's end
        while (fx.room() != song.end_room && fx.world->frame_number() < give_up) fx.frame();
        ASSERT_EQ(fx.room(), song.end_room);
        const double score = fx.state().song(game::SongId::pusaka).score;
        const testing_support::ChartContents chart =
            testing_support::chart_contents(std::string(TAVLORIN_DATA_DIR) + "/" + song.chart_file);
        const int milestones = fx.count_lines("\"op\":\"play\",\"sound\":\"combo_combo\"");
        EXPECT_GT(milestones, 0);
        EXPECT_EQ(fx.state().dapat, chart.notes);
        EXPECT_EQ(score, testing_support::full_run_score(chart, milestones));
        fx.run(400);  // the results have been shown
        press_back(fx);
        ASSERT_EQ(fx.room(), "list_lagu");

        best = fx.state().song(game::SongId::pusaka).best;
        EXPECT_EQ(best, score);
        EXPECT_EQ(read_file(fx, "pusaka.ini").read_real("tes", "score7", -1), best);
        fx.frame();
        int best_lines = 0;
        for (const auto& t : fx.renderer->texts)
            if (t.y == song.list_best_y) {
                ++best_lines;
                EXPECT_EQ(t.text, "Best Score : " + rt::IniFile::format_real(best));
            }
        EXPECT_EQ(best_lines, 1);
        int filled = 0;
        for (rt::Instance* star : all_of(fx, "object270")) filled += star->y == song.list_star_y;
        EXPECT_EQ(filled, game::menus::stars_for(0, best));

        press_back(fx);
        ASSERT_EQ(fx.room(), "menu");
        tap(fx, ml::centre_x, ml::settings_y);
        ASSERT_EQ(fx.room(), "room_setting");
        tap(fx, ml::suara_box_x, ml::suara_box_y);
        tap(fx, ml::radio_x[2], ml::radio_y);
        fx.run(6);
        EXPECT_EQ(fx.state().suara, 1);
        EXPECT_EQ(fx.state().ccm3, 1);
    }

    GameFixture again({}, TAVLORIN_DATA_DIR, storage.path);
    boot_to_menu(again);
    EXPECT_EQ(again.state().song(game::SongId::pusaka).best, best);
    EXPECT_EQ(again.state().suara, 1);
    EXPECT_EQ(again.state().ccm3, 1);
    EXPECT_EQ(again.state().getar, 0);
    tap(again, ml::centre_x, ml::settings_y);
    again.frame();
    EXPECT_EQ(again.count("kotak_betul"), 1);
    EXPECT_EQ(only(again, "cm3").sprite, "sprite22");
    EXPECT_EQ(again.count("vibrate_off"), 1);
}

}  // namespace
