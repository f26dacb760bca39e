// Writing scores by sections: a section's own drum fill, a section in another key and crashes
// further into a section, as the songs use them to vary their repeats.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "composer.hpp"

namespace {

using music::Composer;
using music::Section;
using synth::Drum;

struct Written {
    music::Score score;
    int lead = -1, bass = -1, arp = -1;
};

// A small band: lead, bass, arpeggio and one groove (kick on 1 and 3, snare on 2 and 4, eighth hats).
Written write(const std::vector<Section>& sections) {
    Written w;
    Composer c(w.score, {60, false});
    w.lead = c.lead = c.voice({});
    w.bass = c.bass = c.voice({});
    w.arp = c.arp = c.voice({});
    c.grooves = {{"x.......x.......", "....x.......x...", "x.x.x.x.x.x.x.x."}};
    for (const Section& s : sections) c.section(s);
    c.finish();
    return w;
}

std::vector<std::pair<double, Drum>> hits_between(const music::Score& s, double from, double to) {
    std::vector<std::pair<double, Drum>> out;
    for (const music::Hit& h : s.hits)
        if (h.beat >= from - 1e-9 && h.beat < to - 1e-9) out.push_back({h.beat, h.drum});
    std::sort(out.begin(), out.end());
    return out;
}

TEST(ComposerSections, AFillFigurePlaysItsOwnHitsOverTheGrooveOfTheLastBar) {
    Section s{.bars = 2, .chords = "1", .groove = 0, .fill = true, .fill_figure = "--------s.h.lkS."};
    const Written w = write({s});
    // The first bar is the groove alone; the last keeps the groove on its '-' steps and plays
    // the figure's own drum on every other step, silence on '.'.
    const std::vector<std::pair<double, Drum>> want = {
        {4.0, Drum::kick}, {4.0, Drum::hat}, {4.5, Drum::hat}, {5.0, Drum::snare}, {5.0, Drum::hat},
        {5.5, Drum::hat},  {6.0, Drum::snare}, {6.5, Drum::tom_high}, {7.0, Drum::tom_low},
        {7.25, Drum::kick}, {7.5, Drum::snare}};
    auto got = hits_between(w.score, 4.0, 8.0);
    auto sorted_want = want;
    std::sort(sorted_want.begin(), sorted_want.end());
    EXPECT_EQ(got, sorted_want);
    // each hit of the figure is a fill cue, and only those
    std::vector<double> fill_cues;
    for (const music::Cue& q : w.score.cues)
        if (q.kind == music::CueKind::fill) fill_cues.push_back(q.beat);
    EXPECT_EQ(fill_cues, (std::vector<double>{6.0, 6.5, 7.0, 7.25, 7.5}));
}

TEST(ComposerSections, AFillFigureWithAStepItDoesNotKnowIsRefused) {
    Section s{.bars = 1, .chords = "1", .groove = 0, .fill = true, .fill_figure = "--------s.q....."};
    try {
        write({s});
        FAIL() << "the figure was taken";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("'q'"), std::string::npos) << e.what();
    }
}

TEST(ComposerSections, ASectionInAnotherKeyMovesEveryPitchAndTheNextIsBackInTheKey) {
    Section home{.bars = 1, .chords = "1", .bass = "R...............", .arp = "0.2.4...........", .melody = "1/4 3/4 5/8"};
    Section up = home;
    up.transpose = 2;
    const Written w = write({home, up, home});
    std::vector<int> bars[3];
    for (const music::Note& n : w.score.notes) bars[static_cast<int>(n.beat / 4)].push_back(n.midi + 1000 * n.voice);
    for (std::vector<int>& b : bars) std::sort(b.begin(), b.end());
    ASSERT_FALSE(bars[0].empty());
    ASSERT_EQ(bars[1].size(), bars[0].size());
    for (size_t i = 0; i < bars[0].size(); ++i) EXPECT_EQ(bars[1][i], bars[0][i] + 2) << "note " << i;
    EXPECT_EQ(bars[2], bars[0]);
    // the chart's cues move with the music
    for (const music::Cue& q : w.score.cues)
        if (q.kind == music::CueKind::lead && q.beat >= 4 && q.beat < 5) {
            EXPECT_EQ(q.midi, 60 + 12 + 2);
        }
}

TEST(ComposerSections, CrashesComeOnTheFirstBarAndThenEveryNthWhenAsked) {
    struct Case {
        int every;
        std::vector<double> crashes;
    };
    const Case cases[] = {{0, {0}}, {2, {0, 8, 16}}, {4, {0, 16}}};
    for (const Case& k : cases) {
        Section s{.bars = 6, .chords = "1", .groove = 0, .crash = true, .crash_every = k.every};
        const Written w = write({s});
        std::vector<double> crashes, accents;
        for (const music::Hit& h : w.score.hits)
            if (h.drum == Drum::crash) crashes.push_back(h.beat);
        for (const music::Cue& q : w.score.cues)
            if (q.kind == music::CueKind::accent && q.accent) accents.push_back(q.beat);
        EXPECT_EQ(crashes, k.crashes) << "every " << k.every;
        EXPECT_EQ(accents, k.crashes) << "every " << k.every;
    }
}

}  // namespace
