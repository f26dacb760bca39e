// Writing scores by sections: a key, a chord per bar, drum grooves, bass and comping patterns and
// melodies in a compact text notation. A section lays down drums, bass, chords, arpeggios and lead
// at the composer's bar cursor and records the chart cues of what it lays down.
//
// Melody notation: tokens separated by blanks (bar lines `|` are ignored), each DEGREE/LENGTH with
// the length in sixteenths. DEGREE is 1..7 of the key's scale, with `'` (octave up) or `,` (octave
// down) after it, `#` or `b` before it; `r` is a rest; a trailing `*` marks an accent.
// Chords: one token per bar (`_` splits a bar in halves): a degree, then `+` (major third), `-`
// (minor third) or `7` (add the seventh); a leading `b` lowers the root (b7 = the flat seventh).
// Patterns are 16 characters per bar (sixteenths).
#pragma once
#include <stdexcept>
#include <string>
#include <vector>

#include "music.hpp"

namespace music {

struct Groove {
    const char* kick;   // x hit, X accent
    const char* snare;  // x snare, X accent, g ghost, c clap, r rim
    const char* hat;    // x closed, X accent, o open, s shaker
};

struct Section {
    const char* part = nullptr;   // the name shared by the repeats of this music; none: unique
    int bars = 4;
    const char* chords = "1";
    int groove = -1;            // index in the composer's grooves; -1: no drums
    const char* bass = nullptr;   // R root, O octave, F fifth, T third, '-' hold, '.' rest
    const char* comp = nullptr;   // x strike the chord, '-' hold, '.' rest; "pad": one chord per bar
    const char* arp = nullptr;    // 0..5: chord tone (root, third, fifth, and an octave up), '.' rest
    const char* melody = nullptr;
    const char* riff = nullptr;   // a melody line played by the riff voice (power chords on a guitar)
    bool fill = false;            // a drum fill over the last two beats
    bool crash = false;           // a crash on the first beat (and an accent cue)
    float energy = 1.0f;
    bool melody_cues = true;
    bool riff_cues = true;        // arpeggio and riff notes as chart cues
    bool comp_cues = false;       // comping strikes as chart cues
    bool pad = false;             // a sustained pad chord under every bar
    int transpose = 0;            // semitones every pitched note of the section is moved by
    // The fill's own figure over the last bar, when not the toms' roll: 16 steps, '-' the groove
    // plays on, '.' silence, s snare, S a hard snare, h high tom, l low tom, k kick, r rim,
    // c clap, o open hat, x crash (each a cue a busier chart may take)
    const char* fill_figure = nullptr;
    int crash_every = 0;          // with crash, again every this many bars (0: only the first)
};

struct Key {
    int tonic;  // MIDI note of degree 1 in the base octave
    bool minor;
};

class Composer {
public:
    Composer(Score& score, Key key) : s_(score), key_(key) {}

    std::vector<Groove> grooves;
    int lead = -1, bass = -1, comp = -1, arp = -1, riff = -1, pad = -1;  // voice indices
    int lead_octave = 12, bass_octave = -12, comp_centre = 60, arp_octave = 12;
    bool power_chords = false;  // comp strikes play one power-chord note on the root (a rock guitar)

    int voice(const Voice& v) {
        s_.voices.push_back(v);
        return static_cast<int>(s_.voices.size()) - 1;
    }
    double bar_beat() const { return bar_ * 4.0; }
    int bar() const { return bar_; }

    void section(const Section& sec);
    void finish(int ring_bars = 1) { s_.beats = (bar_ + ring_bars) * 4.0; }

    // Degree (1-based, any octave) to MIDI in the base octave of the key.
    int pitch(int degree, int accidental = 0) const;

private:
    struct Chord {
        int tones[4];  // semitones above the tonic: root, third, fifth, seventh (or -100)
    };
    Chord chord(const std::string& token) const;
    void melody_line(const char* text, double start, int voice, int octave, float vel, bool cues, CueKind kind,
                     int bars);

    Score& s_;
    Key key_;
    int bar_ = 0;
    unsigned counter_ = 0;
};

}  // namespace music
