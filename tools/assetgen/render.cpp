// Turning a score into audio: one loop per instrument over each note's samples, a drum kit per
// song, send buses for the echo and the reverb, and the master stage.
#include <algorithm>
#include <cmath>
#include <initializer_list>

#include <set>

#include "fluid.hpp"
#include "music.hpp"

namespace music {

using synth::sample_rate;
using synth::Stereo;

namespace {

// Renders one note of a voice into `out` (mono), `len_s` being how long the note is held.
void render_note(const Voice& v, double midi, double len_s, float vel, uint32_t seed, std::vector<float>& out) {
    const double sr = sample_rate;
    const double total = v.env.length(len_s);
    const size_t n = static_cast<size_t>(total * sr) + 1;
    out.assign(n, 0.0f);
    const double hz = synth::midi_hz(midi);
    synth::Rng rng(seed);
    synth::Svf f;
    std::vector<float> env;
    v.env.fill(env, n, sr, len_s);
    double p1 = rng.uniform(), p2 = rng.uniform(), p3 = rng.uniform();
    const double det = std::pow(2.0, v.detune / 12.0);

    auto cutoff_at = [&](double t) { return v.cutoff * (1.0 + v.cutoff_env * std::exp(-t / v.env_decay)); };
    auto vib_at = [&](double t) {
        if (v.vibrato <= 0 || t < 0.18) return 1.0;
        double depth = v.vibrato * std::min(1.0, (t - 0.18) / 0.3);
        return std::pow(2.0, depth * synth::fast_sin(t * 5.5) / 12.0);
    };

    switch (v.inst) {
    case Inst::lead:
    case Inst::soft_lead:
    case Inst::pad:
    case Inst::bass:
    case Inst::guitar:
    case Inst::power_guitar: {
        const bool soft = v.inst == Inst::soft_lead;
        const bool pad = v.inst == Inst::pad;
        const bool bass = v.inst == Inst::bass;
        const bool guitar = v.inst == Inst::guitar;
        const bool power = v.inst == Inst::power_guitar;
        double vib = 1.0;
        for (size_t i = 0; i < n; ++i) {
            const double t = i / sr;
            if ((i & 15) == 0) {
                f.set(cutoff_at(t), v.q);
                vib = vib_at(t);
            }
            const double d1 = hz * vib / sr;
            float s;
            if (soft) {
                // a hollow, flute-like tone: sine and a little soft square
                p1 += d1;
                if (p1 >= 1.0) p1 -= 1.0;
                p2 += d1 * 2.0;
                if (p2 >= 1.0) p2 -= 1.0;
                s = synth::fast_sin(p1) * 0.8f + synth::fast_sin(p2) * 0.12f + synth::square(p1, d1) * 0.12f;
            } else if (bass) {
                p1 += d1;
                if (p1 >= 1.0) p1 -= 1.0;
                p2 += d1 * 0.5;
                if (p2 >= 1.0) p2 -= 1.0;
                s = synth::saw(p1, d1) * 0.55f + synth::fast_sin(p2) * 0.25f + synth::fast_sin(p1) * 0.5f;
            } else {
                const double d2 = d1 * det, d3 = d1 / det;
                p1 += d1;
                if (p1 >= 1.0) p1 -= 1.0;
                p2 += d2;
                if (p2 >= 1.0) p2 -= 1.0;
                p3 += d3;
                if (p3 >= 1.0) p3 -= 1.0;
                if (power) {
                    // root, fifth and octave, slightly detuned, then the amp's saturation
                    const double d5 = d1 * 1.4983 * det, d8 = d3 * 2.0;
                    p2 += d5 - d2;  // p2 and p3 were advanced by d2, d3 above
                    if (p2 >= 1.0) p2 -= 1.0;
                    p3 += d8 - d3;
                    if (p3 >= 1.0) p3 -= 1.0;
                    s = synth::soft_clip((synth::saw(p1, d1) + synth::saw(p2, d5) * 0.8f + synth::saw(p3, d8) * 0.5f) *
                                         static_cast<float>(v.drive)) * 0.9f;
                } else if (pad)
                    s = (synth::saw(p1, d1) + synth::saw(p2, d2) + synth::saw(p3, d3)) * 0.33f;
                else if (guitar)
                    s = synth::soft_clip((synth::saw(p1, d1) + synth::saw(p2, d2) * 0.8f +
                                          synth::square(p3, d3, 0.3) * 0.3f) * static_cast<float>(v.drive)) * 0.9f;
                else
                    s = synth::saw(p1, d1) * 0.45f + synth::saw(p2, d2) * 0.35f + synth::square(p3, d3) * 0.25f;
            }
            out[i] = f.lowpass(s) * env[i];
        }
        break;
    }
    case Inst::sub_bass: {
        for (size_t i = 0; i < n; ++i) {
            p1 += hz / sr;
            float s = synth::fast_sin(p1) + synth::fast_sin(p1 * 2.0) * 0.18f;
            out[i] = s * env[i];
        }
        break;
    }
    case Inst::bell:
    case Inst::epiano: {
        // two-operator FM: a bell (inharmonic, bright) or an electric piano (harmonic, with a tine)
        const bool bell = v.inst == Inst::bell;
        const double ratio = bell ? 3.5 : 1.0;
        const double index0 = bell ? 2.2 : 1.6;
        const double index_decay = bell ? 1.2 : 0.5;
        const double amp_decay = bell ? 1.1 : 0.9;
        // the decays run as per-sample factors rather than an exp() per sample
        const float k_index = static_cast<float>(std::exp(-1.0 / (index_decay * sr)));
        const float k_amp = static_cast<float>(std::exp(-1.0 / (amp_decay * sr)));
        const float k_tine = static_cast<float>(std::exp(-30.0 / sr));
        float index = static_cast<float>(index0), amp = 0.7f, tine = 0.25f;
        const double d1 = hz / sr, d2 = hz * ratio / sr, d3 = hz * 14.0 / sr;
        for (size_t i = 0; i < n; ++i) {
            p2 += d2;
            p1 += d1;
            if (p1 >= 1.0) p1 -= 1.0;
            if (p2 >= 1.0) p2 -= 1.0;
            float m = synth::fast_sin(p2) * index;
            float s = synth::fast_sin(p1 + m * 0.159);
            if (!bell) {
                p3 += d3;
                if (p3 >= 1.0) p3 -= 1.0;
                s += synth::fast_sin(p3) * tine;
                tine *= k_tine;
            }
            out[i] = s * env[i] * (amp + 0.3f);
            index *= k_index;
            amp *= k_amp;
        }
        break;
    }
    case Inst::pluck: {
        // Karplus-Strong string: a noise burst circulating in a delay line one period long
        const double period = sr / hz;
        const size_t len = std::max<size_t>(2, static_cast<size_t>(period));
        const float frac = static_cast<float>(period - len);
        std::vector<float> line(len);
        synth::OnePole burst;
        const float bc = synth::one_pole_coef(std::min(v.cutoff, 9000.0));
        for (size_t k = 0; k < len; ++k) line[k] = burst.lowpass(rng.noise(), bc);
        size_t j = 0;
        float prev = 0;
        const float decay = 0.996f;
        for (size_t i = 0; i < n; ++i) {
            float cur = line[j];
            size_t jn = (j + 1) % len;
            float next = line[jn] * (1.0f - frac) + cur * frac;
            float val = (cur + next) * 0.5f * decay;
            line[j] = val;
            j = jn;
            float s = cur * 0.7f + prev * 0.3f;
            prev = cur;
            out[i] = s * env[i];
        }
        break;
    }
    case Inst::organ: {
        for (size_t i = 0; i < n; ++i) {
            p1 += hz / sr;
            float s = synth::fast_sin(p1) * 0.6f + synth::fast_sin(p1 * 2.0) * 0.3f + synth::fast_sin(p1 * 3.0) * 0.15f +
                      synth::fast_sin(p1 * 4.0) * 0.08f;
            out[i] = s * env[i];
        }
        break;
    }
    }
    for (float& x : out) x *= vel;
}

// Pans of the kit pieces.
float drum_pan(synth::Drum d) {
    switch (d) {
    case synth::Drum::hat: return 0.3f;
    case synth::Drum::open_hat: return 0.3f;
    case synth::Drum::shaker: return -0.35f;
    case synth::Drum::tom_low: return -0.4f;
    case synth::Drum::tom_high: return 0.4f;
    case synth::Drum::crash: return -0.25f;
    case synth::Drum::rim: return 0.15f;
    default: return 0.0f;
    }
}
float drum_level(synth::Drum d) {
    switch (d) {
    case synth::Drum::kick: return 1.0f;
    case synth::Drum::snare: return 0.8f;
    case synth::Drum::clap: return 0.7f;
    case synth::Drum::hat: return 0.32f;
    case synth::Drum::open_hat: return 0.3f;
    case synth::Drum::shaker: return 0.3f;
    case synth::Drum::crash: return 0.45f;
    case synth::Drum::tom_low:
    case synth::Drum::tom_high: return 0.7f;
    case synth::Drum::rim: return 0.45f;
    default: return 0.5f;
    }
}

}  // namespace

Stereo render(const Score& score, RenderStats* stats, Stems* stems) {
    const size_t loop_len = static_cast<size_t>(score.seconds(score.beats) * sample_rate);
    const size_t tail = static_cast<size_t>((score.tail_seconds + 1.0) * sample_rate);
    const size_t n = loop_len + tail;
    // The charted part (the notes chart cues stand on) on a bus of its own, so that it can be kept
    // loud enough against the rest.
    Stereo dry(n), charted(n), rev_send(n), echo_send(n);
    // For the stems, each part's own sends as well (the song's sends stay as they are, so that the
    // song comes out the same with or without stems).
    Stereo part_rev[2], part_echo[2];
    if (stems)
        for (int p = 0; p < 2; ++p) part_rev[p] = part_echo[p] = Stereo(n);
    auto to_sends = [&](bool on_chart, const std::vector<float>& sound, long start, const Voice& v) {
        if (v.reverb > 0) synth::mix_mono(rev_send, sound, start, v.gain * v.reverb, v.pan);
        if (v.echo > 0) synth::mix_mono(echo_send, sound, start, v.gain * v.echo, v.pan);
        if (!stems) return;
        if (v.reverb > 0) synth::mix_mono(part_rev[on_chart], sound, start, v.gain * v.reverb, v.pan);
        if (v.echo > 0) synth::mix_mono(part_echo[on_chart], sound, start, v.gain * v.echo, v.pan);
    };
    auto at = [&](double beat) { return static_cast<long>(std::llround(score.seconds(beat) * sample_rate)); };
    std::set<std::pair<long long, int>> cued;
    std::set<long long> accent_beats;
    for (const Cue& c : score.cues) {
        cued.insert({std::llround(c.beat * 960.0), c.midi});
        if (c.kind == CueKind::accent) accent_beats.insert(std::llround(c.beat * 960.0));
    }
    // A player's looseness on the parts nobody plays along with: a few milliseconds either way.
    auto loose = [&](size_t k, double ms) {
        if (score.loop || score.mono) return 0L;
        uint32_t h = static_cast<uint32_t>(k) * 2246822519u + 0x9e3779b9u;
        h ^= h >> 13;
        h *= 3266489917u;
        h ^= h >> 16;
        return static_cast<long>(std::lround(((h % 2001) / 1000.0 - 1.0) * ms * sample_rate / 1000.0));
    };
    auto is_charted = [&](const Note& note) { return cued.count({std::llround(note.beat * 960.0), note.midi}) > 0; };

    std::vector<float> buf;
    std::vector<std::vector<fluid::Note>> gm_notes(score.voices.size());
    std::vector<std::vector<fluid::Note>> gm_charted(score.voices.size());
    const bool gm = fluid::available();
    for (size_t k = 0; k < score.notes.size(); ++k) {
        const Note& note = score.notes[k];
        const Voice& v = score.voices.at(note.voice);
        const bool on_chart = is_charted(note);
        const long start = at(note.beat) + (on_chart ? 0 : loose(k, 4.0));
        if (gm && v.gm >= 0) {
            const double s0 = start / double(sample_rate), len = score.seconds(note.len);
            auto& list = on_chart ? gm_charted[note.voice] : gm_notes[note.voice];
            list.push_back({s0, len, note.midi, note.vel});
            if (v.inst == Inst::power_guitar) {  // root, fifth and octave
                list.push_back({s0, len, note.midi + 7, note.vel * 0.9f});
                list.push_back({s0, len, note.midi + 12, note.vel * 0.8f});
            }
            continue;
        }
        render_note(v, note.midi, score.seconds(note.len), note.vel, static_cast<uint32_t>(k * 2654435761u + 17), buf);
        synth::mix_mono(on_chart ? charted : dry, buf, start, v.gain, v.pan);
        to_sends(on_chart, buf, start, v);
    }
    for (size_t vi = 0; vi < score.voices.size(); ++vi) {
        const Voice& v = score.voices[vi];
        for (int which = 0; which < 2; ++which) {
            const auto& list = which ? gm_charted[vi] : gm_notes[vi];
            if (list.empty()) continue;
            Stereo part;
            fluid::render(v.gm, list, n, part);
            std::vector<float> mono(n);
            for (size_t i = 0; i < n; ++i) mono[i] = 0.5f * (part.l[i] + part.r[i]);
            // SoundFont instruments come at their own levels: each is brought to the loudness of
            // one of ours (where it sounds), so that a voice's gain means the same for both.
            double e = 0;
            size_t sounding = 0;
            for (float x : mono)
                if (std::fabs(x) > 1e-4f) {
                    e += double(x) * x;
                    ++sounding;
                }
            if (sounding > 0) {
                const float k = static_cast<float>(0.35 / std::sqrt(e / sounding));
                for (float& x : mono) x *= k;
            }
            synth::mix_mono(which ? charted : dry, mono, 0, v.gain, v.pan);
            to_sends(which == 1, mono, 0, v);
        }
    }

    std::vector<std::vector<float>> kit;
    for (int d = 0; d < static_cast<int>(synth::Drum::count); ++d)
        kit.push_back(synth::render_drum(static_cast<synth::Drum>(d), score.drum_tone, 1000u + d));
    for (size_t k = 0; k < score.hits.size(); ++k) {
        const Hit& h = score.hits[k];
        const auto& sample = kit[static_cast<int>(h.drum)];
        const float g = score.drum_gain * drum_level(h.drum) * h.vel;
        const bool accent = accent_beats.count(std::llround(h.beat * 960.0)) > 0 &&
                            (h.drum == synth::Drum::snare || h.drum == synth::Drum::crash || h.drum == synth::Drum::kick);
        const long start = at(h.beat) + (accent ? 0 : loose(k + 100000, 3.0));
        synth::mix_mono(dry, sample, start, g, drum_pan(h.drum));
        float send = h.drum == synth::Drum::kick ? 0.05f : 0.18f;
        synth::mix_mono(rev_send, sample, start, g * send, drum_pan(h.drum));
        if (stems) synth::mix_mono(part_rev[0], sample, start, g * send, drum_pan(h.drum));
    }

    // The charted part at most 6 dB under the rest: lifted when the mix buries it.
    {
        const float rest = synth::measure(dry).rms, part = synth::measure(charted).rms;
        float lift = 1.0f;
        if (part > 0 && rest > 0 && part < rest * 0.56f) lift = rest * 0.56f / part;
        if (stems) {
            stems->rest = dry;
            stems->charted = Stereo(n);
            for (size_t i = 0; i < n; ++i) {
                stems->charted.l[i] = charted.l[i] * lift;
                stems->charted.r[i] = charted.r[i] * lift;
            }
        }
        for (size_t i = 0; i < n; ++i) {
            dry.l[i] += charted.l[i] * lift;
            dry.r[i] += charted.r[i] * lift;
        }
        if (stats) stats->charted_db = part > 0 && rest > 0 ? 20 * std::log10(part * lift / rest) : 0;
    }

    // The echo feeds the reverb; both come back into `out`.
    auto add_effects = [&](Stereo& echo_in, Stereo& rev_in, Stereo& out) {
        Stereo wet(n);
        synth::echo(echo_in, wet, score.seconds(score.echo_beats), score.echo_feedback, 0.6f);
        for (size_t i = 0; i < n; ++i) {
            rev_in.l[i] += wet.l[i] * 0.3f;
            rev_in.r[i] += wet.r[i] * 0.3f;
        }
        synth::reverb(rev_in, wet, score.reverb_room, score.reverb_damp, score.reverb_wet);
        for (size_t i = 0; i < n; ++i) {
            out.l[i] += wet.l[i];
            out.r[i] += wet.r[i];
        }
    };
    add_effects(echo_send, rev_send, dry);
    if (stems) {
        add_effects(part_echo[0], part_rev[0], stems->rest);
        add_effects(part_echo[1], part_rev[1], stems->charted);
    }

    if (score.loop) {
        // fold what rings past the loop's end back onto its start, so that it loops seamlessly
        Stereo out(loop_len);
        for (size_t i = 0; i < n; ++i) {
            out.l[i % loop_len] += dry.l[i];
            out.r[i % loop_len] += dry.r[i];
        }
        dry = std::move(out);
    } else {
        const size_t keep = static_cast<size_t>(score.length_seconds() * sample_rate);
        dry.resize(keep);
        // a short fade over the last half second of the tail
        const size_t fade = sample_rate / 2;
        for (size_t i = 0; i < fade && i < keep; ++i) {
            float g = static_cast<float>(i) / fade;
            dry.l[keep - 1 - i] *= g;
            dry.r[keep - 1 - i] *= g;
        }
        if (stems)
            for (Stereo* part : {&stems->rest, &stems->charted}) {
                part->resize(keep);
                for (size_t i = 0; i < fade && i < keep; ++i) {
                    float g = static_cast<float>(i) / fade;
                    part->l[keep - 1 - i] *= g;
                    part->r[keep - 1 - i] *= g;
                }
            }
    }
    // The stems get the mix's own gain at every sample, so that the two played together are the
    // song as mastered, and either alone weighs against the other as in the song.
    std::vector<Stereo*> parts;
    if (stems) parts = {&stems->rest, &stems->charted};
    synth::master(dry, score.target_rms, score.ceiling, parts);
    return dry;
}

}  // namespace music
