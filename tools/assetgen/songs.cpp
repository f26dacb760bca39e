// The five songs, written as scores: each with its own tempo, key, mood and instruments, an intro,
// verses, choruses and an ending, and the chart style that sets how hard its chart is.
#include "composer.hpp"
#include "game/core/levels.hpp"

namespace music {

namespace {

using synth::Adsr;

// A voice played by a General MIDI instrument of the SoundFont (its own sound stays the fallback).
Voice gm(Voice v, int program) {
    // The voice comes in by value, so the caller's copy keeps its own program. With a SoundFont at
    // hand, render sends the notes of a voice whose program is 0 or more there. Gain, pan and the
    // two sends still count then, but envelope, cutoff, vibrato, detune and drive don't, as they
    // shape only the fallback sound.
    v.gm = program;
    return v;
}

// Filter, vibrato, detune and drive stay at Voice's defaults until the caller sets them. The
// reverb and echo values are shares of the gain that go to the effect buses: a gain of 0.30 with a
// reverb of 0.38 sends 0.114 of the signal to the reverb, and a share of 0 skips that bus.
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

// A song's four levels: the default one is the song's own style, the others as given.
void set_levels(Song& song, int index, int default_level, std::array<ChartStyle, 4> styles) {
    song.index = index;
    song.default_level = default_level;
    // Chords of every level on neighbouring lanes, as hands find them.
    song.style.adjacent_chords = true;
    styles[static_cast<size_t>(default_level)] = song.style;
    song.levels = styles;
}

// Every level's chart thinner where the song plays softer than that level's `thin_below` and
// denser where it plays at `dense_from` or harder, so that a chart rests with the music and peaks
// with it. Each level has its own threshold: where a level's chart already rests with the music, or
// would fall under its level's notes a second if thinned further, it is 0 (no thinning).
void follow_energy(Song& song, std::array<float, 4> thin_below, float dense_from) {
    for (size_t level = 0; level < song.levels.size(); ++level) {
        song.levels[level].thin_below = thin_below[level];
        song.levels[level].dense_from = dense_from;
    }
    song.style = song.levels[static_cast<size_t>(song.default_level)];
}

// ---------------------------------------------------------------------------------------------
// MUSIC 1, "indonesia_pusaka": a calm ballad in G major, 92 BPM. Electric piano, a warm pad,
// a plucked arpeggio, a soft flute-like lead and brushed drums. One lane at a time, long notes on
// the held melody notes.
Song pusaka() {
    Song song{"indonesia_pusaka", "small.ini", "MUSIC 1", {}, {}};
    Score& s = song.score;
    s.name = song.sound;
    s.bpm = 92;
    s.drum_gain = 0.36f;
    s.drum_tone = 0.95f;
    s.reverb_room = 0.8f;
    s.reverb_wet = 1.3f;
    s.echo_beats = 0.75;
    Composer c(s, {55, false});  // G
    Voice lead = make(Inst::soft_lead, 0.30f, {0.012, 0.2, 0.85, 0.09}, 0.38f, 0.18f, 0.05f);
    lead.cutoff = 3800;
    lead.vibrato = 0.22;
    lead.gm = 73;
    c.lead = c.voice(lead);
    c.comp = c.voice(gm(make(Inst::epiano, 0.16f, {0.004, 0.6, 0.55, 0.5}, 0.35f, 0.0f, -0.15f), 0));
    Voice pad = make(Inst::pad, 0.07f, {0.9, 0.5, 0.85, 1.4}, 0.5f);
    pad.cutoff = 1100;
    pad.detune = 0.14;
    c.pad = c.voice(pad);
    Voice pluck = make(Inst::pluck, 0.17f, {0.001, 0.1, 1.0, 0.3}, 0.35f, 0.2f, 0.35f);
    pluck.cutoff = 5000;
    pluck.gm = 24;
    c.arp = c.voice(pluck);
    Voice bass = make(Inst::bass, 0.26f, {0.01, 0.3, 0.7, 0.15}, 0.05f);
    bass.cutoff = 420;
    bass.cutoff_env = 1.2;
    bass.gm = 33;
    c.bass = c.voice(bass);
    c.lead_octave = 12;
    c.arp_octave = 12;
    c.comp_centre = 62;
    c.grooves = {
        {"x.......x.x.....", "....r.......r...", "s.s.s.s.s.s.s.s."},
        {"x.......x.x.....", "....x.......x..g", "x.x.x.x.x.x.x.x."},
        {"x...............", "................", "s...s...s...s..."},
    };

    const char* verse_a = "3/4 3/2 4/2 5/8 | 6/4 5/4 3/8 | 4/4 4/2 3/2 2/4 1/4 | 2/12 r/4";
    const char* verse_b = "3/4 3/2 4/2 5/6 6/2 | 1'/8 7/4 6/4 | 6/4 5/4 4/4 3/2 2/2 | 1/12 r/4";
    const char* chorus_a = "1'/6 7/2 6/4 5/4 | 5/4 6/4 7/8 | 7/6 1'/2 7/4 5/4 | 6/16";
    const char* chorus_b = "1'/6 7/2 6/4 5/4 | 5/4 6/4 2'/8 | 1'/16 | r/16";

    c.section({.bars = 4, .chords = "1 4 1 5", .groove = 2, .bass = "R-------F-------", .comp = "x-------x-------",
               .melody = "5/8 3/8 | 4/8 6/8 | 5/8 3/4 2/4 | 2/16", .energy = 0.7f, .pad = true});
    Section verse{.bars = 4, .chords = "1 6 4 5", .groove = 0, .bass = "R-----F-R-------", .comp = "x---x-x---x-x---",
                  .arp = "0.2.3.2.4.2.3.2.", .energy = 0.8f, .riff_cues = false, .pad = true};
    Section chorus{.bars = 4, .chords = "4 5 3 6", .groove = 1, .bass = "R-----R-F---R---", .comp = "x---x-x-x---x-x-",
                   .arp = "0.4.3.4.5.4.3.4.", .crash = true, .energy = 1.0f, .riff_cues = false, .pad = true};
    auto verse_with = [&](const char* part, const char* mel, const char* chords) {
        Section v = verse;
        v.part = part;
        v.melody = mel;
        v.chords = chords;
        return v;
    };
    auto chorus_with = [&](const char* part, const char* mel, const char* chords, bool crash) {
        Section v = chorus;
        v.part = part;
        v.melody = mel;
        v.chords = chords;
        v.crash = crash;
        return v;
    };
    // the second verse sings the same tune with passing notes into its rests
    const char* verse_a2 = "3/4 3/2 4/2 5/8 | 6/2 7/2 5/4 3/8 | 4/4 4/2 3/2 2/4 1/4 | 2/12 5,/2 7,/2";
    const char* verse_b2 = "3/4 3/2 4/2 5/6 6/2 | 1'/8 7/4 6/4 | 6/4 5/4 4/4 3/2 2/2 | 1/12 5/2 7/2";
    for (int round = 0; round < 2; ++round) {
        // the second verse: the brushes give way to the kit, and the piano plays on every beat
        Section va = verse_with("verse a", round == 1 ? verse_a2 : verse_a, "1 6 4 5");
        if (round == 1) {
            va.groove = 1;
            va.comp = "x---x---x---x---";
        }
        c.section(va);
        Section vb = verse_with("verse b", round == 1 ? verse_b2 : verse_b, "1 6 4_5 1");
        // brushes end a verse with a soft pickup on the rim and the snare, not a roll of toms
        vb.fill = true;
        vb.fill_figure = "------------r.rs";
        if (round == 1) vb.groove = 1;
        c.section(vb);
        c.section(chorus_with("chorus a", chorus_a, "4 5 3 6", true));
        Section cb = chorus_with("chorus b", chorus_b, "4 5 1 1", false);
        cb.fill = true;
        cb.fill_figure = "--------s...s.hl";
        c.section(cb);
    }
    // the bridge: the kit gives way to the shaker, no arpeggio, a new tune over the relative
    // minor that climbs back to the last chorus
    Section bridge{.part = "bridge a", .bars = 4, .chords = "6 3 4 5", .groove = 2, .bass = "R-------R---F---",
                   .comp = "x-------x-------", .melody = "6/6 5/2 6/4 1'/4 | 7/8 5/8 | 6/6 5/2 4/4 3/4 | 2/12 r/4",
                   .energy = 0.75f, .riff_cues = false, .pad = true};
    c.section(bridge);
    bridge.part = "bridge b";
    bridge.melody = "6/6 5/2 6/4 1'/4 | 2'/8 1'/4 7/4 | 1'/4 7/4 6/4 5/4 | 5/12 r/4";
    bridge.comp = "x-------x---x---";
    bridge.fill = true;
    bridge.fill_figure = "--------l.l.h.hs";
    c.section(bridge);
    // the last chorus lifts a whole tone (the bridge's last chord leads into the new key): a
    // busier piano and bass, no arpeggio, louder, and the song ends in the new key
    Section last_a = chorus_with("chorus a", chorus_a, "4 5 3 6", true);
    last_a.comp = "x-x-x-x-x-x-x-x-";
    last_a.bass = "R---R-R-F---R-F-";
    last_a.arp = nullptr;
    last_a.energy = 1.1f;
    last_a.transpose = 2;
    c.section(last_a);
    Section last_b = chorus_with("chorus b", chorus_b, "4 5 1 1", false);
    last_b.comp = last_a.comp;
    last_b.energy = 1.1f;
    last_b.transpose = 2;
    c.section(last_b);
    c.section({.bars = 4, .chords = "4 5 1 1", .groove = 2, .bass = "R---------------", .comp = "x---------------",
               .melody = "6/8 5/8 | 4/8 2/8 | 1/16 | r/16", .energy = 0.6f, .pad = true, .transpose = 2});
    c.finish();

    song.style = {.lanes = 3, .min_gap_s = 0.3, .hold_min_beats = 2, .holds_block = true, .riff_grid = 0.5,
                  .extra_cues = true, .five_star = 33000};
    set_levels(song, 0, levels::easy, {{
        {},
        {.lanes = 4, .min_gap_s = 0.25, .hold_min_beats = 2, .holds_block = false, .riff_grid = 0.5,
         .riff_grid_alone = 0, .riffs_under_lead = true, .chords = 2, .extra_cues = true,
         .adjacent_chords = true},
        {.lanes = 5, .min_gap_s = 0.15, .hold_min_beats = 1.5, .holds_block = false, .riff_grid = 0.5,
         .riffs_under_lead = true, .accents = true, .chords = 2, .lead_chords = true, .chord_grid = 1, .extra_cues = true,
         .adjacent_chords = true},
        {.lanes = 5, .min_gap_s = 0.08, .hold_min_beats = 1.5, .holds_block = false, .riff_grid = 0.25,
         .riffs_under_lead = true, .accents = true, .chords = 3, .lead_chords = true, .chord_grid = 0.5,
         .grid_chords_riffs = true, .fills = true, .extra_cues = true, .adjacent_chords = true, .beat_triads = true},
    }});
    follow_energy(song, {0.72f, 0.72f, 0.72f, 0.72f}, 1.00f);
    return song;
}

// ---------------------------------------------------------------------------------------------
// MUSIC 2, "seperti_bintang": bright pop in D major, 112 BPM, with a twinkling synth hook, plucked
// chords and a bell arpeggio. Steady eighth-note melodies over the lanes.
Song bintang() {
    Song song{"seperti_bintang", "melodic.ini", "MUSIC 2", {}, {}};
    Score& s = song.score;
    s.name = song.sound;
    s.bpm = 112;
    s.drum_gain = 0.42f;
    s.reverb_room = 0.6f;
    s.echo_beats = 0.75;
    Composer c(s, {62, false});  // D
    Voice lead = make(Inst::lead, 0.17f, {0.008, 0.25, 0.7, 0.18}, 0.25f, 0.2f, 0.0f);
    lead.cutoff = 2400;
    lead.cutoff_env = 1.6;
    lead.env_decay = 0.2;
    lead.q = 1.3;
    lead.vibrato = 0.18;
    c.lead = c.voice(lead);
    Voice pluck = make(Inst::pluck, 0.15f, {0.001, 0.1, 1.0, 0.15}, 0.25f, 0.0f, -0.3f);
    pluck.cutoff = 7000;
    pluck.gm = 27;
    c.comp = c.voice(pluck);
    c.arp = c.voice(gm(make(Inst::bell, 0.10f, {0.002, 0.1, 0.8, 0.5}, 0.4f, 0.3f, 0.35f), 9));
    Voice pad = make(Inst::pad, 0.06f, {0.4, 0.5, 0.8, 0.8}, 0.45f);
    pad.cutoff = 1600;
    c.pad = c.voice(pad);
    Voice bass = make(Inst::bass, 0.28f, {0.005, 0.18, 0.6, 0.08}, 0.03f);
    bass.cutoff = 650;
    bass.cutoff_env = 2.0;
    bass.env_decay = 0.1;
    bass.gm = 33;
    c.bass = c.voice(bass);
    c.lead_octave = 12;
    c.arp_octave = 12;
    c.comp_centre = 64;
    c.grooves = {
        {"x.....x...x.....", "....c.......c...", "x.x.x.x.x.x.x.x."},
        {"x.....x.x.x.....", "....c.......c...", "xxx.xxx.xxx.xxxo"},
        {"x.......x.......", "........c.......", "..x...x...x...x."},
    };

    const char* hook = "1'/2 5/2 3'/2 5/2 2'/2 5/2 3'/4 | 7/2 5/2 2'/2 5/2 1'/2 5/2 2'/4 | "
                       "1'/2 6/2 3'/2 6/2 2'/2 6/2 1'/4 | 6/2 4/2 1'/2 4/2 6/4 5/4";
    const char* verse_a = "1/2 1/2 3/2 5/2 5/4 3/2 1/2 | 2/2 2/2 7,/2 5,/2 2/6 r/2 | "
                          "3/2 3/2 1/2 6,/2 3/4 2/2 1/2 | 1/8 r/4 5,/2 6,/2";
    const char* verse_b = "1/2 1/2 3/2 5/2 6/4 5/2 3/2 | 2/2 3/2 5/2 7/2 6/4 5/4 | "
                          "3/2 5/2 6/2 5/2 3/2 1/2 2/4 | 1/12 r/4";
    const char* chorus_a = "6/2 5/2 6/2 1'/4 6/2 5/4 | 5/4 3/4 5/8 | 7/2 1'/2 2'/4 1'/2 7/2 5/4 | 6/12 r/4";
    const char* chorus_b = "6/2 5/2 6/2 1'/4 6/2 5/4 | 5/4 3'/4 2'/4 1'/4 | 7/2 1'/2 2'/4 1'/4 7/4 | 1'/12 r/4";

    // the hook builds on claps, a verse ends on a snare pickup, a chorus on the toms
    Section hook_sec{.bars = 4, .chords = "1 5 6 4", .groove = 0, .bass = "R.R.R.R.R.R.F.O.", .comp = "x..x..x...x..x..",
                     .melody = hook, .crash = true, .energy = 0.9f, .pad = true, .fill_figure = "--------c.c.cccc"};
    Section verse{.bars = 4, .chords = "1 5 6 4", .groove = 2, .bass = "R-..R-..R-..F-O-", .comp = "..x...x...x...x.",
                  .energy = 0.8f, .riff_cues = false, .pad = true, .fill_figure = "----------s.ssS."};
    Section chorus{.bars = 4, .chords = "4 1 5 6", .groove = 1, .bass = "R.R.R.R.R.R.R.O.", .comp = "x.x.x.x.x.x.x.x.",
                   .arp = "0.2.4.3.0.2.4.3.", .crash = true, .energy = 1.0f, .riff_cues = false, .pad = true,
                   .fill_figure = "--------S.s.h.l."};
    auto with = [](Section sec, const char* part, const char* mel, const char* chords, bool crash, bool fill) {
        sec.part = part;
        sec.melody = mel;
        sec.chords = chords;
        sec.crash = crash;
        sec.fill = fill;
        return sec;
    };

    c.section(with(hook_sec, "hook", hook, "1 5 6 4", true, true));
    for (int round = 0; round < 2; ++round) {
        Section va = with(verse, "verse a", verse_a, "1 5 6 4", round == 1, false);
        Section vb = with(verse, "verse b", verse_b, "1 5 6 4", false, true);
        if (round == 1) {  // the second verse: the bells come in and the beat gets its hats
            va.arp = vb.arp = "0...2...4...2...";
            va.groove = vb.groove = 0;
        }
        c.section(va);
        c.section(vb);
        c.section(with(chorus, "chorus a", chorus_a, "4 1 5 6", true, false));
        c.section(with(chorus, "chorus b", chorus_b, "4 1 5 1", false, true));
    }
    c.section({.bars = 4, .chords = "6 4 1 5", .groove = 2, .bass = "R-------R-------", .comp = "pad",
               .arp = "0.2.4.3.5.4.3.2.", .melody = "3'/8 2'/4 1'/4 | 1'/8 6/8 | 5/4 6/4 1'/8 | 7/12 r/4",
               .fill = true, .energy = 0.8f, .pad = true});
    // the bridge: the beat in half time, the pluck on the off-beats, a tune that climbs; then the
    // hook once more
    c.section({.part = "bridge", .bars = 8, .chords = "2- 5 1 6- 2- 5 3- 4", .groove = 2, .bass = "R-------R-------",
               .comp = "....x.......x...",
               .melody = "5/4 6/4 1'/8 | 7/4 6/4 5/8 | 3/4 4/4 5/8 | 6/16 | 5/4 6/4 1'/8 | 2'/4 1'/4 7/8 | "
                         "6/4 5/4 4/4 3/4 | 2/12 r/4",
               .energy = 0.8f, .pad = true});
    c.section(with(hook_sec, "hook", hook, "1 5 6 4", true, true));
    for (int round = 0; round < 2; ++round) {
        // the break-down chorus: bass, pad and beat alone under the hook; then all in, louder and a
        // semitone up
        Section ca = with(chorus, "chorus a", chorus_a, "4 1 5 6", true, false);
        Section cb = with(chorus, "chorus b", chorus_b, "4 1 5 1", false, round == 0);
        if (round == 0) {
            ca.comp = nullptr;
            ca.arp = nullptr;
            ca.groove = 2;
        } else {
            ca.energy = cb.energy = 1.1f;
            ca.transpose = cb.transpose = 1;
        }
        c.section(ca);
        c.section(cb);
    }
    c.section({.bars = 4, .chords = "4 5 1 1", .groove = 0, .bass = "R.R.R.R.R-------", .comp = "x..x..x.........",
               .melody = "6/2 4/2 1'/2 4/2 6/4 5/4 | 7/2 5/2 2'/2 5/2 1'/2 5/2 2'/4 | 1'/16 | r/16",
               .crash = true, .energy = 0.85f, .pad = true, .transpose = 1});
    c.finish();

    song.style = {.lanes = 4, .min_gap_s = 0.24, .hold_min_beats = 1.5, .holds_block = true, .riff_grid = 0.5,
                  .five_star = 100000};
    set_levels(song, 1, levels::medium, {{
        {.lanes = 3, .min_gap_s = 0.3, .hold_min_beats = 2, .holds_block = true, .riff_grid_alone = 1, .extra_cues = true},
        {},
        {.lanes = 5, .min_gap_s = 0.15, .hold_min_beats = 1.5, .holds_block = false, .riff_grid = 0.5,
         .riffs_under_lead = true, .accents = true, .chords = 2, .lead_chords = true, .chord_grid = 2, .extra_cues = true,
         .adjacent_chords = true},
        {.lanes = 5, .min_gap_s = 0.08, .hold_min_beats = 1.5, .holds_block = false, .riff_grid = 0.25,
         .riffs_under_lead = true, .accents = true, .chords = 3, .lead_chords = true, .chord_grid = 0.5,
         .grid_chords_riffs = true, .fills = true, .extra_cues = true, .adjacent_chords = true},
    }});
    follow_energy(song, {0.85f, 0.80f, 0.85f, 0.85f}, 1.00f);
    return song;
}

// ---------------------------------------------------------------------------------------------
// MUSIC 3, "diujung_jalan": a driving rock song in E minor, 132 BPM: a distorted guitar riff,
// a singing lead guitar, picked bass and a full kit with crashes. Riff notes between the melody,
// a solo with runs, chords on the big accents.
Song jalan() {
    Song song{"diujung_jalan", "rock.ini", "MUSIC 3", {}, {}};
    Score& s = song.score;
    s.name = song.sound;
    s.bpm = 132;
    s.drum_gain = 0.5f;
    s.drum_tone = 1.05f;
    s.reverb_room = 0.5f;
    s.reverb_wet = 0.8f;
    s.echo_beats = 0.5;
    s.echo_feedback = 0.25f;
    Composer c(s, {52, true});  // E minor
    Voice lead = make(Inst::guitar, 0.10f, {0.004, 0.2, 0.85, 0.12}, 0.25f, 0.18f, 0.1f);
    lead.cutoff = 3400;
    lead.drive = 3.0;
    lead.vibrato = 0.3;
    lead.detune = 0.06;
    lead.gm = 29;
    c.lead = c.voice(lead);
    Voice gtr = make(Inst::power_guitar, 0.075f, {0.002, 0.1, 0.8, 0.06}, 0.12f, 0.0f, -0.35f);
    gtr.cutoff = 2200;
    gtr.drive = 5.0;
    gtr.detune = 0.12;
    gtr.gm = 30;
    c.riff = c.voice(gtr);
    Voice gtr2 = gtr;
    gtr2.pan = 0.35f;
    gtr2.gm = 30;
    c.comp = c.voice(gtr2);
    Voice bass = make(Inst::bass, 0.30f, {0.003, 0.12, 0.7, 0.05}, 0.02f);
    bass.cutoff = 900;
    bass.cutoff_env = 1.5;
    bass.env_decay = 0.08;
    bass.gm = 34;
    c.bass = c.voice(bass);
    c.power_chords = true;
    c.lead_octave = 12;
    c.bass_octave = -12;
    c.comp_centre = 52;
    c.grooves = {
        {"x.x.....x.x.....", "....X.......X...", "x.x.x.x.x.x.x.x."},
        {"x.x...x.x.x...x.", "....X.......X...", "o.x.o.x.o.x.o.x."},
        {"x.......x.......", "....x.......x...", "x.x.x.x.x.x.x.x."},
    };

    const char* riff_a = "1/2 1/2 r/2 1/2 3/2 1/2 4/4 | 1/2 1/2 r/2 1/2 7,/2 6,/2 5,/4";
    const char* verse_mel = "r/4 5/2 5/2 5/2 4/2 3/4 | 4/2 3/2 1*/12 | r/4 5/2 5/2 6/2 5/2 4/4 | 3/4 4/4 5*/8 | "
                            "r/4 5/2 5/2 5/2 4/2 3/4 | 4/2 3/2 1*/8 r/4 | r/2 3/2 4/2 5/2 6/4 5/4 | 4/4 3/4 2/8";
    const char* chorus_mel = "3'/4 3'/4 2'/2 1'/2 7/4 | 2'/4 1'/2 7/2 5*/8 | 1'*/16 | r/4 5/2 7/2 1'/4 2'/4 | "
                             "3'*/4 3'/4 2'/2 1'/2 7/4 | 2'/4 1'/2 7/2 2'*/8 | 1'/4 7/4 6/4 1'/4 | #7/16";
    const char* solo = "1'*/2 7/2 5/2 7/2 1'/2 2'/2 3'/4 | 3'/2 2'/2 1'/2 7/2 6/4 5/4 | 7/2 1'/2 2'/2 7/2 5/4 4/4 | "
                       "5/12 r/4 | 5'*/2 4'/2 3'/2 2'/2 3'/2 2'/2 1'/2 7/2 | 1'/2 7/2 6/2 5/2 6/2 5/2 4/2 3/2 | "
                       "4/2 5/2 6/2 7/2 1'/2 2'/2 3'/2 4'/2 | #5'/12 r/4";

    // the riff's fills punch kick against snare, the chorus's roll down the toms, and the chorus
    // crashes on every fourth bar
    Section intro{.part = "riff", .bars = 4, .chords = "1", .groove = 2, .bass = "R.R.R.R.R.R.R.R.", .riff = riff_a, .crash = true,
                  .energy = 0.9f, .fill_figure = "--------k.S.kSkS"};
    Section verse{.part = "verse", .bars = 8, .chords = "1", .groove = 0, .bass = "R.R.R.R.R.R.R.R.", .melody = verse_mel,
                  .riff = riff_a, .crash = true, .energy = 0.9f};
    Section chorus{.part = "chorus", .bars = 8, .chords = "6 7 1 1 6 7 4 5+", .groove = 1, .bass = "R.R.R.R.R.R.R.R.",
                   .comp = "X-------x-x-x-x-", .melody = chorus_mel, .fill = true, .crash = true, .energy = 1.0f,
                   .comp_cues = true, .fill_figure = "--------S.hhh.ll", .crash_every = 4};
    // the second verse sings into its rests
    const char* verse_mel2 = "r/4 5/2 5/2 5/2 4/2 3/4 | 4/2 3/2 1*/12 | 1/2 3/2 5/2 5/2 6/2 5/2 4/4 | 3/4 4/4 5*/8 | "
                             "r/4 5/2 5/2 5/2 4/2 3/4 | 4/2 3/2 1*/8 r/4 | 1/2 3/2 4/2 5/2 6/4 5/4 | 4/4 3/4 2/8";

    c.section(intro);
    Section intro2 = intro;
    intro2.crash = false;
    intro2.fill = true;
    intro2.groove = 0;
    c.section(intro2);
    for (int round = 0; round < 2; ++round) {
        Section v = verse;
        if (round == 1) {  // the second verse: the rhythm guitar joins the riff
            v.comp = "x-------x-------";
            v.melody = verse_mel2;
        }
        c.section(v);
        c.section(chorus);
        Section rf = intro;
        rf.groove = 0;
        rf.fill = true;
        c.section(rf);
    }
    c.section({.bars = 8, .chords = "1 6 7 1 1 6 7 5+", .groove = 1, .bass = "R.R.R.R.R.R.R.R.",
               .comp = "x-------x-------", .melody = solo, .fill = true, .crash = true, .energy = 1.0f,
               .fill_figure = "--------SSSSllll"});
    // the bridge: half time, the rhythm guitar holding each chord under a low tune; then the riff
    // twice, building back into the last chorus
    c.section({.part = "bridge", .bars = 8, .chords = "6 7 1 1 6 7 4 5+", .groove = 2, .bass = "R-------R-------",
               .comp = "x---------------",
               .melody = "5/8 4/4 3/4 | 4/8 5/8 | 6/12 5/4 | 5/16 | 5/8 4/4 3/4 | 2/8 3/8 | 4/4 5/4 6/4 7/4 | #7/16",
               .crash = true, .energy = 0.85f});
    {
        Section rf = intro;
        rf.groove = 0;
        rf.crash = false;
        c.section(rf);
        rf.fill = true;
        c.section(rf);
    }
    // the band stops dead for a bar, and the last chorus comes in on the crash
    c.section({.bars = 1, .chords = "1", .energy = 0.5f});
    // the last chorus lifts: the rhythm guitar galloping, a harder hit
    Section last = chorus;
    last.comp = "X-xxx-xxX-xxx-xx";  // a gallop over the eighths
    last.energy = 1.1f;
    c.section(last);
    c.section({.bars = 4, .chords = "1", .groove = 0, .bass = "R.R.R.R.R.R.R.R.",
               .riff = "1/2 1/2 r/2 1/2 3/2 1/2 4/4 | 1/2 1/2 r/2 1/2 7,/2 6,/2 5,/4 | "
                       "1/2 1/2 r/2 1/2 3/2 1/2 4/4 | 1*/16",
               .crash = true, .energy = 1.0f});
    c.finish(1);

    song.style = {.lanes = 5, .min_gap_s = 0.2, .hold_min_beats = 1.5, .holds_block = false, .riff_grid = 0.5,
                  .accents = true, .chords = 2, .lead_chords = true, .chord_grid = 4, .five_star = 115000};
    set_levels(song, 2, levels::hard, {{
        {.lanes = 3, .min_gap_s = 0.3, .hold_min_beats = 2, .holds_block = true, .riff_grid_alone = 1, .extra_cues = true},
        {.lanes = 4, .min_gap_s = 0.22, .hold_min_beats = 1.5, .holds_block = false, .riff_grid = 1,
         .riff_grid_alone = 0, .riffs_under_lead = true, .chords = 2, .extra_cues = true,
         .adjacent_chords = true},
        {},
        {.lanes = 5, .min_gap_s = 0.08, .hold_min_beats = 1.5, .holds_block = false, .riff_grid = 0.25,
         .riffs_under_lead = true, .accents = true, .chords = 3, .lead_chords = true, .chord_grid = 0.5,
         .grid_chords_riffs = true, .fills = true, .extra_cues = true, .adjacent_chords = true},
    }});
    follow_energy(song, {0.95f, 0.88f, 0.88f, 0.88f}, 1.00f);
    return song;
}

// ---------------------------------------------------------------------------------------------
// MUSIC 4, "mervon_mimpi_indah": a dreamy synth piece in A minor, 92 BPM: wide pads, a bell
// arpeggio with echoes, a soft lead and a half-time beat. Arpeggio runs and two-lane chords.
Song mimpi() {
    Song song{"mervon_mimpi_indah", "dream.ini", "MUSIC 4", {}, {}};
    Score& s = song.score;
    s.name = song.sound;
    s.bpm = 92;
    s.drum_gain = 0.4f;
    s.drum_tone = 0.9f;
    s.reverb_room = 0.9f;
    s.reverb_wet = 1.4f;
    // a short, dry echo: an eighth note (the bells' own grid, so that its repeats fall on their
    // next notes, not between them) that fades fast, so each charted bell note is heard to start
    s.echo_beats = 0.5;
    s.echo_feedback = 0.25f;
    Composer c(s, {57, true});  // A minor
    Voice lead = make(Inst::soft_lead, 0.30f, {0.012, 0.3, 0.85, 0.09}, 0.45f, 0.22f, 0.0f);
    lead.cutoff = 3000;
    lead.vibrato = 0.3;
    lead.gm = 75;
    c.lead = c.voice(lead);
    Voice pad = make(Inst::pad, 0.10f, {1.2, 0.5, 0.9, 1.8}, 0.6f);
    pad.cutoff = 1400;
    pad.detune = 0.18;
    c.pad = c.voice(pad);
    c.arp = c.voice(gm(make(Inst::bell, 0.12f, {0.002, 0.1, 0.8, 0.5}, 0.45f, 0.35f, 0.3f), 8));
    c.comp = c.voice(gm(make(Inst::epiano, 0.11f, {0.004, 0.6, 0.5, 0.6}, 0.4f, 0.0f, -0.3f), 4));
    c.bass = c.voice(make(Inst::sub_bass, 0.34f, {0.02, 0.2, 0.85, 0.3}, 0.02f));
    c.lead_octave = 12;
    c.arp_octave = 12;
    c.comp_centre = 62;
    c.grooves = {
        {"x.........x.....", "........c.......", "x.x.x.x.x.x.x.x."},
        {"x.....x...x.....", "........c.......", "x.xxx.xxx.xxx.xo"},
    };

    const char* verse_mel = "5/4 4/2 3/2 1/8 | 3/4 4/2 5/2 7/8 | 1'/6 7/2 5/8 | 3/12 r/4 | "
                            "5/4 4/2 3/2 1/8 | 3/4 4/2 5/2 2'/8 | 1'/6 7/2 5/4 4/4 | 5/12 r/4";
    const char* chorus_mel = "1'*/4 1'/2 7/2 1'/4 3'/4 | 2'/8 7/8 | 3'*/4 2'/2 1'/2 7/4 5/4 | 1'/16 | "
                             "1'*/4 1'/2 7/2 1'/4 3'/4 | 2'/8 5'/8 | 4'*/4 3'/4 2'/4 7/4 | 1'/16";
    // the bells' figure leaps up to the fifth above and falls back in waves; the verse comes in
    // without a crash, only the choruses have one, and the fills are soft: toms and an open hat
    Section intro{.bars = 4, .chords = "1 3 1 6", .groove = -1, .bass = "R---------------",
                  .arp = "0.4.2.5.3.4.2.5.", .energy = 0.7f, .pad = true};
    Section verse{.part = "verse", .bars = 8, .chords = "1 3 1 6 1 3 1 5", .groove = 0, .bass = "R-------R---F---",
                  .arp = "0.4.2.5.3.4.2.5.", .melody = verse_mel, .energy = 0.85f, .pad = true};
    Section chorus{.part = "chorus", .bars = 8, .chords = "4 5 1 1 4 5 6 5+", .groove = 1, .bass = "R-----R---R-O---",
                   .comp = "x-----x---x-----", .arp = "0.2.4.5.4.2.0.2.", .melody = chorus_mel, .fill = true,
                   .crash = true, .energy = 1.0f, .pad = true, .fill_figure = "----------l.h.o."};
    c.section(intro);
    c.section(verse);
    c.section(chorus);
    c.section({.bars = 4, .chords = "4 5 6 5+", .groove = 0, .bass = "R-------R-------",
               .arp = "0.1.2.3.4.5.4.3.", .fill = true, .energy = 0.8f, .pad = true, .fill_figure = "------------r.rr"});
    // the second time round: the electric piano under the verse, and a fuller, louder chorus
    Section verse2 = verse;
    verse2.comp = "x-------x-------";
    // and the tune steps up into the chorus where it rested
    verse2.melody = "5/4 4/2 3/2 1/8 | 3/4 4/2 5/2 7/8 | 1'/6 7/2 5/8 | 3/12 r/4 | "
                    "5/4 4/2 3/2 1/8 | 3/4 4/2 5/2 2'/8 | 1'/6 7/2 5/4 4/4 | 5/12 6/2 7/2";
    c.section(verse2);
    Section chorus2 = chorus;
    chorus2.comp = "x---x-x---x-x---";
    chorus2.energy = 1.1f;
    c.section(chorus2);
    // a third round: the pads alone under a new, higher tune, then the beat and the arpeggio come
    // back, and the last chorus has the piano on every beat, louder still
    c.section({.part = "drift", .bars = 4, .chords = "6 4 1 5", .groove = -1, .bass = "R---------------",
               .arp = "0.......4.......", .melody = "3'/8 2'/4 1'/4 | 7/8 5/8 | 6/4 7/4 1'/8 | 2'/12 r/4",
               .energy = 0.65f, .pad = true});
    c.section({.bars = 4, .chords = "4 5 6 5+", .groove = 0, .bass = "R-------R-------",
               .arp = "0.1.2.3.4.5.4.3.", .fill = true, .energy = 0.8f, .pad = true, .fill_figure = "--------l...l.hh"});
    Section chorus3 = chorus;
    chorus3.comp = "x-x-x-x-x-x-x-x-";
    chorus3.arp = "0123455443210123";  // the bells in sixteenths, over the same eighths
    chorus3.energy = 1.15f;
    c.section(chorus3);
    c.section({.bars = 4, .chords = "4 5 1 1", .groove = -1, .bass = "R---------------",
               .arp = "0.2.4.5.4.2.0...", .melody = "3'/8 2'/8 | 1'/8 7/8 | 1'/16 | r/16", .crash = true,
               .energy = 0.6f, .pad = true});
    c.finish(1);

    song.style = {.lanes = 5, .min_gap_s = 0.16, .hold_min_beats = 2, .holds_block = false, .riff_grid = 0.5,
                  .riffs_under_lead = true, .chords = 2, .lead_chords = true, .chord_grid = 2,
                  .five_star = 57000};
    set_levels(song, 3, levels::hard, {{
        {.lanes = 3, .min_gap_s = 0.3, .hold_min_beats = 2, .holds_block = true, .riff_grid_alone = 1, .extra_cues = true},
        {.lanes = 4, .min_gap_s = 0.25, .hold_min_beats = 2, .holds_block = false, .riff_grid = 0.5,
         .riff_grid_alone = 0.5, .riffs_under_lead = true, .chords = 2, .extra_cues = true,
         .adjacent_chords = true},
        {},
        {.lanes = 5, .min_gap_s = 0.07, .hold_min_beats = 6, .holds_block = false, .riff_grid = 0.25,
         .riffs_under_lead = true, .accents = true, .chords = 3, .lead_chords = true, .chord_grid = 0.25,
         .grid_chords_riffs = true, .downbeat_triads = true, .fills = true, .extra_cues = true, .adjacent_chords = true},
    }});
    follow_energy(song, {0.70f, 0.75f, 0.75f, 0.75f}, 1.00f);
    return song;
}

// ---------------------------------------------------------------------------------------------
// MUSIC 5, "ini_cinta": a fast, bright dance-punk song in B minor, 168 BPM: a square lead, octave
// bass, sixteenth-note arpeggios and a pounding beat. Fast runs across the lanes and chords.
Song cinta() {
    Song song{"ini_cinta", "fast.ini", "MUSIC 5", {}, {}};
    Score& s = song.score;
    s.name = song.sound;
    s.bpm = 168;
    s.drum_gain = 0.48f;
    s.drum_tone = 1.08f;
    s.reverb_room = 0.45f;
    s.reverb_wet = 0.7f;
    s.echo_beats = 0.75;
    s.echo_feedback = 0.3f;
    Composer c(s, {59, true});  // B minor
    Voice lead = make(Inst::lead, 0.16f, {0.004, 0.15, 0.7, 0.08}, 0.2f, 0.15f, 0.0f);
    lead.cutoff = 3200;
    lead.cutoff_env = 1.2;
    lead.env_decay = 0.1;
    lead.q = 1.5;
    lead.gm = 80;
    c.lead = c.voice(lead);
    Voice arp = make(Inst::pluck, 0.12f, {0.001, 0.1, 1.0, 0.08}, 0.2f, 0.2f, 0.4f);
    arp.cutoff = 8000;
    arp.gm = 28;
    c.arp = c.voice(arp);
    Voice gtr = make(Inst::power_guitar, 0.06f, {0.002, 0.1, 0.8, 0.05}, 0.1f, 0.0f, -0.4f);
    gtr.cutoff = 2600;
    gtr.drive = 4.0;
    gtr.gm = 30;
    c.comp = c.voice(gtr);
    Voice bass = make(Inst::bass, 0.28f, {0.003, 0.1, 0.6, 0.04}, 0.02f);
    bass.cutoff = 800;
    bass.cutoff_env = 2.5;
    bass.env_decay = 0.07;
    bass.gm = 38;
    c.bass = c.voice(bass);
    c.power_chords = true;
    c.comp_centre = 54;
    c.lead_octave = 12;
    c.arp_octave = 12;
    c.grooves = {
        {"x...x...x...x...", "....X.......X...", "..x...x...x...x."},
        {"x.x.x...x.x.x...", "....X.......X..g", "x.x.x.x.x.x.x.x."},
        {"x.......x.......", "....x.......x...", "x...x...x...x..."},
        {"x...x...x...x...", "....X.......X..g", "x.o.x.o.x.o.x.o."},
    };

    const char* verse_mel = "1'/2 1'/2 7/2 1'/2 r/2 5/2 4/4 | 3/2 4/2 5/4 r/8 | 1'/2 1'/2 7/2 1'/2 r/2 2'/2 1'/4 | "
                            "7/2 6/2 5/4 r/8 | 1'/2 1'/2 7/2 1'/2 r/2 5/2 4/4 | 3/2 4/2 5/4 6/4 #7/4 | "
                            "1'/2 2'/2 3'/2 2'/2 1'/2 7/2 6/2 5/2 | 4/8 r/8";
    const char* chorus_mel = "5'*/4 4'/2 3'/2 2'/2 1'/2 2'/4 | 3'/8 r/4 1'/2 2'/2 | 3'*/4 2'/2 1'/2 7/2 6/2 7/4 | "
                             "1'/12 r/4 | 5'*/4 4'/2 3'/2 2'/2 1'/2 2'/2 3'/2 | 4'/8 3'/4 2'/4 | "
                             "1'*/2 2'/2 3'/2 4'/2 5'/2 4'/2 3'/2 2'/2 | 1'/12 r/4";
    // the guitar's arpeggio bounces in octaves; the fills are snare rolls, and the last chorus
    // crashes every other bar over open hats on the off-beats
    Section intro{.bars = 8, .chords = "1 6 3 7", .groove = 2, .bass = "R.O.R.O.R.O.R.O.",
                  .arp = "0.3.0.3.2.5.2.5.", .crash = true, .energy = 0.85f};
    Section verse{.part = "verse", .bars = 8, .chords = "1 6 3 7", .groove = 0, .bass = "R.O.R.O.R.O.R.O.",
                  .comp = "x.x.x.x.x.x.x.x.", .melody = verse_mel, .fill = true, .crash = true, .energy = 0.9f,
                  .riff_cues = false, .fill_figure = "--------s.s.ssss"};
    Section chorus{.part = "chorus", .bars = 8, .chords = "1 6 3 4 1 7 6 5+", .groove = 1, .bass = "R.R.O.R.R.R.O.R.",
                   .comp = "X.x.x.x.x.x.x.x.", .arp = "0242024202420242", .melody = chorus_mel, .fill = true,
                   .crash = true, .energy = 1.0f, .riff_cues = false, .fill_figure = "--------S.k.SSSS"};
    Section brk{.bars = 4, .chords = "6 7 1 1", .groove = 2, .bass = "R.......R.......",
                .arp = "5.4.2.0.4.2.0.2.", .fill = true, .energy = 0.8f, .riff_cues = true,
                .fill_figure = "--------l.l.h.hS"};
    c.section(intro);
    c.section(verse);
    c.section(chorus);
    c.section(brk);
    Section verse2 = verse;  // the second verse: the plucked arpeggio over the guitar
    verse2.arp = "0.4.2.4.0.4.2.4.";
    c.section(verse2);
    c.section(chorus);
    Section solo = brk;
    solo.bars = 8;
    solo.chords = "1 6 3 7 1 6 4 5+";
    solo.groove = 1;
    solo.comp = "x.x.x.x.x.x.x.x.";
    solo.arp = "0242024202420242";
    solo.crash = true;
    solo.energy = 0.95f;
    solo.riff_cues = false;
    solo.fill_figure = "--------h.h.llll";
    // the solo strums its tune in quarter-note stabs in its fourth and last two bars (the peaks of
    // its chart: a chord on every beat)
    solo.melody = "5/2 1'/2 2'/2 3'/2 5'/4 3'/2 2'/2 | 1'/2 3'/2 1'/2 6/2 1'/4 r/4 | 3'/2 2'/2 3'/2 5'/2 4'/4 3'/4 | "
                  "2'/4 7/4 2'/4 4'/4 | 5'*/4 4'/2 3'/2 2'/2 3'/2 1'/4 | 6/2 1'/2 3'/2 1'/2 6/4 1'/4 | "
                  "4'/4 2'/4 3'/4 5'/4 | #7/4 2'/4 4'/4 5'/4";
    c.section(solo);
    // a third time round: the break, the verse with the guitar out and the plucked arpeggio under
    // it, a chorus, the break again and a half-time bridge, then the solo once more
    c.section(brk);
    Section verse3 = verse;
    verse3.comp = nullptr;
    verse3.arp = "0.4.2.4.0.4.2.4.";
    c.section(verse3);
    c.section(chorus);
    c.section(brk);
    c.section({.bars = 8, .chords = "6 7 1 6 4 5 6 5+", .groove = 2, .bass = "R.......R.......",
               .comp = "x-------x-------",
               .melody = "3'/8 2'/8 | 1'/8 7/8 | 6/4 7/4 1'/8 | 7/16 | 3'/8 2'/8 | 1'/8 5'/8 | 4'/4 3'/4 2'/8 | #7/16",
               .fill = true, .energy = 0.8f, .riff_cues = false});
    c.section(solo);
    c.section({.bars = 1, .chords = "1", .energy = 0.5f});  // a bar's stop: everyone out
    Section last = chorus;  // the last chorus hits harder: the guitar accents every beat
    last.comp = "X.x.X.x.X.x.X.x.";
    last.groove = 3;
    last.crash_every = 2;
    last.energy = 1.1f;
    c.section(last);
    c.section({.bars = 4, .chords = "6 7 1 1", .groove = 1, .bass = "R.R.R.R.R.......", .comp = "X-------X-------",
               .melody = "5'*/4 4'/2 3'/2 2'/4 1'/4 | 7/4 1'/4 2'/8 | 1'*/16 | r/16", .crash = true, .energy = 1.0f});
    c.finish(1);

    song.style = {.lanes = 5, .min_gap_s = 0.16, .hold_min_beats = 2, .holds_block = false, .riff_grid = 0.5,
                  .riffs_under_lead = true, .accents = true, .chords = 3, .lead_chords = true,
                  .chord_grid = 2, .fills = true, .beat_triads = true, .dense_chord_grid = 1,
                  .chords_clear_of_tune = true, .five_star = 57000};
    set_levels(song, 4, levels::expert, {{
        {.lanes = 3, .min_gap_s = 0.3, .hold_min_beats = 2, .holds_block = true, .riff_grid_alone = 2, .extra_cues = true},
        {.lanes = 4, .min_gap_s = 0.25, .hold_min_beats = 2, .holds_block = false, .riff_grid = 1,
         .riff_grid_alone = 0, .riffs_under_lead = false, .chords = 2, .extra_cues = true,
         .adjacent_chords = true},
        {.lanes = 5, .min_gap_s = 0.2, .hold_min_beats = 1.5, .holds_block = false, .riff_grid = 0.5,
         .riffs_under_lead = false, .accents = true, .chords = 2, .lead_chords = true, .chord_grid = 2, .extra_cues = true,
         .adjacent_chords = true},
        {},
    }});
    follow_energy(song, {0.85f, 0.85f, 0.85f, 0.85f}, 0.95f);
    return song;
}

}  // namespace

// Keep this order the same as the cases in song, so that an index means the same song in both.
std::vector<Song> songs() { return {pusaka(), bintang(), jalan(), mimpi(), cinta()}; }

// Builds only the song asked for. Any index outside 0 to 3, negative ones too, gives the last song
// instead of an error.
Song song(int index) {
    switch (index) {
    case 0: return pusaka();
    case 1: return bintang();
    case 2: return jalan();
    case 3: return mimpi();
    default: return cinta();
    }
}

}  // namespace music
