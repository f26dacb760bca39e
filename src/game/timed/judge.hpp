// The timed judge: notes at their times in ms, presses at their own times, judgements back. No
// world and no drawing, so that every rule of timed play can be shown with numbers alone.
#pragma once
#include <array>
#include <optional>
#include <vector>

namespace game::timed {

constexpr int lanes = 5;
// A note of this lane is an open note: a press of any lane takes it, and while it is a long note
// any lane held holds it (the room asks hold_frame and release of this lane for that).
constexpr int open_lane = lanes;

// Windows, as distances in ms from a note's time (either side).
constexpr double perfect_ms = 40;
constexpr double great_ms = 80;
constexpr double good_ms = 120;
// A press this far before the lane's next note, with nothing nearer, misses it: mashing loses.
constexpr double early_miss_ms = 160;
// Two notes of one lane closer than this cannot be told apart by two presses.
constexpr double same_lane_gap_ms = 40;

constexpr double perfect_points = 50;
constexpr double great_points = 35;
constexpr double good_points = 20;
// Each frame a long note is held to its tail, times the multiplier.
constexpr double sustain_points_per_frame = 5;
constexpr int notes_per_step = 10;  // the multiplier rises by one every ten notes in a row
constexpr int max_multiplier = 4;

struct Note {
    int lane = 0;
    double ms = 0;       // when it is level with the tab
    double tail_ms = 0;  // a long note's end; at or before `ms` for a normal note
    bool is_long() const { return tail_ms > ms; }
};

enum class Word { perfect, great, good, miss };

struct Judgement {
    int lane = 0;
    int note = 0;  // index into the judge's notes
    Word word = Word::miss;
    // How far from the note's time the press came (negative early); none for a note that passed
    // unhit.
    std::optional<double> offset_ms;
    double points = 0;  // what this judgement added to the score
    int combo = 0;      // after it
    int multiplier = 1;
    double score = 0;   // the running score after it
    bool early_miss() const { return word == Word::miss && offset_ms.has_value(); }
};

const char* word_name(Word w);  // "perfect", "great", "good", "miss"
// The word for a hit that far from its note, or miss beyond the good window.
Word word_for(double offset_ms);
double points_for(Word w);
int multiplier_for(int combo);

class Judge {
public:
    // Notes in any order; each lane's are judged in time order.
    explicit Judge(std::vector<Note> notes);

    // A press of the lane at `ms` (0 to 4), which may take the lane's notes or the open notes.
    // First every note whose window closed before `ms` is missed.
    // Returns the judgements in order (the misses, then the press's own hit or early miss, if any).
    std::vector<Judgement> press(int lane, double ms);
    // Letting go ends a long note being held (no miss: it scored what was held).
    void release(int lane);
    // Time has come to `ms`: notes whose window has closed are missed, in time order.
    std::vector<Judgement> advance(double ms);
    // One frame at `ms` with the lane held: a long note held since its head scores until its tail.
    // Returns the points added.
    double hold_frame(int lane, double ms);

    const std::vector<Note>& notes() const { return notes_; }
    bool judged(int note) const { return state_[static_cast<size_t>(note)] != State::waiting; }
    // The lane's first note not judged yet, in time order, if any (its index).
    std::optional<int> next_note(int lane) const;
    // The long note being held on the lane, if any (its index).
    std::optional<int> holding(int lane) const;
    int combo() const { return combo_; }
    int longest_combo() const { return longest_; }
    int multiplier() const { return multiplier_for(combo_); }
    double score() const { return score_; }
    // Every note judged.
    bool finished() const;

    struct Counts {
        int perfect = 0, great = 0, good = 0, miss = 0, early_miss = 0;
    };
    const Counts& counts() const { return counts_; }

private:
    enum class State { waiting, hit, missed };
    Judgement judge(int note, Word w, std::optional<double> offset_ms);
    std::vector<Note> notes_;
    std::vector<State> state_;
    // By lane, the open notes last.
    std::array<std::vector<int>, lanes + 1> by_lane_;  // note indices in time order
    std::array<size_t, lanes + 1> next_{};              // first note of the lane not yet judged
    std::array<std::optional<int>, lanes + 1> held_;    // long note held since its head
    std::vector<int> by_time_;                      // every note in time order, for misses
    size_t next_miss_ = 0;
    int combo_ = 0, longest_ = 0;
    double score_ = 0;
    Counts counts_;
};

// Stars for a score against the flawless one: 1 to 5 at 20, 40, 60, 75 and 90 %.
int stars_for(double score, double flawless);

// The score of a flawless run: every note PERFECT on its time and every long note held to its
// tail, a frame every `frame_ms`.
double flawless_score(const std::vector<Note>& notes, double frame_ms);

}  // namespace game::timed
