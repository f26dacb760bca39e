// The song list: its rows, dragging the list, and starting (or not starting) a song.
#include <set>

#include "game/core/song_table.hpp"
#include "game/menus/menu_layout.hpp"
#include "library_support.hpp"
#include "menus_support.hpp"
#include "runtime/headless_kit.hpp"
#include "runtime/storage/ini.hpp"

namespace {

using namespace menus_test;
namespace ml = menu_layout;

constexpr double list_bottom = ml::list_height - 960;  // the view's top edge at the end of the list

void open_list(GameFixture& fx) {
    boot_to_menu(fx);
    fx.enter_room("list_lagu");
    fx.frame();
}

// The display point of a room point of the list.
double on_display_y(GameFixture& fx, double room_y) { return room_y - fx.world->view().y; }

TEST(SongList, ShowsEveryRowWithItsBestScore) {
    GameFixture fx;
    boot_to_menu(fx);
    fx.state().song(game::SongId::bintang).best = 41230;
    fx.enter_room("list_lagu");
    fx.frame();
    for (size_t i = 0; i < game::playable_songs; ++i) {
        const game::SongEntry& song = game::song_table[i];
        SCOPED_TRACE(song.label);
        int titles = 0, scores = 0;
        for (const auto& t : fx.renderer->texts) {
            if (t.text == song.label && t.x == 72 && t.y == song.list_title_y && t.colour == 255 && t.font == "font2")
                ++titles;
            if (t.x == 72 && t.y == song.list_best_y && t.colour == 32896 && t.font == "font4") {
                ++scores;
                EXPECT_EQ(t.text, i == 1 ? "Best Score : 41230" : "Best Score : 0");
            }
        }
        EXPECT_EQ(titles, 1);
        EXPECT_EQ(scores, 1);
    }
    EXPECT_GT(fx.world->room().height, fx.world->view().height);  // taller than its view: it scrolls
}

// The backdrop is drawn in parts around the cards that are wholly visible (opaque), and beneath a
// card fading out under the heading: every display pixel gets exactly one of the two. So too with
// the rows of imported songs after the five songs' rows.
TEST(SongList, BackdropIsDrawnAroundTheOpaqueCardsOnly) {
    const game::SongEntry& first = game::song_table[0];
    const double fade_starts = ml::list_panel_top + ml::row_fade_margin;  // display y of a card top
    const double first_half_faded = first.list_title_y - ml::row_plate_above_title - fade_starts + ml::row_fade_px / 2;
    constexpr double first_imported_top = 700;  // under the "YOUR SONGS" heading
    const double imported_half_faded = first_imported_top - fade_starts + ml::row_fade_px / 2;
    struct Case {
        const char* what;
        int song_folders;
        std::vector<double> view_ys;  // -1: the end of the list
    };
    const Case cases[] = {
        {"the five songs", 0, {0.0, first_half_faded, 333.5, -1}},
        {"with imported songs", 7, {0.0, first_half_faded, 420.25, imported_half_faded, 777, imported_half_faded + 450, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::TempDir songs;
        library_test::write_song_folders(songs.path, c.song_folders);
        game::Options o;
        if (c.song_folders > 0) o.song_dirs = {songs.path};
        GameFixture fx(o);
        open_list(fx);
        bool saw_fading = false;
        std::set<double> opaque_cards;  // their tops in the room
        for (double view_y : c.view_ys) {
            if (view_y < 0) view_y = fx.world->room().height - 960;
            SCOPED_TRACE(view_y);
            fx.world->view().y = view_y;
            fx.renderer->clear();
            fx.frame();
            ASSERT_DOUBLE_EQ(fx.world->view().y, view_y);
            const rt::View& v = fx.world->view();
            std::vector<int> cover(640 * 960, 0);
            const auto paint = [&](double l, double t, double r, double b) {
                for (int y = 0; y < 960; ++y)
                    for (int x = 0; x < 640; ++x) {
                        const double px = v.x + x + 0.5, py = v.y + y + 0.5;
                        if (px >= l && px < r && py >= t && py < b) ++cover[static_cast<size_t>(y) * 640 + x];
                    }
            };
            ASSERT_FALSE(fx.renderer->backgrounds.empty());
            for (const auto& b : fx.renderer->backgrounds) {
                EXPECT_EQ(b.name, "bisa");
                ASSERT_TRUE(b.part);
                EXPECT_DOUBLE_EQ(b.left, b.x - v.x) << "the part of the picture that stands there on the display";
                EXPECT_DOUBLE_EQ(b.top, b.y - v.y);
                paint(b.x, b.y, b.x + b.w, b.y + b.h);
            }
            for (const auto& r : fx.renderer->rectangles) {
                if (r.outline || r.colour != rt::colour_white) continue;
                if (r.alpha < 1) {
                    saw_fading = true;
                } else {
                    paint(r.x1, r.y1, r.x2, r.y2);
                    opaque_cards.insert(r.y1);
                }
            }
            int wrong = 0;
            for (int n : cover) wrong += n != 1;
            EXPECT_EQ(wrong, 0) << "display pixels with no backdrop or opaque card, or with both";
        }
        EXPECT_TRUE(saw_fading) << "a card half faded under the heading was drawn";
        // Every card of the list was drawn opaque at one of the view's places.
        EXPECT_EQ(opaque_cards.size(), game::playable_songs + static_cast<size_t>(c.song_folders));
    }
}

TEST(SongList, RowsKeepTheirButtonsBesideTheirTexts) {
    GameFixture fx;
    open_list(fx);
    for (size_t i = 0; i < game::playable_songs; ++i) {
        const game::SongEntry& song = game::song_table[i];
        rt::Instance& b = only(fx, song.song_button);  // every song open at first: locks turned
        rt::Box box = b.bbox();
        EXPECT_GT(box.left, 428) << song.label;  // right of the star row
        EXPECT_LE(box.right, 640) << song.label;
        EXPECT_LT(box.top, song.list_best_y) << song.label;
        EXPECT_GT(box.bottom, song.list_title_y) << song.label;
        EXPECT_DOUBLE_EQ(b.image_speed, 0.1) << song.label;
    }
}

// A drag with touch 0: down at `from`, then one move per point, then up at the last point.
void drag(GameFixture& fx, double x, double from, const std::vector<double>& moves) {
    fx.touch_down(0, x, from);
    fx.frame();
    for (double y : moves) {
        fx.touch_move(0, x, y);
        fx.frame();
    }
    fx.touch_up(0, x, moves.empty() ? from : moves.back());
    fx.frame();
}

TEST(SongListDrag, FollowsTheFingerWithinTheList) {
    struct Case {
        const char* what;
        double start_view_y;
        double from;
        std::vector<double> moves;
        double view_y;
    };
    const Case cases[] = {
        {"the list follows a finger moving up", 0, 800, {760, 730}, 70},
        {"and back down", 80, 500, {530, 560}, 20},
        {"the press alone does not move it", 0, 800, {}, 0},
        {"pulled down at the top it stays at 0", 0, 500, {600, 700}, 0},
        {"pushed up past the end it stops at room height minus view height", 0, 900, {500, 100}, list_bottom},
        {"pushed up at the end it stays there", list_bottom, 700, {600}, list_bottom},
        {"one big move is clamped at once", 50, 100, {900}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameFixture fx;
        open_list(fx);
        fx.world->view().y = c.start_view_y;
        drag(fx, 300, c.from, c.moves);
        EXPECT_DOUBLE_EQ(fx.world->view().y, c.view_y);
        EXPECT_DOUBLE_EQ(fx.world->view().x, 0);
        EXPECT_EQ(fx.room(), "list_lagu");
        // No momentum: the list stays put after the finger lifts.
        fx.run(10);
        EXPECT_DOUBLE_EQ(fx.world->view().y, c.view_y);
    }
}

TEST(SongListDrag, ANewDragStartsFromWhereTheFingerLands) {
    GameFixture fx;
    open_list(fx);
    drag(fx, 300, 800, {750});
    ASSERT_DOUBLE_EQ(fx.world->view().y, 50);
    drag(fx, 300, 200, {180});  // not from 750, where the last drag ended
    EXPECT_DOUBLE_EQ(fx.world->view().y, 70);
}

TEST(SongListDrag, ATouchThatComesAndGoesInOneFrameLeavesNoDragBehind) {
    GameFixture fx;
    open_list(fx);
    fx.frame({{rt::InputEvent::Type::touch_down, 0, 0, 300, 900}, {rt::InputEvent::Type::touch_up, 0, 0, 300, 900}});
    drag(fx, 300, 400, {380});
    EXPECT_DOUBLE_EQ(fx.world->view().y, 20);
}

// A quick second touch: the finger lifts and lands elsewhere within one frame. The jump between the
// two places is no movement of either finger, and the new touch drags the list as any other does.
TEST(SongListDrag, ATouchLandingInTheFrameTheLastOneLiftedStartsAFreshDrag) {
    GameFixture fx;
    open_list(fx);
    using T = rt::InputEvent::Type;
    fx.touch_down(0, 300, 800);
    fx.frame();
    fx.touch_move(0, 300, 790);
    fx.frame();
    ASSERT_DOUBLE_EQ(fx.world->view().y, 10);
    fx.frame({{T::touch_up, 0, 0, 300, 790}, {T::touch_down, 0, 0, 300, 300}});
    EXPECT_DOUBLE_EQ(fx.world->view().y, 10);
    fx.touch_move(0, 300, 260);
    fx.frame();
    EXPECT_DOUBLE_EQ(fx.world->view().y, 50);
    fx.touch_up(0, 300, 260);
    fx.frame();
    EXPECT_DOUBLE_EQ(fx.world->view().y, 50);
}

// The scroller in rooms the game does not have: one shorter than its view, one shown at 2x.
TEST(SongListDrag, LimitsAndScaleInOtherRooms) {
    struct Case {
        const char* what;
        double room_height;
        rt::View view;
        double view_y;  // after a finger moves 100 display pixels up
    };
    const Case cases[] = {
        {"in a room shorter than the view the bottom limit wins", 600, {0, 0, 640, 960}, 600 - 960},
        {"n display pixels move the view n room pixels at any scale", 2000, {0, 0, 320, 480}, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::TempDir storage;
        rt::HeadlessKit kit(TAVLORIN_DATA_DIR, storage.path);
        rt::World w(kit.services());
        game::Game g;
        game::register_art(w.assets());
        game::register_menus(w, g);
        w.define_room({.name = "test_list", .width = 640, .height = c.room_height, .view = c.view,
                       .instances = {{"scrool_obj", 0, 0}}});
        w.finish_definitions();
        w.start("test_list");
        using T = rt::InputEvent::Type;
        w.run_frame({{T::touch_down, 0, 0, 300, 600}});
        w.run_frame({{T::touch_move, 0, 0, 300, 550}});
        w.run_frame({{T::touch_move, 0, 0, 300, 500}});
        w.run_frame({{T::touch_up, 0, 0, 300, 500}});
        EXPECT_DOUBLE_EQ(w.view().y, c.view_y);
    }
}

TEST(SongButtons, ADragThatEndsOverAButtonStartsThatSong) {
    GameFixture fx;
    open_list(fx);
    fx.clear_trace();
    const game::SongEntry& song = game::song_table[1];  // "MUSIC 2"
    fx.touch_down(0, ml::song_button_x, 900);
    fx.frame();
    fx.touch_move(0, ml::song_button_x, 600);  // to the end of the list
    fx.frame();
    ASSERT_DOUBLE_EQ(fx.world->view().y, list_bottom);
    const double button_y = on_display_y(fx, song.list_title_y + ml::song_button_dy);
    fx.touch_move(0, ml::song_button_x, button_y);
    fx.frame();
    ASSERT_DOUBLE_EQ(fx.world->view().y, list_bottom);
    fx.touch_up(0, ml::song_button_x, button_y);
    fx.frame();
    EXPECT_EQ(fx.room(), song.song_room);
    // In this order: the menu music stops, the click plays, the banner goes, the song room starts.
    std::vector<size_t> at;
    for (const std::string& needle : {sound_line("stop", "bg_sound"), sound_line("play", "button_sound"),
                                      std::string("\"op\":\"banner-remove\""), room_line(song.song_room)}) {
        size_t i = 0;
        while (i < fx.trace_lines.size() && fx.trace_lines[i].find(needle) == std::string::npos) ++i;
        ASSERT_LT(i, fx.trace_lines.size()) << needle;
        at.push_back(i);
    }
    EXPECT_TRUE(std::is_sorted(at.begin(), at.end()));
}

TEST(SongButtons, EveryButtonStartsItsOwnSongEvenWithTheMusicOff) {
    for (size_t i = 0; i < game::playable_songs; ++i) {
        const game::SongEntry& song = game::song_table[i];
        SCOPED_TRACE(song.label);
        GameFixture fx;
        boot_to_menu(fx);
        tap(fx, ml::centre_x, ml::disc_y);  // the menu music off
        tap(fx, ml::centre_x, ml::start_y);
        ASSERT_EQ(fx.room(), "list_lagu");
        // Bring the row into view when it lies low, then tap its button.
        fx.world->view().y = i >= 3 ? list_bottom : 0;
        fx.clear_trace();
        tap(fx, ml::song_button_x, on_display_y(fx, song.list_title_y + ml::song_button_dy));
        EXPECT_EQ(fx.room(), song.song_room);
        EXPECT_EQ(fx.count_lines(sound_line("play", "button_sound")), 1);
    }
}

TEST(SongButtons, ARowScrolledUnderTheHeadingFadesAndTakesNoTaps) {
    GameFixture fx;
    open_list(fx);
    const game::SongEntry& first = game::song_table[0];
    const double button_y = first.list_title_y + ml::song_button_dy;
    fx.world->view().y = list_bottom;
    fx.frame();
    int drawn = 0;
    for (const auto& t : fx.renderer->texts) {
        if (t.text != first.label) continue;
        ++drawn;
        EXPECT_EQ(t.alpha, 0);
    }
    EXPECT_EQ(drawn, 1);
    fx.clear_trace();
    tap(fx, ml::song_button_x, on_display_y(fx, button_y));  // where the hidden button lies
    EXPECT_EQ(fx.room(), "list_lagu");
    EXPECT_EQ(fx.count_lines("\"ev\":\"sound\""), 0);
    // Brought back into view it starts its song again.
    fx.world->view().y = 0;
    tap(fx, ml::song_button_x, on_display_y(fx, button_y));
    EXPECT_EQ(fx.room(), first.song_room);
}

TEST(SongLocks, ALockedSongCannotStartAndOpensWhenItsFlagIs1) {
    GameFixture fx;
    write_file(fx, "halvik.ini", "[save1]\nbuka_tantangan2=false\n");
    boot_to_menu(fx);  // the menu's readers load the flag
    ASSERT_EQ(fx.state().song(game::SongId::jalan).unlocked, 0);
    tap(fx, ml::centre_x, ml::start_y);
    ASSERT_EQ(fx.room(), "list_lagu");
    const game::SongEntry& song = game::song_table[2];  // "MUSIC 3"
    const double y = song.list_title_y + ml::song_button_dy;
    EXPECT_EQ(fx.count("terkunci_halvik"), 1);
    EXPECT_EQ(fx.count("tombol_halvik"), 0);
    EXPECT_EQ(fx.count("tombol_mervon"), 1);  // the others are open

    fx.clear_trace();
    tap(fx, ml::song_button_x, y);
    EXPECT_EQ(fx.room(), "list_lagu");
    EXPECT_EQ(fx.count_lines("\"ev\":\"sound\""), 0);
    EXPECT_EQ(fx.count_lines("\"ads\""), 0);

    fx.state().song(game::SongId::jalan).unlocked = 1;
    fx.frame();
    ASSERT_EQ(fx.count("terkunci_halvik"), 0);
    rt::Instance& button = only(fx, "tombol_halvik");
    EXPECT_DOUBLE_EQ(button.x, ml::song_button_x);
    EXPECT_DOUBLE_EQ(button.y, y);
    EXPECT_DOUBLE_EQ(button.image_speed, 0.1);  // the button's creation ran
    tap(fx, ml::song_button_x, y);
    EXPECT_EQ(fx.room(), "room_halvik");
}

TEST(SongLocks, AnOpenSongShowsItsButtonFromTheFirstFrame) {
    GameFixture fx;
    boot_to_menu(fx);
    fx.enter_room("list_lagu");
    fx.frame();
    for (const char* button : {"tombol_halvik", "tombol_mervon", "tombol_ini_cinta"}) {
        EXPECT_EQ(fx.count(button), 1) << button;
        bool drawn = false;
        for (const auto& s : fx.renderer->sprites) drawn |= s.name == "spr_lock";
        EXPECT_FALSE(drawn) << "a lock was drawn in the first frame";
    }
}

TEST(SongList, EnteringItResetsTheRun) {
    GameFixture fx;
    boot_to_menu(fx);
    fx.state().song(game::SongId::bintang).score = 500;
    fx.state().combo = fx.state().dapat = fx.state().tinggal = 7;
    fx.state().song(game::SongId::bintang).active = 1;
    fx.clear_trace();
    fx.enter_room("list_lagu");
    // Every song sound back to full volume, a missed note's drop included.
    for (const char* sound : game::song_sounds)
        EXPECT_EQ(fx.count_lines(sound_line("gain", sound) + ",\"value\":1}"), 1) << sound;
    EXPECT_EQ(fx.state().song(game::SongId::bintang).score, 0);
    EXPECT_EQ(fx.state().combo + fx.state().dapat + fx.state().tinggal, 0);
    EXPECT_EQ(fx.state().song(game::SongId::bintang).active, 1);  // the last song stays the active one
}

}  // namespace
