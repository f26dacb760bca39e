// Laying sections of a score down: drums, bass, chords, arpeggios, riffs, melody and chart cues.
#include "composer.hpp"

#include <cmath>
#include <sstream>

namespace music {

namespace {

// Semitones above the tonic for degrees 1 to 7. pitch() adds the octaves, so both tables stay
// within one.
const int major_scale[7] = {0, 2, 4, 5, 7, 9, 11};
const int minor_scale[7] = {0, 2, 3, 5, 7, 8, 10};

// Rounds towards minus infinity, where plain integer division rounds towards zero. Degrees below
// the tonic need this: floor_div(-1, 7) is -1, which leaves pitch() an index of 6 instead of a
// negative one.
int floor_div(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Splits on white space and drops bar lines that stand alone as tokens. A null text gives an empty
// list.
std::vector<std::string> words(const char* text) {
    std::vector<std::string> out;
    std::istringstream in(text ? text : "");
    std::string w;
    while (in >> w)
        if (w != "|") out.push_back(w);
    return out;
}

// A small deterministic variation of loudness, so that repeated notes do not sound mechanical.
float humanise(unsigned k) {
    // The unsigned product wraps by definition, so the same k gives the same factor on every run.
    // The result lies between 0.92 and just under 1.08.
    unsigned h = k * 2654435761u;
    h ^= h >> 15;
    return 0.92f + (h % 1000) * 0.00016f;
}

}  // namespace

// Degrees count from 1 and may run past either end of the scale. In major, degree 9 gives d = 8, o
// = 1, i = 1, so tonic + 14; degree 0 gives o = -1, i = 6, so tonic - 1.
int Composer::pitch(int degree, int accidental) const {
    const int* scale = key_.minor ? minor_scale : major_scale;
    int d = degree - 1;
    int o = floor_div(d, 7);
    int i = d - 7 * o;
    return key_.tonic + 12 * o + scale[i] + accidental;
}

Composer::Chord Composer::chord(const std::string& token) const {
    size_t i = 0;
    int flat = 0;
    if (i < token.size() && token[i] == 'b') {
        flat = -1;
        ++i;
    }
    if (i >= token.size() || token[i] < '1' || token[i] > '7') throw std::runtime_error("bad chord token '" + token + "'");
    int deg = token[i] - '0';
    ++i;
    const int root = pitch(deg) + flat - key_.tonic;
    // Third and fifth are stacked from the scale, so the chord's quality follows the key: 2 in
    // major gives 2, 5, 9, a minor chord, without any suffix.
    int third = pitch(deg + 2) - key_.tonic;
    int fifth = pitch(deg + 4) - key_.tonic;
    // -100 marks a chord without a seventh; voicing() below skips tones under -50.
    int seventh = -100;
    if (flat) {  // a borrowed major chord on the lowered root
        third = root + 4;
        fifth = root + 7;
    }
    // Suffixes apply in order and can be combined. In minor, 5+7 starts as 7, 10, 14; the plus
    // raises the third to 11 and the 7 adds 17.
    for (; i < token.size(); ++i) {
        if (token[i] == '+') third = root + 4;
        else if (token[i] == '-') third = root + 3;
        else if (token[i] == '7') seventh = pitch(deg + 6) + flat - key_.tonic;
        else throw std::runtime_error("bad chord token '" + token + "'");
    }
    if (fifth - root != 7 && fifth - root != 6) fifth = root + 7;
    return Chord{{root, third, fifth, seventh}};
}

// Each token is a head, a slash and a length in sixteenths, so 5'/2 lasts half a beat. The head is
// r for a rest, or accidentals, a degree and octave marks, with an optional closing star for an
// accent. octave is an offset in semitones, not a count of octaves.
void Composer::melody_line(const char* text, double start, int voice, int octave, float vel, bool cues, CueKind kind,
                           int bars) {
    // A line shorter than the section repeats until the section is full.
    const std::vector<std::string> tokens = words(text);
    // This first pass only sums lengths to find the repeat count. Tokens without a slash are
    // passed over here and rejected in the main loop.
    double line_len = 0;
    for (const std::string& w : tokens) {
        size_t slash = w.find('/');
        if (slash != std::string::npos) line_len += std::stoi(w.substr(slash + 1)) / 4.0;
    }
    int repeats = 1;
    if (line_len > 0 && line_len < bars * 4.0 - 1e-9) {
        const double r = bars * 4.0 / line_len;
        // Only a whole number of repeats is accepted: 8 beats in 4 bars play twice, while 6 beats
        // give 2.67, stay at one pass and fail the length check at the end.
        if (std::fabs(r - std::round(r)) < 1e-9) repeats = static_cast<int>(std::round(r));
    }
    std::vector<std::string> all;
    for (int k = 0; k < repeats; ++k) all.insert(all.end(), tokens.begin(), tokens.end());
    double beat = start;
    for (const std::string& w : all) {
        size_t slash = w.find('/');
        if (slash == std::string::npos) throw std::runtime_error("melody token without length: '" + w + "'");
        std::string head = w.substr(0, slash);
        const double len = std::stoi(w.substr(slash + 1)) / 4.0;
        bool accent = false;
        // The star has to come off before the octave marks are read, since that loop throws on any
        // other character.
        if (!head.empty() && head.back() == '*') {
            accent = true;
            head.pop_back();
        }
        // A rest adds no note and no cue; it only moves beat on.
        if (head != "r") {
            int acc = 0, oct = 0;
            size_t i = 0;
            while (i < head.size() && (head[i] == '#' || head[i] == 'b')) acc += head[i++] == '#' ? 1 : -1;
            if (i >= head.size() || head[i] < '1' || head[i] > '7') throw std::runtime_error("bad melody token '" + w + "'");
            int deg = head[i++] - '0';
            for (; i < head.size(); ++i) {
                if (head[i] == '\'') oct += 1;
                else if (head[i] == ',') oct -= 1;
                else throw std::runtime_error("bad melody token '" + w + "'");
            }
            const int midi = pitch(deg, acc) + 12 * oct + octave;
            const float v = vel * humanise(++counter_) * (accent ? 1.1f : 1.0f);
            // a little air between notes, so that each charted note is heard to start
            const double gate = len >= 1.0 ? len - 0.12 : len * 0.88;
            s_.notes.push_back({beat, gate, midi, v, voice});
            // The cue keeps the written length, not the shortened gate, so the chart sees the full
            // rhythmic value.
            if (cues) s_.cues.push_back({beat, len, midi, kind, accent});
        }
        beat += len;
    }
    // The line must end exactly on the section's last beat, within rounding, or the parts would
    // drift against each other.
    const double want = start + bars * 4.0;
    if (std::fabs(beat - want) > 1e-9) {
        std::ostringstream m;
        m << "melody of " << (beat - start) << " beats in a section of " << bars * 4 << ": " << text;
        throw std::runtime_error(m.str());
    }
}

// Writes the accompaniment bar by bar, then the melody and riff across the whole section, and
// finally records the part and moves the bar count on. counter_ is shared by the voices, so
// reordering them changes the loudness of their notes.
void Composer::section(const Section& sec) {
    // a section in another key: every pitch below moves with the tonic, which comes back after it
    struct Tonic {
        // The key is held by reference and restored in the destructor, so the tonic also comes
        // back when a bad token throws halfway through.
        Key& key;
        int was;
        ~Tonic() { key.tonic = was; }
    } tonic{key_, key_.tonic};
    key_.tonic += sec.transpose;
    const double start = bar_beat();
    const std::vector<std::string> chord_tokens = words(sec.chords);
    if (chord_tokens.empty()) throw std::runtime_error("section without chords");
    const float e = sec.energy;

    for (int b = 0; b < sec.bars; ++b) {
        const double bar_start = start + b * 4.0;
        // the bar's chords: one, or two halves
        std::string tok = chord_tokens[b % chord_tokens.size()];
        std::vector<std::string> halves;
        // A token such as 4_5 plays the first chord on steps 0 to 7 and the second on steps 8 to
        // 15.
        size_t u = tok.find('_');
        if (u == std::string::npos) halves = {tok};
        else halves = {tok.substr(0, u), tok.substr(u + 1)};
        auto chord_at = [&](int step) { return chord(halves[halves.size() == 1 ? 0 : (step < 8 ? 0 : 1)]); };

        // drums
        if (sec.groove >= 0) {
            const Groove& g = grooves.at(sec.groove);
            const bool fill_bar = sec.fill && b == sec.bars - 1;
            for (int st = 0; st < 16; ++st) {
                const double t = bar_start + st * 0.25;
                // In a fill figure a dash leaves the step to the groove, while a dot silences it:
                // its continue goes to the next step of the loop, past the groove's own drums.
                if (fill_bar && sec.fill_figure && sec.fill_figure[st] != '-') {
                    const char f = sec.fill_figure[st];
                    synth::Drum d = synth::Drum::snare;
                    float v = 0.8f;
                    switch (f) {
                    case 's': break;
                    case 'S': v = 1.0f; break;
                    case 'h': d = synth::Drum::tom_high; break;
                    case 'l': d = synth::Drum::tom_low; v = 0.9f; break;
                    case 'k': d = synth::Drum::kick; v = 0.95f; break;
                    case 'r': d = synth::Drum::rim; break;
                    case 'c': d = synth::Drum::clap; v = 0.85f; break;
                    case 'o': d = synth::Drum::open_hat; v = 0.75f; break;
                    case 'x': d = synth::Drum::crash; v = 0.85f; break;
                    case '.': continue;
                    default: throw std::runtime_error(std::string("bad fill step '") + f + "'");
                    }
                    // a fill swells into the next section
                    s_.hits.push_back({t, d, v * (0.8f + 0.015f * st) * e});
                    s_.cues.push_back({t, 0.25, 0, CueKind::fill, false});
                    continue;
                }
                // Without a figure, a stock fill takes over the second half of the last bar.
                const bool in_fill = fill_bar && !sec.fill_figure && st >= 8;
                char k = g.kick[st], sn = g.snare[st], h = g.hat[st];
                // The kick is placed before the fill test, so it keeps going under the stock fill;
                // snare and hat are skipped there.
                if (k == 'x' || k == 'X') s_.hits.push_back({t, synth::Drum::kick, (k == 'X' ? 1.0f : 0.85f) * e});
                if (in_fill) {
                    synth::Drum d = st < 10 ? synth::Drum::snare : st < 13 ? synth::Drum::tom_high : synth::Drum::tom_low;
                    // Strikes fall on steps 8, 10, 12, 13, 14 and 15, so the fill tightens towards
                    // the bar line while its level climbs from 0.79 to 1.0, before energy.
                    if (st % 2 == 0 || st >= 12) {
                        s_.hits.push_back({t, d, (0.55f + 0.03f * st) * e});
                        s_.cues.push_back({t, 0.25, 0, CueKind::fill, false});
                    }
                    continue;
                }
                switch (sn) {
                case 'x': s_.hits.push_back({t, synth::Drum::snare, 0.85f * e}); break;
                case 'X':
                    s_.hits.push_back({t, synth::Drum::snare, 1.0f * e});
                    if (sec.riff_cues) s_.cues.push_back({t, 0.25, 0, CueKind::accent, false});
                    break;
                case 'g': s_.hits.push_back({t, synth::Drum::snare, 0.25f * e}); break;
                case 'c': s_.hits.push_back({t, synth::Drum::clap, 0.9f * e}); break;
                case 'r': s_.hits.push_back({t, synth::Drum::rim, 0.8f * e}); break;
                default: break;
                }
                switch (h) {
                case 'x': s_.hits.push_back({t, synth::Drum::hat, (st % 4 == 0 ? 0.9f : 0.65f) * e}); break;
                case 'X': s_.hits.push_back({t, synth::Drum::hat, 1.0f * e}); break;
                case 'o': s_.hits.push_back({t, synth::Drum::open_hat, 0.8f * e}); break;
                case 's': s_.hits.push_back({t, synth::Drum::shaker, (st % 2 == 0 ? 0.9f : 0.6f) * e}); break;
                default: break;
                }
            }
        }
        // The first bar gets the crash whenever it is enabled; crash_every repeats it, so 4 in an
        // 8-bar section strikes bars 0 and 4. This does not depend on a groove being set.
        if (sec.crash && (b == 0 || (sec.crash_every > 0 && b % sec.crash_every == 0))) {
            s_.hits.push_back({bar_start, synth::Drum::crash, 0.9f * e});
            s_.hits.push_back({bar_start, synth::Drum::kick, 1.0f * e});
            s_.cues.push_back({bar_start, 0.5, 0, CueKind::accent, true});
        }

        // bass
        if (sec.bass && bass >= 0) {
            for (int st = 0; st < 16; ++st) {
                char c = sec.bass[st];
                if (c == '.' || c == '-') continue;
                // Dashes hold the note, but only to the end of the bar, because each bar reads the
                // same 16 steps afresh.
                int len = 1;
                while (st + len < 16 && sec.bass[st + len] == '-') ++len;
                const Chord ch = chord_at(st);
                int semis = ch.tones[0];
                // The letter picks the chord tone and its case picks the loudness; letters not
                // listed play the root.
                switch (c) {
                case 'O': case 'o': semis = ch.tones[0] + 12; break;
                case 'F': case 'f': semis = ch.tones[2]; break;
                case 'T': case 't': semis = ch.tones[1]; break;
                default: break;
                }
                while (semis >= 12) semis -= 12;  // keep the bass in one octave band
                // The octave is added again after the folding above removed it. On a root of 7, o
                // goes to 19, back to 7 and ends at 19.
                if (c == 'O' || c == 'o') semis += 12;
                const float v = (c >= 'a' && c <= 'z' ? 0.7f : 0.95f) * humanise(++counter_) * e;
                s_.notes.push_back({bar_start + st * 0.25, len * 0.25 * 0.92, key_.tonic + bass_octave + semis, v, bass});
            }
        }

        // chords
        if (sec.comp && comp >= 0) {
            auto voicing = [&](const Chord& ch, std::vector<int>& out) {
                out.clear();
                if (power_chords) {
                    // Only the root is kept, folded to lie from an octave below comp_centre up to
                    // comp_centre itself.
                    int r = key_.tonic + ch.tones[0];
                    while (r > comp_centre) r -= 12;
                    while (r < comp_centre - 12) r += 12;
                    out = {r};  // the power-chord voice plays the fifth and octave itself
                    return;
                }
                for (int k = 0; k < 4; ++k) {
                    if (ch.tones[k] < -50) continue;
                    // Each tone is folded on its own into the 12 semitones around comp_centre, so
                    // chords invert rather than leap when the root moves. The root is still stored
                    // first, which is why tones[0] can serve as the cue's pitch.
                    int m = key_.tonic + ch.tones[k];
                    while (m >= comp_centre + 6) m -= 12;
                    while (m < comp_centre - 6) m += 12;
                    out.push_back(m);
                }
            };
            std::vector<int> tones;
            // The word pad must be tested before comp is read as a 16-step pattern, as it is far
            // shorter than that.
            if (std::string(sec.comp) == "pad") {
                for (size_t hlf = 0; hlf < halves.size(); ++hlf) {
                    voicing(chord(halves[hlf]), tones);
                    const double len = 4.0 / halves.size();
                    for (int m : tones)
                        s_.notes.push_back({bar_start + hlf * len, len * 0.98, m, 0.8f * e, comp});
                }
            } else {
                for (int st = 0; st < 16; ++st) {
                    if (sec.comp[st] != 'x' && sec.comp[st] != 'X') continue;
                    int len = 1;
                    while (st + len < 16 && sec.comp[st + len] == '-') ++len;
                    voicing(chord_at(st), tones);
                    const float v = (sec.comp[st] == 'X' ? 1.0f : 0.8f) * humanise(++counter_) * e;
                    for (int m : tones) s_.notes.push_back({bar_start + st * 0.25, len * 0.25 * 0.9, m, v, comp});
                    // the chords' strikes a song's own chart leaves alone are what a busier level adds
                    if (sec.comp_cues || !tones.empty())
                        s_.cues.push_back({bar_start + st * 0.25, len * 0.25, tones.empty() ? 60 : tones[0],
                                           CueKind::riff, sec.comp[st] == 'X', !sec.comp_cues});
                }
            }
        }

        if (sec.pad && pad >= 0) {
            for (size_t hlf = 0; hlf < halves.size(); ++hlf) {
                const Chord ch = chord(halves[hlf]);
                const double len = 4.0 / halves.size();
                // Only the triad is held, folded to MIDI 54 to 65; a seventh is left out. Each
                // chord lasts slightly beyond its share of the bar, so neighbours overlap without
                // a gap.
                for (int k = 0; k < 3; ++k) {
                    int m = key_.tonic + ch.tones[k];
                    while (m >= 66) m -= 12;
                    while (m < 54) m += 12;
                    s_.notes.push_back({bar_start + hlf * len, len * 1.02, m, 0.7f * e, pad});
                }
            }
        }

        // arpeggio
        if (sec.arp && arp >= 0) {
            for (int st = 0; st < 16; ++st) {
                char c = sec.arp[st];
                if (c < '0' || c > '5') continue;
                int len = 1;
                while (st + len < 16 && sec.arp[st + len] == '-') ++len;
                const Chord ch = chord_at(st);
                int idx = c - '0';
                // Digits 0 to 2 are root, third and fifth, and 3 to 5 the same an octave higher: 4
                // is the third plus 12.
                int semis = ch.tones[idx % 3] + (idx >= 3 ? 12 : 0);
                const int midi = key_.tonic + arp_octave + semis;
                const float v = (st % 4 == 0 ? 0.9f : 0.7f) * humanise(++counter_) * e;
                // Notes sound for 1.6 times their step, so they ring into the next one. The cue
                // below keeps the plain length.
                s_.notes.push_back({bar_start + st * 0.25, len * 0.25 * 1.6, midi, v, arp});
                // The last flag is set when riff_cues is off: the cue is still recorded, but
                // marked as an extra, as with the chord strikes.
                s_.cues.push_back({bar_start + st * 0.25, len * 0.25, midi, CueKind::riff, false, !sec.riff_cues});
            }
        }
    }

    if (sec.melody && lead >= 0)
        melody_line(sec.melody, start, lead, lead_octave, 0.9f * std::sqrt(e), sec.melody_cues, CueKind::lead, sec.bars);
    if (sec.riff && riff >= 0)
        melody_line(sec.riff, start, riff, bass_octave + 12, 0.85f * e, sec.riff_cues, CueKind::riff, sec.bars);

    s_.parts.push_back({start, sec.bars * 4.0,
                        sec.part ? std::string(sec.part) : "bar " + std::to_string(bar_), sec.energy});
    // bar_ moves only after the part is stored, since an unnamed part takes its label from the
    // section's first bar.
    bar_ += sec.bars;
}

}  // namespace music
