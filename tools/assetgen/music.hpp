// Scores: the notes, drum hits and chart cues of a piece, written once in code. The renderer turns a
// score into audio and the chart builder turns the same score's cues into a chart, so every chart
// note falls on a sound of the music.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "synth.hpp"

namespace music {

// power_guitar plays a power chord (root, fifth and octave) through one amp: one note per chord.
enum class Inst { lead, soft_lead, bell, pluck, epiano, pad, bass, sub_bass, guitar, power_guitar, organ };

struct Voice {
    Inst inst = Inst::lead;
    float gain = 0.3f, pan = 0.0f, reverb = 0.2f, echo = 0.0f;
    synth::Adsr env;
    double cutoff = 3000, cutoff_env = 0, env_decay = 0.3, q = 0.8;
    double detune = 0.08;   // semitones between the unison oscillators
    double vibrato = 0.0;   // depth in semitones, after the note has sounded a moment
    double drive = 1.0;     // pre-gain of the guitar's saturation
    int gm = -1;            // a General MIDI program (0-based) played from the SoundFont instead; -1: none
};

struct Note {
    double beat, len;  // in beats
    int midi;
    float vel;
    int voice;
};

struct Hit {
    double beat;
    synth::Drum drum;
    float vel;
};

// A moment of the music that a chart may turn into a note: a lead note (pitch and length, so that
// long notes follow held melody notes), a riff or arpeggio note, a drum accent, or a hit of a drum
// fill (which only the busiest levels chart).
enum class CueKind { lead, riff, accent, fill };
struct Cue {
    double beat, len;
    int midi;
    CueKind kind;
    bool accent;  // a strong moment (downbeat with a crash, a chorus hit): a chord candidate
    bool extra = false;  // backing a song's own chart leaves alone, which its busier levels may take
};

// A stretch of the score laid down by one section; sections with the same name repeat the same
// music (a later one may add to it), so their charts must match.
struct Part {
    double beat, beats;
    std::string name;
    float energy = 1.0f;  // how hard the music plays here (the section's energy)
};

struct Score {
    std::string name;
    double bpm = 120;
    double beats = 0;          // length of the music in beats; the audio adds a ring-out tail
    double tail_seconds = 2.5;
    std::vector<Voice> voices;
    std::vector<Note> notes;
    std::vector<Hit> hits;
    std::vector<Cue> cues;
    std::vector<Part> parts;
    float drum_gain = 0.5f;
    float drum_tone = 1.0f;
    float reverb_room = 0.6f, reverb_damp = 0.4f, reverb_wet = 1.0f;
    double echo_beats = 0.75;
    float echo_feedback = 0.35f;
    float target_rms = 0.2f;  // -14 dBFS
    float ceiling = 0.76f;    // the limiter's, -2.4 dBFS: the Ogg encoding adds up to a decibel or so
    bool loop = false;  // rendered so that the end flows into the start (the menu loop)
    bool mono = false;  // written as one channel (the short pieces)

    double seconds(double beat) const { return beat * 60.0 / bpm; }
    double length_seconds() const { return loop ? seconds(beats) : seconds(beats) + tail_seconds; }
};

// How a song's chart is made from its cues. Every section is charted on its own, from its own
// cues only, so that a section that repeats is charted the same each time.
struct ChartStyle {
    int lanes = 5;              // the lanes used, from green up
    double min_gap_s = 0.3;     // between two chart moments (chords are one moment)
    double hold_min_beats = 2;  // lead notes at least this long become long notes
    bool holds_block = true;    // nothing else is played while a long note is held
    double riff_grid = 0;       // riff and arpeggio cues on this grid (beats) are charted; 0: none
    double riff_grid_alone = 0; // the grid in parts without a lead line (0: riff_grid)
    bool riffs_under_lead = false;  // riff cues are charted while a lead note sounds, too
    bool accents = false;       // drum accents are charted too
    int chords = 0;             // 0: none; 2: accents become two-lane chords; 3: crash accents three-lane
    bool lead_chords = false;   // accented lead notes become chords too
    double chord_grid = 0;      // so does every note on this grid (beats: 4 a bar's first beat); 0: none
    bool grid_chords_riffs = false;  // chord_grid takes riff and arpeggio notes too, not only the lead's
    bool downbeat_triads = false;  // with grid_chords_riffs, every bar's downbeat a three-lane chord
    bool fills = false;         // the hits of drum fills are charted too
    bool extra_cues = false;    // so are the arpeggios and chords the default level leaves alone
    bool adjacent_chords = false;  // a two-lane chord takes the neighbouring lane (else two lanes over)
    // The chart follows the music's energy: a part that plays softer than thin_below (an intro, a
    // break, a bridge) takes its riff on twice the grid, no drum accents, fills or grid chords and
    // its moments further apart; a part that plays at dense_from or harder (a chorus, a solo) takes
    // its riff on half the grid and its fills. 0: off.
    bool beat_triads = false;  // in the densest parts, a lead note's chord on a half bar takes three lanes
    float thin_below = 0;
    float dense_from = 0;
    double dense_chord_grid = 0;  // the chord grid in the densest parts (a chorus, a solo); 0: chord_grid
    // a two-lane chord's second lane only on the side away from the tune's next step (else no chord),
    // never on the side it steps to
    bool chords_clear_of_tune = false;
    int five_star = 0;          // the song's 5-star bound (the default level's); 0: none
};

struct Song {
    const char* sound;     // the sound's name
    const char* chart;     // the chart file of the default level
    const char* label;     // "MUSIC 1"
    Score score;
    ChartStyle style;      // the default level's
    // Every level's style, by levels::Level; the default level's is `style`.
    std::array<ChartStyle, 4> levels{};
    int default_level = 0;
    int index = 0;         // in the song list, 0 for MUSIC 1
};

// The five songs, MUSIC 1 to MUSIC 5.
std::vector<Song> songs();
Song song(int index);

// The short pieces: the six other song sounds, ostren_lagi and the menu loop bg_sound.
std::vector<Score> pieces();

// The effects: button_sound, combo_combo, start1 to start3, miss_note, pemberitahuan (mono).
struct Effect {
    std::string name;
    std::vector<float> samples;
};
std::vector<Effect> effects();

// Renders a score to stereo at synth::sample_rate, mastered (normalised loudness, never clipping).
struct RenderStats {
    float charted_db = 0;  // loudness of the charted part against the rest of the mix
};
// With `stems`, also the charted part alone and the rest alone (each with its own echo and reverb),
// mastered by the song's own gain at every sample, so that the two together sound as the song.
struct Stems {
    synth::Stereo charted, rest;
};
synth::Stereo render(const Score& score, RenderStats* stats = nullptr, Stems* stems = nullptr);

}  // namespace music
