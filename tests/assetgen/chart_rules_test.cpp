// The five song charts as a player learns them: they get harder from the first song to the last,
// they never rest long while the music plays, a part that repeats is charted the same, and the
// lanes follow the tune. The files are read as the game reads them; the rules that need the music
// (pitches, which bars repeat) look at the charts the generator builds from its scores.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "chart.hpp"
#include "chart_files.hpp"
#include "game/core/layout.hpp"
#include "music.hpp"

namespace {

const std::string data_dir = TAVLORIN_DATA_DIR;

struct FileNote {
    double t;
    int lane;
    double end;  // where its tail ends, for a long note
};

// The notes and long-note heads of a chart file in time order, with their lanes.
std::vector<FileNote> notes_of(const std::string& file) {
    static const char* names[3][5] = {{"obj_green", "obj_red", "obj_yellow", "obj_blue", "obj_orange"},
                                      {"hijau_panjang", "merah_panjang", "kuning_panjang", "biru_panjang",
                                       "orange_panjang"},
                                      {"garis_hijau", "garis_merah", "garis_kuning", "garis_biru", "garis_orange"}};
    std::vector<chart_files::Object> objs = chart_files::read(data_dir + "/" + file).objects;
    std::stable_sort(objs.begin(), objs.end(), [](const auto& a, const auto& b) { return a.x < b.x; });
    std::vector<FileNote> out;
    std::map<int, size_t> last_head;
    for (const chart_files::Object& o : objs)
        for (int k = 0; k < 3; ++k)
            for (int lane = 0; lane < 5; ++lane) {
                if (o.name != names[k][lane]) continue;
                const double t = layout::seconds_for_note_x(o.x);
                if (k == 2) {
                    if (last_head.count(lane)) out[last_head[lane]].end = t;
                    continue;
                }
                out.push_back({t, lane, t});
                if (k == 1) last_head[lane] = out.size() - 1;
                else last_head.erase(lane);
            }
    return out;
}

struct Shape {
    double per_second = 0, peak_2s = 0, chord_share = 0;
    int lanes_used = 0, chords = 0, three_chords = 0;
    double first = 0, last = 0;
};

Shape shape_of(const std::vector<FileNote>& n) {
    Shape s;
    if (n.empty()) return s;
    s.first = n.front().t;
    s.last = n.back().t;
    s.per_second = n.size() / (s.last - s.first);
    size_t best = 0;
    for (size_t i = 0, j = 0; i < n.size(); ++i) {
        while (n[i].t - n[j].t >= 2.0 - 1e-9) ++j;
        best = std::max(best, i - j + 1);
    }
    s.peak_2s = best / 2.0;
    bool used[5] = {};
    int moments = 0;
    for (size_t i = 0; i < n.size();) {
        size_t j = i;
        while (j < n.size() && std::fabs(n[j].t - n[i].t) < 1e-6) used[n[j++].lane] = true;
        ++moments;
        if (j - i >= 2) ++s.chords;
        if (j - i >= 3) ++s.three_chords;
        i = j;
    }
    for (bool u : used) s.lanes_used += u;
    s.chord_share = double(s.chords) / moments;
    return s;
}

struct Ramp {
    const char* label;
    const char* file;
    double min_per_s, max_per_s;  // notes a second over the charted span
    double max_peak, min_peak;    // the busiest two seconds, notes a second
    int lanes;                    // lanes the chart uses, from green up
    bool chords;
};

const Ramp ramp[] = {
    {"MUSIC 1", "small.ini", 1.2, 1.5, 4.0, 0.0, 3, false},
    {"MUSIC 2", "melodic.ini", 1.6, 2.2, 99, 0.0, 4, false},
    {"MUSIC 3", "rock.ini", 3.0, 3.4, 99, 0.0, 5, true},
    {"MUSIC 4", "dream.ini", 3.0, 3.6, 99, 0.0, 5, true},
    {"MUSIC 5", "fast.ini", 4.5, 5.2, 99, 7.0, 5, true},
};

TEST(ContentRamp, EachSongIsBusierThanTheOneBefore) {
    double prev_rate = 0, prev_share = -1;
    for (const Ramp& r : ramp) {
        const std::vector<FileNote> n = notes_of(r.file);
        ASSERT_GT(n.size(), 50u) << r.label;
        const Shape s = shape_of(n);
        EXPECT_GE(s.per_second, r.min_per_s) << r.label;
        EXPECT_LE(s.per_second, r.max_per_s) << r.label;
        EXPECT_LE(s.peak_2s, r.max_peak) << r.label;
        EXPECT_GE(s.peak_2s, r.min_peak) << r.label;
        EXPECT_GT(s.per_second, prev_rate) << r.label;
        prev_rate = s.per_second;
        EXPECT_EQ(s.lanes_used, r.lanes) << r.label;
        for (const FileNote& f : n) EXPECT_LT(f.lane, r.lanes) << r.label << " at " << f.t << " s";
        if (!r.chords) {
            EXPECT_EQ(s.chords, 0) << r.label;
        } else {
            // two-lane chords take a growing share of the moments; three-lane ones only at the end
            EXPECT_GT(s.chord_share, prev_share) << r.label;
            prev_share = s.chord_share;
        }
        EXPECT_EQ(s.three_chords > 0, std::string(r.label) == "MUSIC 5") << r.label;
    }
}

// Short stretches of the decoded music are checked for quiet in the onset test; here the charts
// alone: the first note soon after the music starts, and never a long rest between notes.
TEST(ContentRamp, NotesComeEarlyAndNeverRestLong) {
    for (const Ramp& r : ramp) {
        const std::vector<FileNote> n = notes_of(r.file);
        ASSERT_FALSE(n.empty()) << r.label;
        // the scores start on their first beat
        EXPECT_LE(n.front().t, 4.0) << r.label;
        double busy_until = n.front().end;  // a long note is played until its tail ends
        for (size_t i = 1; i < n.size(); ++i) {
            EXPECT_LE(n[i].t - busy_until, 4.0) << r.label << ": nothing to play after " << busy_until << " s";
            busy_until = std::max(busy_until, n[i].end);
        }
    }
}

TEST(ContentRamp, OneLaneIsNeverPressedTwiceWithinAThirdOfASecond) {
    for (const Ramp& r : ramp) {
        std::map<int, double> busy_until;
        for (const FileNote& n : notes_of(r.file)) {
            auto it = busy_until.find(n.lane);
            if (it != busy_until.end()) {
                EXPECT_GE(n.t - it->second, 0.3 - 1e-3) << r.label << ": lane " << n.lane << " at " << n.t << " s";
            }
            busy_until[n.lane] = n.end;
        }
    }
}

// --- the charts the generator builds, with their music ----------------------------------------

struct Built {
    music::Song song;
    chart::Chart chart;
};

const std::vector<Built>& built() {
    static const std::vector<Built> all = [] {
        std::vector<Built> out;
        for (music::Song& s : music::songs()) {
            chart::Chart c = chart::build(s.score, s.style);
            out.push_back({std::move(s), std::move(c)});
        }
        return out;
    }();
    return all;
}

TEST(ContentCharts, TheGeneratorsChartsAreTheFiles) {
    for (const Built& b : built()) {
        const std::vector<FileNote> n = notes_of(b.song.chart);
        size_t notes = 0;
        for (const chart::Entry& e : b.chart.entries) notes += e.kind == chart::Kind::normal || e.kind == chart::Kind::head;
        EXPECT_EQ(n.size(), notes) << b.song.label;
    }
}

TEST(ContentCharts, ARepeatedPartIsChartedTheSameEachTime) {
    for (const Built& b : built()) {
        const music::Score& s = b.song.score;
        // notes of each part, as (time from the part's start, lane, long or not)
        struct Rel {
            double t;
            int lane;
            bool head;
        };
        std::vector<std::vector<Rel>> by_part(s.parts.size());
        for (const chart::Entry& e : b.chart.entries) {
            if (e.kind != chart::Kind::normal && e.kind != chart::Kind::head) continue;
            ASSERT_GE(e.part, 0) << b.song.label;
            by_part[e.part].push_back({e.t - s.seconds(s.parts[e.part].beat), e.lane, e.kind == chart::Kind::head});
        }
        std::map<std::string, size_t> first;
        int repeats = 0;
        for (size_t k = 0; k < s.parts.size(); ++k) {
            auto [it, fresh] = first.emplace(s.parts[k].name, k);
            if (fresh) continue;
            ++repeats;
            // every note of the first time is there again, at the same place and lane
            for (const Rel& a : by_part[it->second]) {
                const bool found = std::any_of(by_part[k].begin(), by_part[k].end(), [&](const Rel& c) {
                    return std::fabs(c.t - a.t) < 0.002 && c.lane == a.lane && c.head == a.head;
                });
                EXPECT_TRUE(found) << b.song.label << ", " << s.parts[k].name << " again at bar "
                                   << s.parts[k].beat / 4 << ": the note " << a.t << " s in (lane " << a.lane
                                   << ") is missing or moved";
            }
        }
        EXPECT_GT(repeats, 0) << b.song.label << " repeats no part";
    }
}

// The first note of each moment (a chord's added notes aside), in time order, per part.
std::vector<std::vector<const chart::Entry*>> melody_notes(const Built& b) {
    std::vector<std::vector<const chart::Entry*>> out(b.song.score.parts.size());
    for (const chart::Entry& e : b.chart.entries)
        if ((e.kind == chart::Kind::normal || e.kind == chart::Kind::head) && !e.partner) out[e.part].push_back(&e);
    return out;
}

TEST(ContentCharts, LanesFollowTheTune) {
    for (const Built& b : built()) {
        const int top = b.song.style.lanes - 1;
        int moves = 0, along = 0, repeats = 0, same_lane = 0;
        // where each long note's tail ends: its lane is free again only after that
        std::map<std::pair<double, int>, double> tail_end;
        for (const chart::Entry& e : b.chart.entries)
            if (e.kind == chart::Kind::segment) {
                double& end = tail_end[{e.t, e.lane}];
                end = std::max(end, layout::seconds_for_note_x(e.x));
            }
        for (const auto& part : melody_notes(b)) {
            for (size_t i = 1; i < part.size(); ++i) {
                const chart::Entry& a = *part[i - 1];
                const chart::Entry& c = *part[i];
                if (!a.midi || !c.midi || c.t - a.t > 0.9) continue;  // a drum accent, or a new phrase
                const int dp = c.midi - a.midi, dl = c.lane - a.lane;
                if (dp == 0) {
                    // a repeated pitch keeps its lane when there is time to press it again
                    auto tail = tail_end.find({a.t, a.lane});
                    const double free_at = tail == tail_end.end() ? a.t : tail->second;
                    if (c.t - free_at >= 0.3) {
                        ++repeats;
                        same_lane += dl == 0;
                    }
                    continue;
                }
                // at the edge of the highway the tune cannot go further
                if ((dp > 0 && a.lane == top) || (dp < 0 && a.lane == 0)) continue;
                ++moves;
                along += (dp > 0) == (dl > 0) && dl != 0;
            }
        }
        ASSERT_GT(moves, 40) << b.song.label;
        EXPECT_GE(along, 0.95 * moves) << b.song.label << ": " << along << " of " << moves << " steps follow the tune";
        if (repeats > 0) {
            EXPECT_GE(same_lane, 0.9 * repeats) << b.song.label;
        }
    }
}

TEST(ContentCharts, NoStaircaseLongerThanSixSteps) {
    for (const Built& b : built()) {
        int run = 0, dir = 0, longest = 0;
        const chart::Entry* prev = nullptr;
        for (const chart::Entry& e : b.chart.entries) {
            if ((e.kind != chart::Kind::normal && e.kind != chart::Kind::head) || e.partner) continue;
            if (prev) {
                const int d = e.lane - prev->lane;
                if (std::abs(d) == 1) {
                    run = dir == d ? run + 1 : 1;
                    dir = d;
                } else {
                    run = 0;
                    dir = 0;
                }
                longest = std::max(longest, run);
            }
            prev = &e;
        }
        EXPECT_LE(longest, 6) << b.song.label;
    }
}

}  // namespace

// A song whose verse repeats between bridges, every `period`-th beat an accented lead note (a
// chord): the combo of a repeat lands on the milestones differently from the first time, so some
// chords must give up a note. Each milestone costs at most one chord note, no chord steps the combo
// over a milestone, and a repeat keeps every note of the first time.
TEST(ContentCharts, ChordsGiveUpANoteOnlyWhereAMilestoneNeedsIt) {
    for (int period : {2, 3, 4, 6}) {
        SCOPED_TRACE("a chord every " + std::to_string(period) + " beats");
        music::Score s;
        s.name = "fixture";
        s.bpm = 120;
        double beat = 8;
        int chords_wanted = 0;
        for (const char* name : {"verse", "bridge", "verse", "bridge", "verse", "verse", "bridge", "verse"}) {
            const double len = std::string(name) == "verse" ? 32 : 16;
            s.parts.push_back({beat, len, name});
            for (int k = 0; k + 1 < len; ++k) {
                const bool accent = k % period == 0;
                s.cues.push_back({beat + k, 0.5, 60 + (k % 4) * 2, music::CueKind::lead, accent});
                chords_wanted += accent;
            }
            beat += len;
        }
        s.beats = beat + 8;
        const music::ChartStyle style{.lanes = 5, .min_gap_s = 0.2, .hold_min_beats = 4, .holds_block = false,
                                      .chords = 2, .lead_chords = true, .adjacent_chords = true};
        const chart::Chart c = chart::build(s, style);

        // the combo after each group of notes at one X, as the game sees it once a frame
        int combo = 0;
        double x = -1;
        int milestones_stepped_over = 0, group_start = 0;
        for (const chart::Entry& e : c.entries) {
            if (e.kind != chart::Kind::normal && e.kind != chart::Kind::head) continue;
            if (e.x != x) {
                if (combo / 20 != group_start / 20 && combo % 20 != 0) ++milestones_stepped_over;
                group_start = combo;
                x = e.x;
            }
            ++combo;
        }
        if (combo / 20 != group_start / 20 && combo % 20 != 0) ++milestones_stepped_over;
        EXPECT_EQ(milestones_stepped_over, 0);
        EXPECT_LE(chords_wanted - c.chords, c.notes / 20) << c.chords << " of " << chords_wanted << " chords kept";

        // the repeats: every note of a part's first time again, at the same offset and lane
        std::map<std::string, std::vector<std::pair<double, int>>> first;
        std::vector<std::vector<std::pair<double, int>>> by_part(s.parts.size());
        for (const chart::Entry& e : c.entries)
            if (e.kind == chart::Kind::normal && e.part >= 0)
                by_part[static_cast<size_t>(e.part)].push_back({e.t - s.seconds(s.parts[e.part].beat), e.lane});
        for (size_t k = 0; k < s.parts.size(); ++k) {
            auto [it, fresh] = first.emplace(s.parts[k].name, by_part[k]);
            if (fresh) continue;
            for (const auto& [t, lane] : it->second) {
                const bool kept = std::any_of(by_part[k].begin(), by_part[k].end(), [&](const auto& n) {
                    return std::fabs(n.first - t) < 1e-6 && n.second == lane;
                });
                EXPECT_TRUE(kept) << s.parts[k].name << " at beat " << s.parts[k].beat << ": " << t << " s, lane " << lane;
            }
        }
    }
}
