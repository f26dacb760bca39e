// Overdraw: the pixels a frame's draws cover (each triangle's area on the screen, clipped, back
// faces left out where culling is on), over the screen's pixels, for each kind of screen the
// player sees. The recording renderer keeps what was drawn; this one also adds up where it lands,
// building the same quads and projections as the GL backend. Software rasterizers pay for every
// one of these pixels, hidden or not.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "game/core/game.hpp"
#include "runtime/engine/world.hpp"
#include "runtime/gfx/font_atlas.hpp"
#include "runtime/gfx/image.hpp"
#include "runtime/gfx/quad_batch.hpp"
#include "runtime/gfx/recording_renderer.hpp"
#include "runtime/headless_kit.hpp"

namespace {

using namespace rt::gfx;

// A point after projection but before the division by w. Near-plane clipping has to happen in this
// form, because past the eye the division would flip or blow up the coordinates.
struct Clip {
    double x, y, z, w;
};

Clip apply(const Mat4& m, double x, double y, double z) {
    const auto c = m.transform4(x, y, z);
    return {c[0], c[1], c[2], c[3]};
}

struct P2 {
    double x, y;
};

// Sutherland-Hodgman against one half-plane.
template <class In, class Keep, class Cut>
std::vector<In> clip_by(const std::vector<In>& poly, Keep keep, Cut cut) {
    // Walks the edges a to b, the last one closing back to the first corner, keeping the corners
    // that pass and adding a cut point wherever an edge crosses the line. An empty polygon skips
    // the loop, so the modulo never sees a size of zero.
    std::vector<In> out;
    for (size_t i = 0; i < poly.size(); ++i) {
        const In& a = poly[i];
        const In& b = poly[(i + 1) % poly.size()];
        const bool ka = keep(a), kb = keep(b);
        if (ka) out.push_back(a);
        // The cut runs only when one end is kept and the other is not. The two ends' distances to
        // the line therefore differ, and the divisions inside the cut functions cannot be by zero.
        if (ka != kb) out.push_back(cut(a, b));
    }
    return out;
}

// The quad's area in display pixels; 0 for a culled back face.
double covered_px(const Vertex* v, const Mat4& projection, bool culling) {
    // Projects the four corners, clips them at the near plane, divides by w, tests the winding,
    // clips to the screen's four sides and measures what is left. The corners must run in order
    // around the quad, since neighbours in the list are taken as edges.
    std::vector<Clip> poly;
    for (int i = 0; i < 4; ++i) poly.push_back(apply(projection, v[i].x, v[i].y, v[i].z));
    // In front of the eye only (GL's near plane: z > -w).
    poly = clip_by(
        poly, [](const Clip& c) { return c.z > -c.w; },
        [](const Clip& a, const Clip& b) {
            // The fraction of the way from a to b at which z + w reaches zero. With z + w of 3 at
            // a and -1 at b, t is 3 / 4, so the new corner lies three quarters of the way along.
            const double t = (a.z + a.w) / ((a.z + a.w) - (b.z + b.w));
            return Clip{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z), a.w + t * (b.w - a.w)};
        });
    if (poly.size() < 3) return 0;
    std::vector<P2> screen;
    // Maps -1..1 to the display's pixels: x / w of 0.5 lands at three quarters of the width. The y
    // axis is not flipped here, and the sign tested for culling depends on that.
    for (const Clip& c : poly)
        screen.push_back({(c.x / c.w + 1) / 2 * display_width_px, (c.y / c.w + 1) / 2 * display_height_px});
    // The shoelace sum: twice the area, with a sign that tells the winding. The corners (0,0),
    // (2,0), (2,1), (0,1) give 0 + 2 + 2 + 0 = 4 for an area of 2.
    double signed_area = 0;
    for (size_t i = 0; i < screen.size(); ++i) {
        const P2& a = screen[i];
        const P2& b = screen[(i + 1) % screen.size()];
        signed_area += a.x * b.y - b.x * a.y;
    }
    // The projections mirror the world, so the fronts arrive clockwise (see the GL backend).
    if (culling && signed_area > 0) return 0;
    // Each call replaces the polygon with its clipped self, so the four sides work on one
    // another's results.
    auto edge = [&](auto keep, auto at) { screen = clip_by(screen, keep, at); };
    auto lerp = [](const P2& a, const P2& b, double t) { return P2{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)}; };
    // Left side: from a.x = -10 to b.x = 30, t is -10 / -40 = 0.25, which puts the new corner at x
    // = 0. The tests include the border itself, so a quad that fills the screen exactly passes
    // uncut.
    edge([](const P2& p) { return p.x >= 0; }, [&](const P2& a, const P2& b) { return lerp(a, b, a.x / (a.x - b.x)); });
    edge([](const P2& p) { return p.x <= display_width_px; },
         [&](const P2& a, const P2& b) { return lerp(a, b, (a.x - display_width_px) / (a.x - b.x)); });
    edge([](const P2& p) { return p.y >= 0; }, [&](const P2& a, const P2& b) { return lerp(a, b, a.y / (a.y - b.y)); });
    edge([](const P2& p) { return p.y <= display_height_px; },
         [&](const P2& a, const P2& b) { return lerp(a, b, (a.y - display_height_px) / (a.y - b.y)); });
    if (screen.size() < 3) return 0;
    double area = 0;
    for (size_t i = 0; i < screen.size(); ++i) {
        const P2& a = screen[i];
        const P2& b = screen[(i + 1) % screen.size()];
        area += a.x * b.y - b.x * a.y;
    }
    // With culling off either winding gets this far, so the sign is dropped.
    return std::abs(area) / 2;
}

// Passes each draw to the recorder first, then builds the same quads in a batch and adds up their
// pixels at once. The transform, projection, culling switch, font and alignment come from the
// state the base class keeps.
class CoverageRenderer : public RecordingRenderer {
public:
    // Borrowed, and to be set before the first draw: a background looked up while this is null is
    // cached as empty. Without it sprites count nothing and fonts use the fallback metrics.
    const rt::Assets* assets = nullptr;
    double frame_px = 0;  // of the frame being drawn
    int quads = 0;

    // The totals are reset here and not at the frame's end, so they can still be read after the
    // frame has run.
    void begin_frame(int c, double x, double y, double w, double h) override {
        RecordingRenderer::begin_frame(c, x, y, w, h);
        frame_px = 0;
        quads = 0;
    }
    void draw_box(double x1, double y1, double z1, double x2, double y2, double z2, int texture, double hr,
                  double vr) override {
        RecordingRenderer::draw_box(x1, y1, z1, x2, y2, z2, texture, hr, vr);
        // The empty braces stand for the colour, which does not change the area covered.
        append_box(batch_, world_, x1, y1, z1, x2, y2, z2, hr, vr, {});
        count();
    }
    void draw_floor(double x1, double y1, double z1, double x2, double y2, double z2, int texture, double hr,
                    double vr) override {
        RecordingRenderer::draw_floor(x1, y1, z1, x2, y2, z2, texture, hr, vr);
        append_floor(batch_, world_, x1, y1, z1, x2, y2, z2, hr, vr, {});
        count();
    }
    void draw_wall(double x1, double y1, double z1, double x2, double y2, double z2, int texture, double hr,
                   double vr) override {
        RecordingRenderer::draw_wall(x1, y1, z1, x2, y2, z2, texture, hr, vr);
        append_wall(batch_, world_, x1, y1, z1, x2, y2, z2, hr, vr, {});
        count();
    }
    void draw_sprite(const std::string& s, double sub, double x, double y) override {
        RecordingRenderer::draw_sprite(s, sub, x, y);
        image(s, x, y, 1, 1, 0);
    }
    void draw_sprite_ext(const std::string& s, double sub, double x, double y, double xs, double ys, double rot,
                         int colour, double alpha) override {
        RecordingRenderer::draw_sprite_ext(s, sub, x, y, xs, ys, rot, colour, alpha);
        image(s, x, y, xs, ys, rot);
    }
    void draw_background(const std::string& b, double x, double y) override {
        RecordingRenderer::draw_background(b, x, y);
        // The picture's own size as the target size gives a scale of 1.
        const Picture& p = picture(b);
        background(p, x, y, p.width, p.height);
    }
    void draw_background_stretched(const std::string& b, double x, double y, double w, double h) override {
        RecordingRenderer::draw_background_stretched(b, x, y, w, h);
        background(picture(b), x, y, w, h);
    }
    void draw_background_part(const std::string& b, double left, double top, double w, double h, double x,
                              double y) override {
        RecordingRenderer::draw_background_part(b, left, top, w, h, x, y);
        for (const TexelRect& p : picture(b).parts) {
            // Cuts each visible part to the requested source rectangle, then shifts it to the
            // target. With left = 40 and w = 30, a part spanning 50 to 100 is cut to 50..70 and
            // lands at x + 10 to x + 30.
            const double l = std::max<double>(p.x0, left), r = std::min<double>(p.x1, left + w);
            const double u = std::max<double>(p.y0, top), d = std::min<double>(p.y1, top + h);
            // A part outside the source rectangle comes out with its sides swapped; without this
            // test its area could still count as positive.
            if (l < r && u < d) rect(x + l - left, y + u - top, x + r - left, y + d - top);
        }
    }
    void draw_rectangle(double x1, double y1, double x2, double y2, bool outline) override {
        RecordingRenderer::draw_rectangle(x1, y1, x2, y2, outline);
        const double l = std::min(x1, x2), r = std::max(x1, x2), t = std::min(y1, y2), b = std::max(y1, y2);
        // An outline up to two pixels wide or high has no inside, so it covers the same pixels as
        // a filled rectangle.
        if (!outline || r - l <= 2 || b - t <= 2) return rect(l, t, r, b);
        rect(l, t, r, t + 1);
        rect(l, b - 1, r, b);
        // The side strips leave out the top and bottom rows, so no corner pixel counts twice: a 10
        // by 6 outline is 10 + 10 + 4 + 4 = 28 pixels.
        rect(l, t + 1, l + 1, b - 1);
        rect(r - 1, t + 1, r, b - 1);
    }
    void draw_text(double x, double y, const std::string& text) override {
        RecordingRenderer::draw_text(x, y, text);
        const FontMetrics& m = metrics(font_);
        for (const PlacedGlyph& p : layout_text(m, x, y, halign_, text)) rect(p.x, p.y, p.x + p.glyph->w, p.y + p.glyph->h);
    }
    // Uses the same metrics as draw_text, so text placed by its width matches the glyphs counted.
    double text_width(const std::string& text) override { return rt::gfx::text_width(metrics(font_), text); }

private:
    void count() {
        // Must follow each draw directly, because it measures with the projection and culling in
        // force now; a later call could use the next draw's state. Clearing the batch keeps quads
        // from being counted again. The bound is written i + 3 because size() - 3 would wrap round
        // on an empty batch.
        const auto& v = batch_.vertices();
        for (size_t i = 0; i + 3 < v.size(); i += 4) frame_px += covered_px(&v[i], projection_, switches_.culling);
        quads += static_cast<int>(batch_.quads());
        batch_.clear();
    }
    void rect(double l, double t, double r, double b) {
        // Unlike boxes, floors and walls, flat quads are not given the world transform; only the
        // projection applies to them.
        append_rect(batch_, l, t, r, b, {}, {});
        count();
    }
    void image(const std::string& s, double x, double y, double xs, double ys, double rot) {
        const rt::SpriteInfo* info = assets ? assets->sprite(s) : nullptr;
        if (!info) return;
        append_image(batch_, x, y, info->width, info->height, info->xorigin, info->yorigin, xs, ys, rot, {}, {});
        count();
    }
    // A background's size and, as the GL backend draws it, the parts of it that show.
    struct Picture {
        int width = 0, height = 0;
        std::vector<TexelRect> parts;
    };
    // Loads a background once per name. A failed load is cached too, as a picture of size zero, so
    // the file is not tried again every frame. References into a std::map stay valid as more
    // entries are added, so callers may hold the result.
    const Picture& picture(const std::string& name) {
        auto it = pictures_.find(name);
        if (it != pictures_.end()) return it->second;
        Picture p;
        Image img;
        std::string error;
        if (assets && load_image(assets->data_dir + "/backgrounds/" + name + ".png", img, error)) {
            p.width = img.width;
            p.height = img.height;
            p.parts = visible_parts(img);
        }
        return pictures_.emplace(name, std::move(p)).first->second;
    }
    void background(const Picture& p, double x, double y, double w, double h) {
        // A picture that failed to load has no size, and the scale below would divide by zero.
        if (p.width <= 0 || p.height <= 0) return;
        const double sx = w / p.width, sy = h / p.height;
        // Scales the parts with the whole picture: one 200 wide drawn 400 wide has sx = 2, so a
        // part from 50 to 100 covers x + 100 to x + 200.
        for (const TexelRect& r : p.parts) rect(x + r.x0 * sx, y + r.y0 * sy, x + r.x1 * sx, y + r.y1 * sy);
    }
    const FontMetrics& metrics(const std::string& name) {
        auto it = fonts_.find(name);
        if (it != fonts_.end()) return it->second;
        const rt::FontInfo* info = assets ? assets->font(name) : nullptr;
        const int size = info ? info->pixel_size : 16;
        // Fallback metrics at the font's pixel size, or 16 for an unknown font, are the starting
        // point handed to the parser along with the font file's text.
        FontMetrics m = fallback_font_metrics(size);
        if (assets) {
            std::ifstream in(assets->data_dir + "/fonts/" + name + ".txt", std::ios::binary);
            std::ostringstream text;
            text << in.rdbuf();
            std::string message;
            parse_font_metrics(text.str(), size, m, message);
        }
        return fonts_.emplace(name, std::move(m)).first->second;
    }

    // Holds the quads of the current draw only; it is empty between draws.
    QuadBatch batch_;
    std::map<std::string, FontMetrics> fonts_;
    std::map<std::string, Picture> pictures_;
};

struct Screen {
    const char* name;
    const char* room;        // entered after the boot
    int from_frame, frames;  // the frames of the room measured (every 10th)
    int song_folders = 0;    // imported songs listed after the five songs
    double view_y = 0;       // where the view is put once the room has started
};

// menu and song list: a few seconds in; the list with imported songs scrolled down to them, the
// fourth one's row half faded under the heading; the loading screen: its still highway under the
// veil; play: MUSIC 3 on autoplay, 60 s of the song sampled; results: MUSIC 3's, its numbers
// revealed.
const Screen screens[] = {
    {"menu", "menu", 30, 60},
    {"list", "list_lagu", 30, 60},
    {"loading", "room_halvik", 20, 260},
    {"play", "room_halvik", 330, 1800},
    {"results", "berakhir_halvik", 30, 240},
    {"list, your songs", "list_lagu", 30, 60, 8, 1080},
};

// Song folders with a short chart each (no audio: their rows say so).
void write_song_folders(const std::filesystem::path& root, int count) {
    std::string chart = "[Song]\n{\n  Resolution = 192\n}\n[SyncTrack]\n{\n  0 = B 120000\n}\n[ExpertSingle]\n{\n";
    // One note every 192 ticks from 768, going round the five lanes: i = 6 writes "1920 = N 1 0".
    for (int i = 0; i < 16; ++i) chart += "  " + std::to_string(768 + i * 192) + " = N " + std::to_string(i % 5) + " 0\n";
    chart += "}\n[EasySingle]\n{\n  768 = N 0 0\n}\n";
    for (int i = 0; i < count; ++i) {
        const std::filesystem::path dir = root / ("song" + std::to_string(i));
        std::filesystem::create_directories(dir);
        // The unnamed streams close at the end of their statements, so both files are complete
        // before the game looks for songs.
        std::ofstream(dir / "song.ini") << "[song]\nname = Song number " << i << "\nartist = Artist " << i << "\n";
        std::ofstream(dir / "notes.chart") << chart;
    }
}

void BM_Overdraw(benchmark::State& state) {
    const Screen& s = screens[state.range(0)];
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "tavlorin-bench-overdraw";
    // Both folders start empty, so nothing stored by an earlier run can change what is measured.
    std::filesystem::remove_all(dir);
    const std::filesystem::path songs = std::filesystem::temp_directory_path() / "tavlorin-bench-overdraw-songs";
    std::filesystem::remove_all(songs);
    auto owned = std::make_unique<CoverageRenderer>();
    // Taken before ownership moves into the kit. The object itself stays where it is, so the
    // reference holds for as long as the kit keeps the renderer.
    CoverageRenderer& r = *owned;
    rt::HeadlessKit kit{TAVLORIN_DATA_DIR, dir.string(), std::move(owned)};
    r.assets = &kit.assets;
    game::Game g;
    g.options.autoplay = true;
    g.options.start_room = s.room;
    if (s.song_folders > 0) {
        write_song_folders(songs, s.song_folders);
        g.options.song_dirs = {songs.string()};
    }
    rt::World world{kit.services(), 1};
    game::install(world, g);
    double worst = 0, total = 0;
    int measured = 0, most_quads = 0;
    for (auto _ : state) {
        // Frames on the way to the room are run without drawing, as they are not measured.
        world.set_drawing(false);
        while (world.room().name != s.room) world.run_frame({});
        if (s.view_y != 0) world.view().y = s.view_y;
        worst = total = 0;
        measured = most_quads = 0;
        // Ends early if the game leaves the room, so another screen's frames never enter the
        // figures.
        for (long f = 0; f < s.from_frame + s.frames && world.room().name == s.room; ++f) {
            // For "play" this picks frames 330, 340 and so on up to 2120, 180 samples if the room
            // lasts that long.
            const bool look = f >= s.from_frame && (f - s.from_frame) % 10 == 0;
            world.set_drawing(look);
            world.run_frame({});
            // Moves the audio on by one frame's time whether or not the frame was drawn, so it has
            // to stand before the continue; otherwise the song would fall behind the game.
            kit.audio->advance(1.0 / world.target_fps());
            if (!look) continue;
            // A ratio of 1 means as many pixels drawn as the screen has; 2.5 means two and a half
            // screens' worth.
            const double ratio = r.frame_px / (display_width_px * display_height_px);
            worst = std::max(worst, ratio);
            total += ratio;
            most_quads = std::max(most_quads, r.quads);
            ++measured;
            r.clear();
        }
    }
    std::filesystem::remove_all(songs);
    state.SetLabel(s.name);
    state.counters["drawn_per_screen_max"] = worst;
    // No sample is taken if the room is left before from_frame, hence the guard against dividing
    // by zero.
    state.counters["drawn_per_screen_mean"] = measured ? total / measured : 0;
    state.counters["quads_max"] = most_quads;
}

}  // namespace

// The range includes both ends and indexes the table of screens, so it must change with the
// table's length. One iteration, because a second would carry on in the same world instead of
// starting it afresh.
BENCHMARK(BM_Overdraw)->DenseRange(0, 5)->Iterations(1)->Unit(benchmark::kMillisecond);
