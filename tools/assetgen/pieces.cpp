// The short pieces (the six other song sounds, ostren_lagi), the menu loop and the sound effects.
#include "composer.hpp"

namespace music {

namespace {

using synth::Adsr;

// Pieces and effects take two different routes. Each piece starts as a row in a table, which
// piece() turns into a Score by registering voices with a Composer, adding the body and a closing
// bar, and finishing; the menu loop drives a Composer directly. Those scores are returned
// unrendered. Effects skip the Composer: their notes and hits are listed by hand, rendered at once
// and mixed down to mono samples. Both routes build their voices with make().
Voice make(Inst inst, float gain, Adsr env, float reverb, float echo = 0.0f, float pan = 0.0f) {
    Voice v;
    v.inst = inst;
    v.gain = gain;
    v.env = env;
    v.reverb = reverb;
    v.echo = echo;
    v.pan = pan;
    return v;
}

// One row of the table in pieces(). The rock flag selects the backing and is independent of the
// lead: "flame" has rock backing under a synth lead.
struct PieceSpec {
    const char* name;
    double bpm;
    Key key;
    Inst lead;
    bool rock;
    Groove groove;
    // The groove, crash, pad and fill members are overwritten by piece(), so setting them in the
    // table has no effect.
    Section body;  // melody, chords and patterns; bars set the length
};

// The closing bar comes on top of the body: a 4-bar body makes 5 bars, or 20 beats, which at 112
// BPM last about 10.7 seconds before the tail.
Score piece(const PieceSpec& p) {
    Score s;
    s.name = p.name;
    s.bpm = p.bpm;
    s.drum_gain = 0.45f;
    s.tail_seconds = 1.8;
    // Besides describing the output, this makes render() drop its small random timing shifts, so
    // notes and hits fall exactly on their beats.
    s.mono = true;
    Composer c(s, p.key);
    Voice lead = make(p.lead, p.lead == Inst::guitar ? 0.1f : 0.2f, {0.006, 0.2, 0.75, 0.15}, 0.25f, 0.15f);
    lead.cutoff = 3000;
    // The filter opens to cutoff * (1 + cutoff_env) at the note's start and settles back: here
    // from 6000 Hz towards 3000 Hz.
    lead.cutoff_env = 1.0;
    // Read by render_note only for the two guitar instruments; other leads ignore it.
    lead.drive = 3.0;
    // In semitones. render_note starts it 0.18 seconds into a note and takes another 0.3 seconds
    // to reach full depth, so short notes stay straight.
    lead.vibrato = 0.2;
    c.lead = c.voice(lead);
    if (p.rock) {
        Voice g = make(Inst::power_guitar, 0.07f, {0.002, 0.1, 0.8, 0.06}, 0.12f, 0.0f, -0.3f);
        g.cutoff = 2300;
        g.drive = 5.0;
        c.comp = c.voice(g);
        c.power_chords = true;
        c.comp_centre = 52;
    } else {
        c.comp = c.voice(make(Inst::epiano, 0.13f, {0.004, 0.5, 0.5, 0.4}, 0.3f, 0.0f, -0.2f));
        Voice pad = make(Inst::pad, 0.06f, {0.3, 0.5, 0.8, 0.8}, 0.4f);
        pad.cutoff = 1500;
        c.pad = c.voice(pad);
    }
    // Registered for every piece, although only the rows with an arp pattern give it one.
    c.arp = c.voice(make(Inst::bell, 0.09f, {0.002, 0.1, 0.8, 0.4}, 0.35f, 0.25f, 0.3f));
    Voice bass = make(Inst::bass, 0.27f, {0.004, 0.15, 0.65, 0.06}, 0.02f);
    bass.cutoff = 700;
    // The bass filter starts at 700 * 2.8 = 1960 Hz and falls towards 700 Hz, which gives each
    // note its attack.
    bass.cutoff_env = 1.8;
    c.bass = c.voice(bass);
    // The only groove, hence index 0 in the body. The closing bar's -1 names no entry here.
    c.grooves = {p.groove};
    // The spec is const, so the shared settings go into a copy.
    Section body = p.body;
    body.groove = 0;
    body.crash = true;
    body.pad = !p.rock;
    body.fill = true;
    c.section(body);
    // a closing hit on the tonic
    c.section({.bars = 1, .chords = "1", .groove = -1, .bass = "R---------------", .comp = "x---------------",
               .melody = "1'/16", .crash = true, .energy = 0.9f, .pad = !p.rock});
    c.finish(0);
    return s;
}

}  // namespace

std::vector<Score> pieces() {
    std::vector<Score> out;
    // In each row the melody has as many bars, split by "|", as .bars says, and the lengths after
    // the slashes add up to 16 in each bar: 4+3+1+4+4 in the first. There is one chord per bar,
    // and the groove, bass, comp and arp patterns are 16 characters long. Keep these in step when
    // editing.
    const PieceSpec specs[] = {
        {"garuda_pancasila", 112, {58, false}, Inst::lead, false,
         {"x.......x.......", "....x.......x.xx", "x.x.x.x.x.x.x.x."},
         {.bars = 4, .chords = "1 4 5 1", .bass = "R...F...R...F...", .comp = "x...x...x...x...",
          .melody = "5,/4 1/3 1/1 1/4 2/4 | 3/6 4/2 3/4 1/4 | 2/4 3/4 4/4 5/4 | 3/8 2/4 r/4"}},
        {"buka_dikit_joss", 110, {52, true}, Inst::lead, false,
         {"x..x..x...x..x..", "....x.......x...", "x.xxx.xxx.xxx.xo"},
         {.bars = 4, .chords = "1 4 1 5+", .bass = "R..R..O.R..R.FO.", .comp = "..x...x...x..x..",
          .melody = "1'/2 r/2 7/2 1'/2 r/2 5/2 4/4 | 3/2 4/2 5/8 r/4 | 1'/2 r/2 7/2 1'/2 r/2 2'/2 1'/4 | 7/12 r/4"}},
        {"rock_bagimu_negri", 140, {57, true}, Inst::guitar, true,
         {"x.x...x.x.x...x.", "....X.......X...", "o.x.o.x.o.x.o.x."},
         {.bars = 6, .chords = "1 6 7 1 6 5+", .bass = "R.R.R.R.R.R.R.R.", .comp = "x.x.x.x.x.x.x.x.",
          .melody = "5/4 5/2 4/2 3/4 1/4 | 3/4 4/4 5/8 | 7/4 7/2 6/2 5/4 7/4 | 1'/12 r/4 | "
                    "3'/4 2'/4 1'/4 7/4 | #7/12 r/4"}},
        {"satu_nusa", 96, {60, false}, Inst::soft_lead, false,
         {"x.......x.......", "....r.......r...", "s.s.s.s.s.s.s.s."},
         {.bars = 4, .chords = "1 6 4 5", .bass = "R-------F-------", .comp = "x---x---x---x---",
          .melody = "3/4 5/4 6/4 5/4 | 3/8 1/8 | 2/4 3/4 4/4 6/4 | 5/12 r/4"}},
        {"flame", 150, {50, true}, Inst::lead, true,
         {"x.x.x.x.x.x.x.x.", "....X.......X...", "x.x.x.x.x.x.x.x."},
         {.bars = 6, .chords = "1 b7 6 5+ 1 5+", .bass = "R.O.R.O.R.O.R.O.", .comp = "x.x.x.x.x.x.x.x.",
          .melody = "1'/2 2'/2 3'/2 5'/2 3'/4 2'/4 | 1'/4 7/4 6/4 5/4 | 6/2 7/2 1'/2 3'/2 1'/4 6/4 | "
                    "#7/12 r/4 | 5'/2 4'/2 3'/2 2'/2 1'/2 2'/2 3'/4 | #7/12 r/4"}},
        {"sound_kotak", 124, {55, true}, Inst::lead, false,
         {"x...x...x...x...", "....c.......c...", "..x...x...x...x."},
         {.bars = 4, .chords = "1 6 3 7", .bass = "R.R.O.R.R.R.O.R.", .comp = "x..x..x...x..x..",
          .arp = "0240240202402402",
          .melody = "5/2 5/2 3/2 5/2 6/4 5/4 | 3/8 r/8 | 5/2 5/2 3/2 5/2 7/4 6/4 | 5/12 r/4"}},
        {"ostren_lagi", 132, {53, false}, Inst::lead, false,
         {"x.....x...x.....", "....c.......c...", "x.x.x.x.x.x.x.x."},
         {.bars = 6, .chords = "1 5 6 4 1 5", .bass = "R.R.R.R.R.R.F.O.", .comp = "x..x..x...x..x..",
          .arp = "0.2.4.3.0.2.4.3.",
          .melody = "1'/2 7/2 1'/2 5/2 3/4 5/4 | 2'/8 7/8 | 1'/2 7/2 1'/2 6/2 3'/4 2'/4 | 1'/8 6/8 | "
                    "1'/2 2'/2 3'/4 5/4 6/4 | 7/12 r/4"}},
    };
    // The result keeps the table's order, with the menu loop last.
    for (const PieceSpec& p : specs) out.push_back(piece(p));

    // The menu loop: eight bars at 80 BPM (24 seconds), rendered so that its end flows into its start.
    {
        Score s;
        s.name = "bg_sound";
        s.bpm = 80;
        // With this set, render() folds the ringing tail back onto the start instead of fading it
        // out, and keeps the timing exact. That is also why no closing hit is added here.
        s.loop = true;
        s.drum_gain = 0.32f;
        s.reverb_room = 0.8f;
        s.reverb_wet = 1.2f;
        s.target_rms = 0.12f;
        Composer c(s, {53, false});  // F
        Voice lead = make(Inst::soft_lead, 0.22f, {0.04, 0.3, 0.8, 0.4}, 0.4f, 0.25f);
        lead.cutoff = 3000;
        lead.vibrato = 0.25;
        c.lead = c.voice(lead);
        Voice pad = make(Inst::pad, 0.09f, {0.8, 0.5, 0.85, 1.0}, 0.5f);
        pad.cutoff = 1300;
        // In semitones: the pad's second and third oscillators run at about 1.0087 times the pitch
        // and at the pitch divided by that, so they beat slowly against the first.
        pad.detune = 0.15;
        c.pad = c.voice(pad);
        c.arp = c.voice(make(Inst::bell, 0.1f, {0.002, 0.1, 0.8, 0.5}, 0.45f, 0.35f, 0.3f));
        c.bass = c.voice(make(Inst::sub_bass, 0.32f, {0.02, 0.2, 0.85, 0.3}, 0.02f));
        c.grooves = {{"x.........x.....", "....c.......c...", "x.x.x.x.x.x.x.x."}};
        c.section({.bars = 8, .chords = "1 5 6 4 1 5 4 5", .groove = 0, .bass = "R-------R---F---",
                   .arp = "0.2.4.2.3.2.4.2.",
                   .melody = "5/8 6/4 5/4 | 3/8 2/8 | 1/4 2/4 3/4 5/4 | 6/16 | 5/8 6/4 1'/4 | 2'/8 1'/8 | "
                             "6/4 5/4 3/4 2/4 | 2/16",
                   .energy = 0.85f, .pad = true});
        c.finish(0);
        // The Composer was built on s, so the move has to come after the last call on c.
        out.push_back(std::move(s));
    }
    return out;
}

std::vector<Effect> effects() {
    std::vector<Effect> out;
    // Builds a score, renders it and appends the mono result to out. Each note's last number is an
    // index into this call's own voices list, and render() throws if it is out of range.
    auto fx = [&](const char* name, double bpm, std::vector<Note> notes, std::vector<Voice> voices,
                  std::vector<Hit> hits, double length_beats, float rms, float ceiling = 0.86f) {
        Score s;
        s.name = name;
        s.bpm = bpm;
        s.voices = std::move(voices);
        s.notes = std::move(notes);
        s.hits = std::move(hits);
        // No Composer works out the length here, so it is given by hand and has to cover the
        // notes.
        s.beats = length_beats;
        s.tail_seconds = 0.35;
        s.target_rms = rms;
        s.ceiling = ceiling;
        s.drum_gain = 0.6f;
        s.reverb_wet = 0.6f;
        synth::Stereo st = render(s);
        Effect e{name, std::vector<float>(st.size())};
        // Averaging rather than adding keeps the mono peak no higher than the louder channel's:
        // 0.8 and 0.4 give 0.6.
        for (size_t i = 0; i < st.size(); ++i) e.samples[i] = 0.5f * (st.l[i] + st.r[i]);
        out.push_back(std::move(e));
    };
    Voice bell = make(Inst::bell, 0.5f, {0.001, 0.1, 0.8, 0.25}, 0.3f);
    Voice blip = make(Inst::soft_lead, 0.5f, {0.001, 0.04, 0.3, 0.03}, 0.1f);
    Voice pluck = make(Inst::pluck, 0.5f, {0.001, 0.1, 1.0, 0.2}, 0.3f);
    // 9000 Hz is also the cap render_note puts on a pluck's noise burst, so a higher value would
    // change nothing.
    pluck.cutoff = 9000;
    // The combo chime sounds over a song at full gain: its peak and the song's (about -1 dBFS)
    // together stay below full scale.
    const float combo_ceiling = 0.1f;
    // One beat at 600 BPM is 0.1 seconds: effects are timed in tenths.
    fx("button_sound", 600, {{0, 0.3, 84, 1.0f, 0}, {0.25, 0.3, 91, 0.6f, 0}}, {blip}, {}, 0.8, 0.1f);
    // Three rising notes 0.06 seconds apart lead to a held pair at 0.18 seconds, with the crash
    // under the first note.
    fx("combo_combo", 600,
       {{0, 0.6, 84, 0.9f, 0}, {0.6, 0.6, 88, 0.9f, 0}, {1.2, 0.6, 91, 0.95f, 0}, {1.8, 3, 96, 1.0f, 0},
        {1.8, 3, 100, 0.6f, 0}},
       {bell}, {{0, synth::Drum::crash, 0.4f}}, 6, 0.04f, combo_ceiling);
    // Voice 0 is the bell and voice 1 the pluck, an octave lower (76 over 64). The three start
    // sounds climb through 76, 79 and 83.
    fx("start1", 600, {{0, 2, 76, 1.0f, 0}, {0, 2, 64, 0.6f, 1}}, {bell, pluck}, {{0, synth::Drum::tom_low, 0.6f}}, 3,
       0.12f);
    fx("start2", 600, {{0, 2, 79, 1.0f, 0}, {0, 2, 67, 0.6f, 1}}, {bell, pluck}, {{0, synth::Drum::tom_high, 0.6f}}, 3,
       0.12f);
    fx("start3", 600, {{0, 3, 83, 1.0f, 0}, {0, 3, 71, 0.6f, 1}, {0, 3, 88, 0.5f, 0}}, {bell, pluck},
       {{0, synth::Drum::crash, 0.5f}, {0, synth::Drum::kick, 0.7f}}, 4, 0.12f);
    // A miss: a short muffled fall of a low string, below the songs' register, soft enough to sit
    // under the music it dips.
    Voice dull = make(Inst::pluck, 0.5f, {0.001, 0.06, 0.4, 0.08}, 0.2f);
    // For a pluck the cutoff filters only the initial noise burst, so 1800 Hz gives a much duller
    // string than the 9000 Hz above.
    dull.cutoff = 1800;
    // The second note is six semitones lower and starts at 0.035 seconds, before the first has
    // ended, so the two blur into one fall.
    fx("miss_note", 600, {{0, 0.6, 52, 1.0f, 0}, {0.35, 0.9, 46, 0.9f, 0}}, {dull},
       {{0, synth::Drum::tom_low, 0.5f}}, 1.4, 0.09f);
    fx("pemberitahuan", 600, {{0, 1.4, 81, 1.0f, 0}, {1.5, 2.5, 76, 1.0f, 0}}, {bell}, {}, 4, 0.11f);
    return out;
}

}  // namespace music
