// What a player sees, read back from real frames of the game rendered through the offscreen GL
// context: the lanes' colours in order at the tabs, and the score plate's digits.
#include <gtest/gtest.h>

#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../scenarios/harness.hpp"
#include "game/menus/menu_layout.hpp"
#include "library_support.hpp"
#include "game/scoring/hud.hpp"
#include "runtime/gfx/font_atlas.hpp"

namespace {

struct Picture {
    int w = 0, h = 0;
    std::unique_ptr<unsigned char, void (*)(void*)> px{nullptr, stbi_image_free};
    // The average colour of a small square around (x, y).
    std::array<double, 3> around(int x, int y, int r = 4) const {
        std::array<double, 3> sum{};
        int n = 0;
        for (int yy = y - r; yy <= y + r; ++yy)
            for (int xx = x - r; xx <= x + r; ++xx) {
                const unsigned char* p = px.get() + 4 * (static_cast<size_t>(yy) * w + xx);
                for (int c = 0; c < 3; ++c) sum[c] += p[c];
                ++n;
            }
        for (double& v : sum) v /= n;
        return sum;
    }
};

// Renders frame `frame` of `room`, or skips when this machine can make no GL context.
Picture render(const std::string& room, long frame, const scenario::TempFolder& dir,
               std::vector<std::string> more = {}) {
    const std::string png = dir.path() + "/frame.png";
    std::vector<std::string> args = {"--headless", "--storage", dir.path(), "--room", room, "--frames",
                                     std::to_string(frame + 1), "--screenshot", std::to_string(frame) + ":" + png};
    args.insert(args.end(), more.begin(), more.end());
    scenario::Outcome out = scenario::run_binary_args(args);
    Picture p;
    if (out.exit_code != 0) {
        ADD_FAILURE() << out.errors;
        return p;
    }
    int n = 0;
    p.px.reset(stbi_load(png.c_str(), &p.w, &p.h, &n, 4));
    return p;
}

// Empty when frames can be rendered here; otherwise what the game said (a machine without any GL
// context says so, and the tests have nothing to look at).
std::string why_no_gl(const scenario::TempFolder& dir) {
    scenario::Outcome probe = scenario::run_binary_args(
        {"--headless", "--storage", dir.path(), "--frames", "1", "--screenshot", "0:" + dir.path() + "/probe.png"});
    bool none = probe.exit_code == 1 && probe.errors.find("context") != std::string::npos;
    return none ? probe.errors : std::string();
}

TEST(Render, TheTabsShowTheLaneColoursLeftToRightOverTheirTouchRegions) {
    scenario::TempFolder dir;
    if (std::string why = why_no_gl(dir); !why.empty()) GTEST_SKIP() << why;

    Picture p = render("room_halvik", 330, dir);
    ASSERT_TRUE(p.px) << "no picture";
    ASSERT_EQ(p.w, 640);
    ASSERT_EQ(p.h, 960);
    struct Lane { const char* name; int x; int dominant; int weakest; };  // channels 0 r, 1 g, 2 b
    const Lane lanes[] = {{"green", 125, 1, 0}, {"red", 222, 0, 2}, {"yellow", 320, 0, 2},
                          {"blue", 418, 2, 0}, {"orange", 515, 0, 2}};
    for (const Lane& l : lanes) {
        auto c = p.around(l.x, 712);
        EXPECT_GT(c[l.dominant], c[l.weakest] + 40) << l.name << " tab at x " << l.x << ": " << c[0] << ","
                                                    << c[1] << "," << c[2];
    }
    // Yellow is red and green together; orange has more red than green.
    auto yellow = p.around(320, 712), orange = p.around(515, 712);
    EXPECT_GT(yellow[1], yellow[2] + 40);
    EXPECT_GT(orange[0], orange[1] + 20);
}

// A font of the game's data: its glyphs' places and its atlas's coverage (alpha) by pixel.
struct Font {
    rt::gfx::FontMetrics metrics;
    Picture atlas;
    double coverage(int x, int y) const {
        if (x < 0 || y < 0 || x >= atlas.w || y >= atlas.h) return 0;
        return atlas.px.get()[4 * (static_cast<size_t>(y) * atlas.w + x) + 3] / 255.0;
    }
};

Font load_font(const std::string& name) {
    Font f;
    const std::string base = std::string(TAVLORIN_DATA_DIR) + "/fonts/" + name;
    std::ifstream in(base + ".txt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string message;
    EXPECT_TRUE(rt::gfx::parse_font_metrics(text.str(), 16, f.metrics, message)) << message;
    int n = 0;
    f.atlas.px.reset(stbi_load((base + ".png").c_str(), &f.atlas.w, &f.atlas.h, &n, 4));
    EXPECT_TRUE(f.atlas.px) << base << ".png";
    return f;
}

// How much greener than red and blue a pixel is: the score plate's ink.
double green_ink(const unsigned char* c) { return std::max(0, c[1] - std::max(c[0], c[2])) / 255.0; }
// How much more red and green than blue: gold's.
double gold_ink(const unsigned char* c) { return std::max(0, std::min(c[0], c[1]) - c[2]) / 255.0; }

// The digit drawn with its pen at overlay point (pen_x, pen_y), read from the picture: the digit
// whose glyph, laid at that pen and stretched as overlays are (twice as tall on the display),
// matches the ink there best.
char read_digit(const Picture& p, const Font& font, double pen_x, double pen_y,
                double (*ink_of)(const unsigned char*) = green_ink) {
    char best = '?';
    double best_score = -2;
    for (char d = '0'; d <= '9'; ++d) {
        const rt::gfx::Glyph* g = font.metrics.find(static_cast<char32_t>(d));
        if (!g) continue;
        // Correlation of ink and glyph coverage over the glyph's box and a margin around it.
        double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
        int n = 0;
        const int left = static_cast<int>(pen_x) + g->xoff - 2, right = left + g->w + 4;
        const int top = static_cast<int>(2 * (pen_y + g->yoff)) - 4, bottom = top + 2 * g->h + 8;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) {
                if (x < 0 || y < 0 || x >= p.w || y >= p.h) continue;
                const unsigned char* c = p.px.get() + 4 * (static_cast<size_t>(y) * p.w + x);
                const double ink = ink_of(c);
                const int gx = g->x + (x - (static_cast<int>(pen_x) + g->xoff));
                const int gy = g->y + static_cast<int>(std::floor((y - 2 * (pen_y + g->yoff)) / 2));
                const bool inside = gx >= g->x && gx < g->x + g->w && gy >= g->y && gy < g->y + g->h;
                const double cover = inside ? font.coverage(gx, gy) : 0;
                sx += ink;
                sy += cover;
                sxx += ink * ink;
                syy += cover * cover;
                sxy += ink * cover;
                ++n;
            }
        if (n == 0) continue;
        const double var_x = sxx - sx * sx / n, var_y = syy - sy * sy / n;
        const double score = var_x > 0 && var_y > 0 ? (sxy - sx * sy / n) / std::sqrt(var_x * var_y) : -1;
        if (score > best_score) {
            best_score = score;
            best = d;
        }
    }
    return best;
}

// The score plate, read digit by digit against the font's own glyphs, says what the game's score
// is at that frame: autoplay in MUSIC 3, at frames whose scores have different digits.
// A note just above its tab must not read as a second tab: the tab is a ring around a dark socket,
// the note a filled gem. A yellow note 12 units ahead of the yellow tab (the lane that stands
// upright on the screen), found as what differs from the same frame without it.
TEST(Render, ANoteAndItsLanesTabDifferInShape) {
    scenario::TempFolder dir;
    if (std::string why = why_no_gl(dir); !why.empty()) GTEST_SKIP() << why;
    auto chart_with_yellow_at = [&](const std::string& name, double x) {
        const std::string path = dir.path() + "/" + name;
        std::ofstream(path) << "[instance_0]\nname=obj_yellow\nX=" << x << "\nY=480\n";
        return path;
    };
    // The highway runs from frame 320: at frame 330 the tabs stand at x -232.
    const Picture with = render("room_halvik", 330, dir, {"--chart", chart_with_yellow_at("near.ini", -220)});
    const Picture without = render("room_halvik", 330, dir, {"--chart", chart_with_yellow_at("far.ini", 5000)});
    ASSERT_TRUE(with.px && without.px) << "no picture";
    auto lum = [](const Picture& p, int x, int y) {
        const unsigned char* px = p.px.get() + 4 * (static_cast<size_t>(y) * p.w + x);
        return (px[0] + px[1] + px[2]) / 3.0;
    };
    int left = 640, right = 0, top = 960, bottom = 0;
    for (int y = 400; y < 800; ++y)
        for (int x = 200; x < 440; ++x)
            if (std::fabs(lum(with, x, y) - lum(without, x, y)) > 20) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    ASSERT_GT(right - left, 30) << "the note is on the screen";
    ASSERT_LT(bottom, 690) << "and clear of the tab";
    // The share of dark pixels (and the mean light) inside a box, its rim left out.
    struct Inside {
        double dark_share, mean;
    };
    auto inside = [&](const Picture& p, int x0, int x1, int y0, int y1) {
        int dark = 0, n = 0;
        double sum = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x, ++n) {
                const double l = lum(p, x, y);
                dark += l < 60;
                sum += l;
            }
        return Inside{double(dark) / n, sum / n};
    };
    const Inside note = inside(with, left + 8, right - 8, top + 4, bottom - 4);
    const Inside tab = inside(without, 295, 345, 703, 728);  // the yellow tab's middle (x 320, y 716)
    EXPECT_LT(note.dark_share, 0.2) << "a gem is filled";
    EXPECT_GT(tab.dark_share, 0.35) << "a fret's middle is its dark socket";
    EXPECT_GT(note.mean, tab.mean + 40);
}

TEST(Render, TheScorePlateShowsItsDigits) {
    scenario::TempFolder dir;
    if (std::string why = why_no_gl(dir); !why.empty()) GTEST_SKIP() << why;

    const long frames[] = {330, 1500, 2600, 3900};
    std::vector<std::string> args = {"--headless", "--storage", dir.path(), "--room", "room_halvik", "--autoplay",
                                     "--frames", std::to_string(frames[3] + 1), "--trace", "-", "--dump"};
    std::string dumps;
    for (long f : frames) dumps += (dumps.empty() ? "" : ",") + std::to_string(f);
    args.push_back(dumps);
    for (long f : frames) args.insert(args.end(), {"--screenshot", std::to_string(f) + ":" + dir.path() + "/" + std::to_string(f) + ".png"});
    const scenario::Outcome out = scenario::run_binary_args(args);
    ASSERT_EQ(out.exit_code, 0) << out.errors;

    const Font font = load_font("font9");
    std::set<char> digits_seen;
    for (long f : frames) {
        SCOPED_TRACE("frame " + std::to_string(f));
        const scenario::Json* dump = out.dump_at(f);
        ASSERT_NE(dump, nullptr);
        const std::string want = game::scoring::zero_padded(scenario::global(*dump, "scorejalan")->num(), 8);
        Picture p;
        int n = 0;
        p.px.reset(stbi_load((dir.path() + "/" + std::to_string(f) + ".png").c_str(), &p.w, &p.h, &n, 4));
        ASSERT_TRUE(p.px);
        // The plate's text starts at overlay (245, 10); every digit has the same advance.
        std::string read;
        for (const rt::gfx::PlacedGlyph& g : rt::gfx::layout_text(font.metrics, 245, 10, rt::HAlign::left, want))
            read += read_digit(p, font, g.x - g.glyph->xoff, g.y - g.glyph->yoff);
        EXPECT_EQ(read, want);
        digits_seen.insert(want.begin(), want.end());
    }
    EXPECT_GE(digits_seen.size(), 5u) << "the frames' scores show too few different digits to tell them apart";
}

// Resuming a timed song counts in over the sky above the highway's far end: 3, 2, 1, read from
// the frames against the font's own glyphs, and nothing there once the song goes on.
TEST(Render, TheTimedCountInShowsThreeTwoOne) {
    scenario::TempFolder dir;
    if (std::string why = why_no_gl(dir); !why.empty()) GTEST_SKIP() << why;
    struct Shot {
        long frame;
        char number;  // 0: none
    };
    // The resume key is let go in frame 241; the song goes on in frame 286.
    const Shot shots[] = {{242, '3'}, {262, '2'}, {284, '1'}, {300, 0}};
    std::vector<std::string> args = {"--headless", "--storage", dir.path(), "--room", "room_halvik", "--style", "timed",
                                     "--frames", "301", "--input", "-"};
    for (const Shot& s : shots)
        args.insert(args.end(), {"--screenshot", std::to_string(s.frame) + ":" + dir.path() + "/" + std::to_string(s.frame) + ".png"});
    const scenario::Outcome out =
        scenario::run_binary_args(args, "200 down Backspace\n201 up Backspace\n240 down C\n241 up C\n");
    ASSERT_EQ(out.exit_code, 0) << out.errors;
    const Font font = load_font("font_count_in");
    for (const Shot& s : shots) {
        SCOPED_TRACE("frame " + std::to_string(s.frame));
        Picture p;
        int n = 0;
        p.px.reset(stbi_load((dir.path() + "/" + std::to_string(s.frame) + ".png").c_str(), &p.w, &p.h, &n, 4));
        ASSERT_TRUE(p.px);
        // The number stands centred at overlay x 320, its top at 84.
        double gold = 0;
        for (int y = 160; y < 330; ++y)
            for (int x = 250; x < 390; ++x) gold += gold_ink(p.px.get() + 4 * (static_cast<size_t>(y) * p.w + x));
        if (s.number == 0) {
            EXPECT_LT(gold, 50) << "no number once the song goes on";
            continue;
        }
        EXPECT_GT(gold, 500) << "a number is drawn";
        const std::vector<rt::gfx::PlacedGlyph> glyphs =
            rt::gfx::layout_text(font.metrics, 320, 84, rt::HAlign::center, std::string(1, s.number));
        ASSERT_EQ(glyphs.size(), 1u);
        EXPECT_EQ(read_digit(p, font, glyphs[0].x - glyphs[0].glyph->xoff, glyphs[0].y - glyphs[0].glyph->yoff, gold_ink),
                  s.number);
    }
}

// The note speed spreads out what lies along the highway in timed play: the same frame of the
// same run, at note speeds 2 and 8, shows the board and its notes elsewhere, with the score
// plate above it the same; CLASSIC is drawn as it always was, whatever the note speed says.
TEST(Render, TheNoteSpeedMovesTheNotesInTimedPlayOnly) {
    scenario::TempFolder dir;
    if (std::string why = why_no_gl(dir); !why.empty()) GTEST_SKIP() << why;
    const auto shot = [&](const char* style, const char* speed) {
        return render("room_halvik", 600, dir, {"--autoplay", "--style", style, "--note-speed", speed});
    };
    struct Diff {
        int highway = 0, plate = 0, all = 0;  // pixels that differ: ahead of the tabs, on the score plate, anywhere
    };
    const auto diff = [](const Picture& a, const Picture& b) {
        Diff d;
        for (int y = 0; y < a.h; ++y)
            for (int x = 0; x < a.w; ++x) {
                const unsigned char* p = a.px.get() + 4 * (static_cast<size_t>(y) * a.w + x);
                const unsigned char* q = b.px.get() + 4 * (static_cast<size_t>(y) * b.w + x);
                const bool differs = std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 24;
                if (!differs) continue;
                ++d.all;
                if (y >= 330 && y < 680 && x >= 100 && x < 540) ++d.highway;
                if (y < 70 && x >= 220 && x < 420) ++d.plate;
            }
        return d;
    };
    const Picture timed2 = shot("timed", "2"), timed8 = shot("timed", "8");
    const Picture classic2 = shot("classic", "2"), classic8 = shot("classic", "8");
    for (const Picture* p : {&timed2, &timed8, &classic2, &classic8}) ASSERT_TRUE(p->px);
    const Diff timed = diff(timed2, timed8), classic = diff(classic2, classic8);
    EXPECT_GT(timed.highway, 5000) << "the notes and the board stand elsewhere";
    EXPECT_EQ(timed.plate, 0) << "the same score: the same judgements";
    EXPECT_EQ(classic.all, 0) << "CLASSIC ignores the note speed";
}

// The rows of imported songs end above the song list's back button: the band that holds it looks
// as on the list without them, wherever the list has scrolled.
TEST(Render, ImportedSongsRowsEndAboveTheBackButton) {
    scenario::TempFolder dir;
    if (std::string why = why_no_gl(dir); !why.empty()) GTEST_SKIP() << why;
    library_test::write_song_folders(dir.path() + "/folders", 7);
    // Dragged up by 200 pixels and held still: a row stands across the band's top line.
    std::string drag = "40 touch-down 0 320 900\n";
    for (int i = 1; i <= 10; ++i) drag += std::to_string(40 + i) + " touch-move 0 320 " + std::to_string(900 - 20 * i) + "\n";
    drag += "51 touch-move 0 320 700\n52 touch-move 0 320 700\n53 touch-move 0 320 700\n54 touch-up 0 320 700\n";
    const auto run = [&](const std::string& name, bool with_songs) {
        std::vector<std::string> args = {"--headless", "--storage", dir.path() + "/" + name, "--room", "list_lagu",
                                         "--frames", "71", "--screenshot", "30:" + dir.path() + "/" + name + "_still.png",
                                         "--screenshot", "70:" + dir.path() + "/" + name + "_dragged.png"};
        if (with_songs) args.insert(args.end(), {"--songs", dir.path() + "/folders", "--input", "-"});
        const scenario::Outcome out = scenario::run_binary_args(args, with_songs ? drag : "");
        EXPECT_EQ(out.exit_code, 0) << out.errors;
    };
    run("plain", false);
    run("songs", true);
    const auto load = [&](const std::string& file) {
        Picture p;
        int n = 0;
        p.px.reset(stbi_load((dir.path() + "/" + file).c_str(), &p.w, &p.h, &n, 4));
        return p;
    };
    const Picture plain = load("plain_still.png");
    ASSERT_TRUE(plain.px);
    const int line = static_cast<int>(menu_layout::list_rows_end);
    for (const char* shot : {"songs_still.png", "songs_dragged.png"}) {
        SCOPED_TRACE(shot);
        const Picture songs = load(shot);
        ASSERT_TRUE(songs.px);
        // How many pixels of the display rows from..to differ from the plain list's, leaving out the
        // search field and the order button that the band holds beside the back button with songs.
        const auto in_band_controls = [](int x, int y) {
            return y >= menu_layout::band_control_top - 2 && y <= menu_layout::band_control_bottom + 2 &&
                   x >= menu_layout::search_left - 2 && x <= menu_layout::order_right + 2;
        };
        const auto differing = [&](int from, int to) {
            int n = 0;
            for (int y = from; y < to; ++y)
                for (int x = 0; x < plain.w; ++x) {
                    if (in_band_controls(x, y)) continue;
                    const size_t at = 4 * (static_cast<size_t>(y) * plain.w + x);
                    n += !std::equal(plain.px.get() + at, plain.px.get() + at + 3, songs.px.get() + at);
                }
            return n;
        };
        EXPECT_GT(differing(line - 40, line), 1000) << "a row stands just above the line";
        EXPECT_EQ(differing(line, plain.h), 0) << "and nothing of the rows below it";
    }
}

}  // namespace

namespace {

// A title in letters the game's own atlases lack is drawn from the system's fonts, not as the
// atlases' '?': the song list with "Øø Ωω Жж" differs from the same list with "?? ?? ??" where
// the title stands, and a character no font has is a box, not '?' either.
TEST(Render, TitlesBeyondAsciiAreDrawnNotQuestionMarks) {
    scenario::TempFolder dir;
    if (std::string why = why_no_gl(dir); !why.empty()) GTEST_SKIP() << why;
    const auto shot = [&](const std::string& name, const std::string& title) {
        const std::string songs = dir.path() + "/" + name;
        library_test::write_file(songs + "/one/song.ini", "[song]\nname = " + title + "\nartist = A\n");
        library_test::write_file(songs + "/one/notes.chart", "[Song]\n{\n  Resolution = 192\n}\n[SyncTrack]\n{\n  0 = B 120000\n}\n"
                                                             "[ExpertSingle]\n{\n  768 = N 0 0\n  960 = N 1 0\n}\n");
        const std::string png = dir.path() + "/" + name + ".png";
        // Scrolled to the foot of the list (a view 130 down): the player's row's title stands at
        // display y 580.
        const scenario::Outcome out = scenario::run_binary_args(
            {"--headless", "--storage", dir.path() + "/st-" + name, "--room", "list_lagu", "--songs", songs, "--frames", "12",
             "--input", "-", "--screenshot", "11:" + png},
            "5 wheel -4\n");
        EXPECT_EQ(out.exit_code, 0) << out.errors;
        Picture p;
        int n = 0;
        p.px.reset(stbi_load(png.c_str(), &p.w, &p.h, &n, 4));
        return p;
    };
    const Picture asked = shot("letters", "\xC3\x98\xC3\xB8 \xCE\xA9\xCF\x89 \xD0\x96\xD0\xB6");
    const Picture marks = shot("marks", "?? ?? ??");
    const Picture unknown = shot("unknown", "\xF4\x8F\xBF\xBD\xF4\x8F\xBF\xBD \xF4\x8F\xBF\xBD\xF4\x8F\xBF\xBD \xF4\x8F\xBF\xBD\xF4\x8F\xBF\xBD");
    ASSERT_TRUE(asked.px && marks.px && unknown.px);
    const auto differing = [&](const Picture& a, const Picture& b) {
        int n = 0;
        for (int y = 575; y < 612; ++y)
            for (int x = 60; x < 300; ++x) {
                const size_t at = 4 * (static_cast<size_t>(y) * a.w + x);
                n += !std::equal(a.px.get() + at, a.px.get() + at + 3, b.px.get() + at);
            }
        return n;
    };
    EXPECT_GT(differing(asked, marks), 300) << "the letters are drawn, not '?'";
    EXPECT_GT(differing(unknown, marks), 300) << "characters no font has are boxes, not '?'";
}

}  // namespace

namespace {

// The loading screen's title is drawn in the stretched 640 x 480 overlay with fonts baked at half
// height: letters from the other source must be squashed alike, or they stand twice as tall and
// rise off the line. Cyrillic En and Te, Greek Eta look as H and T do, so the titles' ink spans
// the same rows.
TEST(Render, LoadingScreenTitlesBeyondAsciiSitOnTheLine) {
    scenario::TempFolder dir;
    if (std::string why = why_no_gl(dir); !why.empty()) GTEST_SKIP() << why;
    const auto ink_rows = [&](const std::string& name, const std::string& title) {
        const std::string song = dir.path() + "/" + name;
        library_test::write_file(song + "/song.ini", "[song]\nname = " + title + "\nartist = A\n");
        library_test::write_file(song + "/notes.chart", "[Song]\n{\n  Resolution = 192\n}\n[SyncTrack]\n{\n  0 = B 120000\n}\n"
                                                        "[ExpertSingle]\n{\n  768 = N 0 0\n  960 = N 1 0\n}\n");
        const std::string png = dir.path() + "/" + name + ".png";
        const scenario::Outcome out = scenario::run_binary_args(
            {"--headless", "--storage", dir.path() + "/st-" + name, "--song", song, "--frames", "21", "--screenshot", "20:" + png});
        EXPECT_EQ(out.exit_code, 0) << out.errors;
        Picture p;
        int n = 0;
        p.px.reset(stbi_load(png.c_str(), &p.w, &p.h, &n, 4));
        std::pair<int, int> rows{-1, -1};
        if (!p.px) return rows;
        // The panel's own colour beside the title, then the rows where the title's letters show.
        const auto panel = p.around(70, 345, 2);
        for (int y = 328; y < 420; ++y)
            for (int x = 80; x < 560; ++x) {
                const unsigned char* c = p.px.get() + 4 * (static_cast<size_t>(y) * p.w + x);
                if (std::abs(c[0] - panel[0]) + std::abs(c[1] - panel[1]) + std::abs(c[2] - panel[2]) < 120) continue;
                if (rows.first < 0) rows.first = y;
                rows.second = y;
            }
        return rows;
    };
    const auto ascii = ink_rows("ascii", "HHHH TTTT HHHH");
    ASSERT_GE(ascii.first, 0) << "no title drawn";
    const auto other = ink_rows("other", "\xD0\x9D\xD0\x9D\xCE\x97\xCE\x97 \xD0\xA2\xD0\xA2\xD0\xA2\xD0\xA2 \xCE\x97\xCE\x97\xD0\x9D\xD0\x9D");
    EXPECT_NEAR(other.first, ascii.first, 2) << "the letters' tops (display rows " << ascii.first << "-" << ascii.second << ")";
    EXPECT_NEAR(other.second, ascii.second, 2) << "the letters' feet (display rows " << ascii.first << "-" << ascii.second << ")";
}

}  // namespace
