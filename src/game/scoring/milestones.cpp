// Combo milestones: the watcher buat_combo20, and the banner and bonus label of each of the 13
// milestones (every 20 hits in a row, up to 260).
#include <memory>
#include <string>
#include <vector>

#include "game/core/depths.hpp"
#include "game/core/song_ops.hpp"
#include "game/scoring/scoring.hpp"
#include "runtime/gfx/renderer.hpp"

namespace game::scoring {

namespace {

constexpr int milestone_count = 13;
constexpr int combo_step = 20;
constexpr double bonus_step = 1000;
constexpr int shown_frames = 50;
constexpr int lifetime_timer = 0;

constexpr int banner_colour = 255;      // red
constexpr int label_colour = 8388736;   // purple
constexpr ScreenPoint banner_first_line{275, 100};
constexpr double banner_second_line_y = 145;
constexpr ScreenPoint label_at{290, 50};

struct Milestone {
    int combo;  // the combo that earns it, exactly
    double bonus;
    std::string banner, banner_text;
    double banner_text_x;  // three-digit combos stand a little further left
    std::string label, label_text;
};

const std::vector<Milestone>& milestone_table() {
    static const std::vector<Milestone> table = [] {
        std::vector<Milestone> t;
        for (int k = 1; k <= milestone_count; ++k) {
            const int combo = combo_step * k;
            const double bonus = bonus_step * k;
            t.push_back({combo, bonus, "draw_combo" + std::to_string(combo), std::to_string(combo) + "X",
                         combo < 100 ? 295.0 : 285.0, "score_tambah" + std::to_string(combo),
                         "+" + std::to_string(static_cast<long>(bonus))});
        }
        return t;
    }();
    return table;
}

void text_at(rt::Renderer& d, ScreenPoint at, const std::string& text) { d.draw_text(at.x, at.y, text); }

// The kinds each milestone shows, by the milestone's place in the table.
struct MilestoneKinds {
    rt::KindRef banner, label;
};

// Each milestone needs the one before it in the same combo, and the combo exactly at its value:
// a chord that steps over a milestone's value ends the chain for that combo.

void watch_combo(rt::Frame& f, Game& g, const std::vector<MilestoneKinds>& kinds, bool bonus) {
    GameState& s = g.state;
    const auto& table = milestone_table();
    for (size_t i = 0; i < table.size(); ++i) {
        const Milestone& m = table[i];
        if (s.combo != m.combo || s.combo_ke20 != static_cast<double>(i)) continue;
        play_sound(f, g.names.sounds.combo_combo);
        s.combo_ke20 += 1;
        f.create(kinds[i].banner, 0, 0);
        // Timed play's score is the judgements' alone: the banner shows, the bonus does not.
        if (!bonus) continue;
        f.create(kinds[i].label, 0, 0);
        add_active_score(s, m.bonus);
    }
    if (s.combo == 0) s.combo_ke20 = 0;
}

rt::KindDef shown_for_a_while(const std::string& name, rt::Handler draw) {
    return {.name = name,
            .depth = depths::overlay,
            .on_create = [](rt::Frame&, rt::Instance& self) { self.set_timer(lifetime_timer, shown_frames); },
            .on_timer =
                [](rt::Frame& f, rt::Instance& self, int n) {
                    if (n == lifetime_timer) f.destroy(self);
                },
            .draw = std::move(draw)};
}

}  // namespace

void register_milestones(rt::World& w, Game& g) {
    auto kinds = std::make_shared<std::vector<MilestoneKinds>>();
    for (const Milestone& m : milestone_table()) kinds->push_back({w.kind_ref(m.banner), w.kind_ref(m.label)});
    w.define({.name = "buat_combo20",
              .visible = false,
              .on_step = [&g, kinds](rt::Frame& f, rt::Instance&) { watch_combo(f, g, *kinds, !timed_play(g)); }});
    const Names::Fonts& fonts = g.names.fonts;

    for (const Milestone& milestone : milestone_table()) {
        const Milestone* m = &milestone;
        w.define(shown_for_a_while(m->banner, [m, &fonts](rt::Frame& f, rt::Instance&) {
            rt::Renderer& d = f.gfx();
            begin_overlay(d);
            d.set_halign(rt::HAlign::left);
            d.set_font(fonts.font8);
            d.set_colour(banner_colour);
            text_at(d, banner_first_line, "COMBO");
            text_at(d, {m->banner_text_x, banner_second_line_y}, m->banner_text);
            end_overlay(d);
        }));
        w.define(shown_for_a_while(m->label, [m, &fonts](rt::Frame& f, rt::Instance&) {
            rt::Renderer& d = f.gfx();
            begin_overlay(d);
            d.set_halign(rt::HAlign::left);
            d.set_font(fonts.debug);
            d.set_colour(label_colour);
            text_at(d, label_at, m->label_text);
            end_overlay(d);
        }));
    }
}

}  // namespace game::scoring
