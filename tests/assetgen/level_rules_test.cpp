// The four levels of each of the five songs, as the generator builds them and as the files hold
// them: how busy each level is, which lanes and chords it asks for, that a part that repeats is
// charted the same, that the lanes never climb a long staircase, and that the game counts the same
// flawless score the generator did.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "chart.hpp"
#include "sections.hpp"
#include "game/core/layout.hpp"
#include "game/core/levels.hpp"
#include "game/core/song_levels.hpp"
#include "music.hpp"

namespace {

const std::string data_dir = TAVLORIN_DATA_DIR;

// What a level asks of the hands.
struct LevelRule {
    double min_per_s, max_per_s;  // notes a second over the charted span
    int lanes;
    double max_chord_share;       // of the chart's moments
    bool three_lane_chords;
    double min_peak_2s;           // notes a second in the chart's busiest two seconds
};
const LevelRule rules[levels::count] = {
    {1.2, 2.0, 3, 0.0, false, 0},   // easy: three lanes, no chords
    {2.0, 3.0, 4, 0.10, false, 0},  // medium: four lanes, two-lane chords rare
    {3.0, 4.5, 5, 1.0, false, 0},   // hard: five lanes, two-lane chords
    {4.5, 7.5, 5, 1.0, true, 9.0},  // expert: three-lane chords allowed, and a peak a player feels
};

struct Built {
    music::Song song;
    int level;
    std::string file;
    chart::Chart chart;
};

const std::vector<Built>& built() {
    static const std::vector<Built> all = [] {
        std::vector<Built> out;
        for (music::Song& s : music::songs())
            for (int level = 0; level < levels::count; ++level) {
                const music::ChartStyle& style = s.levels[static_cast<size_t>(level)];
                chart::Chart c = chart::build(s.score, style);
                out.push_back({s, level, levels::chart_file(s.chart, static_cast<size_t>(s.index), level), std::move(c)});
            }
        return out;
    }();
    return all;
}

std::string name_of(const Built& b) {
    return std::string(b.song.label) + " " + levels::names[static_cast<size_t>(b.level)] + " (" + b.file + ")";
}

bool is_note(const chart::Entry& e) { return e.kind == chart::Kind::normal || e.kind == chart::Kind::head; }

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(ContentLevels, EveryLevelFileIsTheGeneratorsChart) {
    for (const Built& b : built()) {
        SCOPED_TRACE(name_of(b));
        EXPECT_EQ(read_text(data_dir + "/" + b.file), chart::to_ini(b.chart) + chart::section_lines(b.song.score));
        // The game measures the stars of a level against the flawless score the generator counts.
        EXPECT_EQ(game::flawless_score_of_chart(read_text(data_dir + "/" + b.file)), b.chart.flawless);
    }
}

TEST(ContentLevels, EachLevelIsAsBusyAndAsWideAsItsNameSays) {
    for (const Built& b : built()) {
        SCOPED_TRACE(name_of(b));
        const LevelRule& r = rules[b.level];
        const chart::Figures f = chart::figures(b.chart);
        EXPECT_GE(f.per_second, r.min_per_s);
        EXPECT_LE(f.per_second, r.max_per_s);
        EXPECT_GE(f.peak_2s, r.min_peak_2s);
        EXPECT_EQ(f.lanes_used, r.lanes);
        for (const chart::Entry& e : b.chart.entries)
            if (is_note(e)) {
                EXPECT_LT(e.lane, r.lanes) << "at " << e.t << " s";
            }
        int moments = 0;
        for (size_t i = 0; i < b.chart.entries.size(); ++i)
            moments += is_note(b.chart.entries[i]) && !b.chart.entries[i].partner;
        ASSERT_GT(moments, 50);
        EXPECT_LE(double(f.chords) / moments, r.max_chord_share + 1e-9) << f.chords << " chords";
        if (b.level >= levels::hard) {
            EXPECT_GT(f.chords, 0);
        }
        if (!r.three_lane_chords) {
            EXPECT_EQ(f.three_chords, 0);
        }
        // Never a long rest while the song plays on.
        EXPECT_LE(f.longest_rest_s, 4.0);
    }
}

// A chart rests where the music does and peaks where it plays hardest: the notes of its 4-bar
// blocks vary (as a coefficient of variation, at least as much as the sparest-varying human charts
// measured), and the song's loudest parts (its choruses, its solo) are charted denser than its
// softest ones (intros, breaks, bridges, outros), by the energy the score gives each part.
TEST(ContentLevels, DensityRisesAndFallsWithTheMusic) {
    for (const Built& b : built()) {
        SCOPED_TRACE(name_of(b));
        const music::Score& s = b.song.score;
        std::vector<double> times;
        double loud_notes = 0, soft_notes = 0;
        for (const chart::Entry& e : b.chart.entries) {
            if (!is_note(e)) continue;
            times.push_back(layout::seconds_for_note_x(e.x));
            ASSERT_GE(e.part, 0);
            const float energy = s.parts[static_cast<size_t>(e.part)].energy;
            loud_notes += energy >= 0.95f;
            soft_notes += energy < 0.85f;
        }
        ASSERT_FALSE(times.empty());
        std::sort(times.begin(), times.end());
        const double block_s = 16 * 60.0 / s.bpm;
        const size_t first = static_cast<size_t>(times.front() / block_s);
        std::vector<double> blocks(static_cast<size_t>(times.back() / block_s) + 1 - first, 0.0);
        for (double t : times) blocks[static_cast<size_t>(t / block_s) - first] += 1;
        double mean = 0, var = 0;
        for (double n : blocks) mean += n;
        mean /= static_cast<double>(blocks.size());
        for (double n : blocks) var += (n - mean) * (n - mean);
        const double cv = std::sqrt(var / static_cast<double>(blocks.size())) / mean;
        EXPECT_GE(cv, 0.19) << blocks.size() << " blocks of " << mean << " notes on average";

        double loud_s = 0, soft_s = 0;
        for (const music::Part& p : s.parts) {
            if (p.energy >= 0.95f) loud_s += s.seconds(p.beats);
            if (p.energy < 0.85f) soft_s += s.seconds(p.beats);
        }
        ASSERT_GT(loud_s, 0) << "no loud part";
        if (soft_s > 0) {
            EXPECT_GT(loud_notes / loud_s, soft_notes / soft_s) << "loud parts " << loud_notes << " notes in " << loud_s
                                                                << " s, soft parts " << soft_notes << " in " << soft_s << " s";
        }
    }
}

TEST(ContentLevels, EachLevelIsBusierThanTheOneBelow) {
    std::map<std::string, std::vector<chart::Figures>> by_song;
    for (const Built& b : built()) by_song[b.song.label].push_back(chart::figures(b.chart));
    for (const auto& [label, fs] : by_song) {
        ASSERT_EQ(fs.size(), 4u) << label;
        for (int level = 1; level < levels::count; ++level) {
            EXPECT_GT(fs[level].per_second, fs[level - 1].per_second) << label << " " << levels::names[level];
            EXPECT_GE(fs[level].peak_2s, fs[level - 1].peak_2s) << label << " " << levels::names[level];
        }
    }
}

TEST(ContentLevels, ChordsMostlyLieOnNeighbouringLanes) {
    for (const Built& b : built()) {
        int two = 0, adjacent = 0;
        const auto& es = b.chart.entries;
        for (size_t i = 0; i < es.size();) {
            std::vector<int> lanes;
            size_t j = i;
            while (j < es.size() && es[j].x == es[i].x) {
                if (is_note(es[j])) lanes.push_back(es[j].lane);
                ++j;
            }
            if (lanes.size() == 2) {
                ++two;
                adjacent += std::abs(lanes[0] - lanes[1]) == 1;
            }
            i = j;
        }
        if (two > 0) {
            EXPECT_GE(adjacent, 0.75 * two) << name_of(b) << ": " << adjacent << " of " << two << " adjacent";
        }
    }
}

TEST(ContentLevels, OneLaneIsNeverPressedTwiceWithinAThirdOfASecond) {
    for (const Built& b : built()) {
        std::map<int, double> busy_until;  // a lane is busy to the end of its long note's tail
        std::map<std::pair<double, int>, double> tail_end;
        for (const chart::Entry& e : b.chart.entries)
            if (e.kind == chart::Kind::segment) {
                double& end = tail_end[{e.t, e.lane}];
                end = std::max(end, layout::seconds_for_note_x(e.x));
            }
        for (const chart::Entry& e : b.chart.entries) {
            if (!is_note(e)) continue;
            auto it = busy_until.find(e.lane);
            if (it != busy_until.end()) {
                EXPECT_GE(e.t - it->second, 0.3 - 1e-3) << name_of(b) << ": lane " << e.lane << " at " << e.t << " s";
            }
            auto tail = tail_end.find({e.t, e.lane});
            busy_until[e.lane] = tail == tail_end.end() ? e.t : tail->second;
        }
    }
}

TEST(ContentLevels, ARepeatedPartIsChartedTheSameAtEveryLevel) {
    for (const Built& b : built()) {
        const music::Score& s = b.song.score;
        struct Rel {
            double t;
            int lane;
            bool head;
        };
        std::vector<std::vector<Rel>> by_part(s.parts.size());
        for (const chart::Entry& e : b.chart.entries) {
            if (!is_note(e)) continue;
            ASSERT_GE(e.part, 0) << name_of(b);
            by_part[e.part].push_back({e.t - s.seconds(s.parts[e.part].beat), e.lane, e.kind == chart::Kind::head});
        }
        std::map<std::string, size_t> first;
        for (size_t k = 0; k < s.parts.size(); ++k) {
            auto [it, fresh] = first.emplace(s.parts[k].name, k);
            if (fresh) continue;
            // a later time may add notes, never move or drop one
            for (const Rel& a : by_part[it->second]) {
                const bool found = std::any_of(by_part[k].begin(), by_part[k].end(), [&](const Rel& c) {
                    return std::fabs(c.t - a.t) < 0.002 && c.lane == a.lane && c.head == a.head;
                });
                EXPECT_TRUE(found) << name_of(b) << ", " << s.parts[k].name << " again at bar " << s.parts[k].beat / 4
                                   << ": the note " << a.t << " s in (lane " << a.lane << ") is missing or moved";
            }
        }
    }
}

TEST(ContentLevels, NoStaircaseLongerThanSixStepsAtAnyLevel) {
    for (const Built& b : built()) {
        int run = 0, dir = 0, longest = 0;
        const chart::Entry* prev = nullptr;
        for (const chart::Entry& e : b.chart.entries) {
            if (!is_note(e) || e.partner) continue;
            if (prev) {
                const int d = e.lane - prev->lane;
                run = std::abs(d) == 1 ? (dir == d ? run + 1 : 1) : 0;
                dir = std::abs(d) == 1 ? d : 0;
                longest = std::max(longest, run);
            }
            prev = &e;
        }
        EXPECT_LE(longest, 6) << name_of(b);
    }
}

}  // namespace
