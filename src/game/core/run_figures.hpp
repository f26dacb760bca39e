// What a run leaves for its results screen beyond the counters of the game state (each hit's
// timing, the longest combo, strict mode's empty presses), and the player's play options. None of
// it is a global of the game state: dumps and traces stay as they were.
#pragma once
#include <algorithm>
#include <array>
#include <vector>

namespace game {

struct PlayOptions {
    // A press that meets no note breaks the combo and counts as a miss in the results' figures.
    bool strict = false;
    // Frames drawn between logic frames in a window and in the browser (the settings' choice;
    // --no-smooth turns it off for one run).
    bool smooth = true;
    // The style: the five songs' own rules (classic), or presses judged on time (timed).
    bool timed = false;
    // Timed play's note speed: how many units a frame the highway is drawn travelling. Only the
    // drawing follows it; notes are judged on their times whatever it is.
    static constexpr int min_note_speed = 2, max_note_speed = 8, default_note_speed = 5;
    int note_speed = default_note_speed;
};


struct RunFigures {
    static constexpr int lanes = 5;
    static constexpr long no_press = -1;

    bool strict = false;     // strict mode was on when the song started
    bool timed = false;      // the song is judged on time
    bool retry = false;      // RETRY on the results asked for the same song again
    double best_before = 0;  // the best score to beat, as it stood when the song started
    bool best_not_saved = false;  // the run's new best could not be stored
    bool may_be_best = true;      // false for a watched replay or a practice play, which are no bests
    // For every hit of a note or a long-note head: how far the note stood from the tab's centre,
    // in ms; negative is early (the tab had not reached the note yet), positive late.
    std::vector<double> offsets_ms;
    double longest_combo = 0;
    double empty_presses = 0;  // strict mode: presses that met no note
    // Strict mode: the frame of each lane's press that has not met a note yet.
    std::array<long, lanes> open_press{no_press, no_press, no_press, no_press, no_press};

    // Timed runs: the judgements, and the score a flawless run would reach.
    struct TimedCounts {
        double perfect = 0, great = 0, good = 0, miss = 0, early_miss = 0;
    } timed_counts;
    double flawless_score = 0;

    void reset(bool strict_on, double best, bool timed_on = false) {
        *this = RunFigures{};
        strict = strict_on;
        timed = timed_on;
        best_before = best;
    }
    void hit(double offset_ms, double combo) {
        offsets_ms.push_back(offset_ms);
        longest_combo = std::max(longest_combo, combo);
    }
    double mean_offset_ms() const {
        if (offsets_ms.empty()) return 0;
        double sum = 0;
        for (double o : offsets_ms) sum += o;
        return sum / static_cast<double>(offsets_ms.size());
    }
    // Hits among every note met or missed and, in strict mode, every empty press (a miss of the
    // strict rules), in percent.
    double hit_percent(double hits, double misses) const {
        const double all = hits + misses + empty_presses;
        return all > 0 ? 100 * hits / all : 0;
    }
    // Strict mode's own count of misses: the notes that reached the end line and the empty presses.
    double strict_misses(double misses) const { return misses + empty_presses; }
};

// How far a note stood from the tab's centre, in ms: the tab travels 2 pixels a frame.
constexpr double offset_ms_for(double tab_past_note_px, double target_fps) {
    return target_fps > 0 ? tab_past_note_px / 2 * 1000 / target_fps : 0;
}

}  // namespace game
