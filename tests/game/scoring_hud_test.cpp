// The play HUD as drawn: zero-padded score and counters at their places, in each song room.
#include <gtest/gtest.h>

#include <cmath>

#include "game/core/song_table.hpp"
#include "scoring_play.hpp"

namespace {

using scoring_test::Play;

// Finds a text by its exact position, the last one drawn there if several share it, or null if
// there is none. The pointer leads into the renderer's list for the latest frame, so it must not
// be used after another frame has run.
const rt::gfx::TextDraw* text_at(Play& p, double x, double y) {
    const rt::gfx::TextDraw* found = nullptr;
    for (const auto& t : p.renderer->texts)
        if (t.x == x && t.y == y) found = &t;
    return found;
}

// Padding sets a least width, 8 digits for the score and 3 for the counters, and never a greatest
// one: 70 becomes 00000070, while 123456789 keeps all nine digits.
TEST(ScoringHud, NumbersArePaddedButNeverCut) {
    struct Case {
        const char* what;
        double score, misses, hits;
        const char* score_text;
        const char* misses_text;
        const char* hits_text;
    };
    const Case cases[] = {
        {"a new song", 0, 0, 0, "00000000", "000", "000"},
        {"one hit", 70, 3, 1, "00000070", "003", "001"},
        {"exactly as wide as the display", 12345678, 999, 100, "12345678", "999", "100"},
        {"wider than the display", 123456789, 1000, 12345, "123456789", "1000", "12345"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Play p;
        p.state().song(game::SongId::jalan).score = c.score;
        p.state().tinggal = c.misses;
        p.state().dapat = c.hits;
        p.frame();
        const rt::gfx::TextDraw* score = text_at(p, 245, 10);
        const rt::gfx::TextDraw* misses = text_at(p, 20, 200);
        const rt::gfx::TextDraw* hits = text_at(p, 20, 300);
        // Stops the test here if a text is missing, since the pointers are followed below.
        ASSERT_TRUE(score && misses && hits);
        EXPECT_EQ(score->text, c.score_text);
        EXPECT_EQ(score->font, "font9");
        EXPECT_EQ(misses->text, c.misses_text);
        EXPECT_EQ(hits->text, c.hits_text);
        for (const auto* t : {misses, hits}) {
            EXPECT_EQ(t->font, "debug");
            EXPECT_EQ(t->colour, 16777215);
        }
    }
}

// Each song keeps a score of its own, and its room must read that one. The display's place is the
// same in every room, and only the colour depends on the song.
TEST(ScoringHud, EachSongRoomShowsItsOwnScoreInItsColour) {
    for (size_t i = 0; i < game::playable_songs; ++i) {
        const game::SongEntry& song = game::song_table[i];
        SCOPED_TRACE(song.key);
        Play p(song.song_room);
        // Another song's counter must not show here.
        for (const game::SongEntry& other : game::song_table) p.state().row(other).score = 5;
        // Set after the loop, which gave this song a 5 as well. A display that reads the wrong
        // song would show 00000005.
        p.state().row(song).score = 4321;
        p.frame();
        // Counted by font and not by place, so that a second score drawn anywhere else on the
        // screen is noticed too.
        int score_texts = 0;
        for (const auto& t : p.renderer->texts)
            if (t.font == "font9") ++score_texts;
        EXPECT_EQ(score_texts, 1);
        const rt::gfx::TextDraw* score = text_at(p, 245, 10);
        ASSERT_NE(score, nullptr);
        EXPECT_EQ(score->text, "00004321");
        EXPECT_EQ(score->colour, i == 0 ? 32896 : 32768) << "olive for the first song, green for the rest";
    }
}

// The songs without a room of their own keep a display, drawn elsewhere on the screen.
TEST(ScoringHud, TheRoomlessSongsDisplaysStandAtTheirOwnPlace) {
    for (size_t i = game::playable_songs; i < game::own_songs; ++i) {
        const game::SongEntry& song = game::song_table[i];
        SCOPED_TRACE(song.key);
        Play p;
        // Created by hand because no room brings this display along. It is put at (0, 0) but its
        // text is expected at (50, 95), so the place is fixed and does not follow the instance.
        p.world->create(song.hud_score, 0, 0);
        p.state().row(song).score = 7;
        p.frame();
        const rt::gfx::TextDraw* score = text_at(p, 50, 95);
        ASSERT_NE(score, nullptr);
        EXPECT_EQ(score->text, "00000007");
        EXPECT_EQ(score->colour, 32768);
        EXPECT_EQ(score->font, "font9");
    }
}

// Holds the order within a frame: hits are judged before the HUD is drawn, so the player does not
// see the old numbers for one frame more.
TEST(ScoringHud, AHitShowsInTheFrameOfTheHit) {
    Play p;
    p.lay_note(2, 2);
    p.key_down(p.key(2));
    p.frame();
    ASSERT_EQ(p.state().dapat, 1);
    EXPECT_EQ(text_at(p, 245, 10)->text, "00000070");
    EXPECT_EQ(text_at(p, 20, 300)->text, "001");
}

TEST(ScoringHud, AMissShowsInTheFrameOfTheMissAndTheScoreStays) {
    Play p;
    // The hit comes first so that score and hit counter are not zero, and a miss that changed
    // either of them would show.
    p.hit_singles(1);
    p.let_one_pass(2);  // returns after the frame in which the end line met the note
    ASSERT_EQ(p.state().tinggal, 1);
    EXPECT_EQ(text_at(p, 20, 200)->text, "001");
    EXPECT_EQ(text_at(p, 20, 300)->text, "001");
    EXPECT_EQ(text_at(p, 245, 10)->text, "00000070");
}

TEST(ScoringHud, PicturesStandAtTheirPlacesAndTheMetersAnimate) {
    Play p;
    p.frame();
    bool frame_picture = false;
    for (const auto& b : p.renderer->backgrounds) frame_picture = frame_picture || (b.name == "tesyu" && b.x == 0 && b.y == 0);
    EXPECT_TRUE(frame_picture);
    // These pointers lead into the renderer's list of the current frame and are good only until
    // the next one is run.
    std::vector<const rt::gfx::SpriteDraw*> meters;
    bool bar = false;
    for (const auto& s : p.renderer->sprites) {
        if (s.name == "sprite64") meters.push_back(&s);
        bar = bar || (s.name == "sprite26" && s.subimage == 0 && s.x == 0 && s.y == 0);
    }
    EXPECT_TRUE(bar);
    ASSERT_EQ(meters.size(), 2u);
    EXPECT_EQ(meters[0]->x, 5);
    EXPECT_EQ(meters[1]->x, 490);
    EXPECT_EQ(meters[0]->subimage, meters[1]->subimage);
    // Copied as a number, because the next frame draws the sprites anew.
    const double before = meters[0]->subimage;
    p.frame();
    for (const auto& s : p.renderer->sprites)
        if (s.name == "sprite64") {
            // The meter steps 0.3 a frame and starts over at 8. Adding 8 before fmod takes care of
            // the wrap: from 7.9 to 0.2 the difference is -7.7, which becomes 0.3.
            EXPECT_NEAR(std::fmod(s.subimage - before + 8, 8), 0.3, 1e-9);
            // One meter is enough, as both were just found to show the same subimage.
            break;
        }
}

}  // namespace
