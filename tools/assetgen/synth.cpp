// The synthesizer's shared stages: reverb, echo, the master limiter and the drum voices.
#include "synth.hpp"

#include <algorithm>

namespace synth {

namespace {

// A delay line of n samples whose output is low-pass filtered and fed back into it. The slot is
// read before it is overwritten, so an input returns exactly n calls later. n must be at least 1.
struct Comb {
    std::vector<float> buf;
    size_t i = 0;
    float store = 0;
    explicit Comb(size_t n) : buf(n, 0.0f) {}
    float run(float in, float feedback, float damp) {
        float out = buf[i];
        // The filter sits inside the loop, so highs fade a little more on every pass. With damp 0
        // nothing is filtered; with damp 1 store stays at 0 and there is no feedback.
        store = out * (1.0f - damp) + store * damp;
        buf[i] = in + store * feedback;
        if (++i == buf.size()) i = 0;
        return out;
    }
};

// Smears the input in time. A single 1 comes out as -1 at once, then as 1, 0.5, 0.25 and so on,
// every n calls.
struct AllPass {
    std::vector<float> buf;
    size_t i = 0;
    explicit AllPass(size_t n) : buf(n, 0.0f) {}
    float run(float in) {
        float b = buf[i];
        float out = b - in;
        buf[i] = in + b * 0.5f;
        if (++i == buf.size()) i = 0;
        return out;
    }
};

// Multiplies before dividing, because sample_rate / 44100 alone is 0 in integers. 1116 becomes
// 809.
size_t scaled(int samples_at_44k) { return static_cast<size_t>(samples_at_44k * sample_rate / 44100); }

}  // namespace

// Both sides get the same mono sum, run through eight combs in parallel and then four all-passes
// in series. Only the wet signal is added to out, so the caller supplies the dry sound.
void reverb(const Stereo& in, Stereo& out, float room, float damp, float wet) {
    static const int comb_len[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
    static const int ap_len[4] = {556, 441, 341, 225};
    // Lengthens each right-hand line, so the sides ring differently although their input is the
    // same: the first combs are 809 and 826 samples long.
    const int spread = 23;
    std::vector<Comb> cl, cr;
    std::vector<AllPass> al, ar;
    for (int k = 0; k < 8; ++k) {
        cl.emplace_back(scaled(comb_len[k]));
        cr.emplace_back(scaled(comb_len[k] + spread));
    }
    for (int k = 0; k < 4; ++k) {
        al.emplace_back(scaled(ap_len[k]));
        ar.emplace_back(scaled(ap_len[k] + spread));
    }
    // Room 0 gives 0.7 and room 1 gives 0.98. The value must stay below 1, or the combs would grow
    // instead of dying away.
    const float feedback = 0.7f + 0.28f * room;
    const float g = wet * 0.015f;
    const size_t n = std::min(in.size(), out.size());
    for (size_t i = 0; i < n; ++i) {
        float x = (in.l[i] + in.r[i]);
        float l = 0, r = 0;
        for (int k = 0; k < 8; ++k) {
            l += cl[k].run(x, feedback, damp);
            r += cr[k].run(x, feedback, damp);
        }
        for (int k = 0; k < 4; ++k) {
            l = al[k].run(l);
            r = ar[k].run(r);
        }
        out.l[i] += l * g;
        out.r[i] += r * g;
    }
}

// Adds only the repeats to out. An impulse on the left is heard left after d samples, right after
// 2d scaled by feedback, and left after 3d scaled by feedback squared. The delay must come to at
// least one sample.
void echo(const Stereo& in, Stereo& out, double delay_s, float feedback, float wet) {
    const size_t d = static_cast<size_t>(delay_s * sample_rate);
    std::vector<float> bl(d, 0.0f), br(d, 0.0f);
    size_t j = 0;
    // These filters lie in the feedback path, so each repeat is duller than the last.
    OnePole tl, tr;
    const float c = one_pole_coef(3500);
    const size_t n = std::min(in.size(), out.size());
    for (size_t i = 0; i < n; ++i) {
        // Both lines are read before either is written, so each receives the other's sample from d
        // frames ago.
        float el = bl[j], er = br[j];
        // ping-pong: the left input feeds the left line, which then feeds the right one
        bl[j] = tl.lowpass(in.l[i] + in.r[i] * 0.3f + er * feedback, c);
        br[j] = tr.lowpass(in.r[i] * 0.3f + el * feedback, c);
        if (++j == d) j = 0;
        out.l[i] += el * wet;
        out.r[i] += er * wet;
    }
}

// RMS is taken over both channels together, hence the 2 * size. An empty buffer gives zeros.
MasterStats measure(const Stereo& s) {
    MasterStats m;
    double sum = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        m.peak = std::max({m.peak, std::fabs(s.l[i]), std::fabs(s.r[i])});
        sum += double(s.l[i]) * s.l[i] + double(s.r[i]) * s.r[i];
    }
    m.rms = s.size() ? static_cast<float>(std::sqrt(sum / (2.0 * s.size()))) : 0.0f;
    return m;
}

MasterStats master(Stereo& s, float target_rms, float ceiling, const std::vector<Stereo*>& parts) {
    const size_t n = s.size();
    if (n == 0) return {};
    // Remove any DC offset first (a slow one-pole high-pass).
    auto high_pass = [n](Stereo& x) {
        float pl = 0, pr = 0, ol = 0, orr = 0;
        const float k = 0.9995f;
        for (size_t i = 0; i < n && i < x.size(); ++i) {
            float l = x.l[i], r = x.r[i];
            ol = l - pl + k * ol;
            orr = r - pr + k * orr;
            pl = l;
            pr = r;
            x.l[i] = ol;
            x.r[i] = orr;
        }
    };
    high_pass(s);
    // The filter is linear, so filtering each part keeps their sum equal to the filtered mix.
    for (Stereo* p : parts) high_pass(*p);
    MasterStats before = measure(s);
    // The limiter takes some loudness off the peaks; the gain is raised until the result meets the
    // target (a few rounds).
    const Stereo in = s;
    // A silent mix has no ratio to work with and keeps gain 1.
    float gain = before.rms > 0 ? target_rms / before.rms : 1.0f;
    std::vector<float> g(n);
    MasterStats out;
    float applied = gain;  // the gain `g` was worked out for
    for (int round = 0; round < 4; ++round) {
        // gain may be raised again after the last round, while g and s still belong to this one.
        // The parts need the matching pair.
        applied = gain;
        // Gain needed at every sample, then ramps: down ahead of a peak (look-ahead), back up slowly.
        for (size_t i = 0; i < n; ++i) {
            // The louder channel decides for both, so limiting doesn't shift the stereo image.
            float a = std::max(std::fabs(in.l[i]), std::fabs(in.r[i])) * gain;
            g[i] = a > ceiling ? ceiling / a : 1.0f;
        }
        const float attack_step = 1.0f / (0.003f * sample_rate);
        const float release_step = 1.0f / (0.25f * sample_rate);
        // Runs backwards so that a dip spreads to earlier samples. A full ramp takes 96 samples,
        // so a dip to 0.5 begins 48 samples before its peak.
        for (size_t i = n - 1; i-- > 0;) g[i] = std::min(g[i], g[i + 1] + attack_step);
        // The release takes 8000 samples for a full ramp. Both passes only lower g, so no sample
        // gets more gain than its peak allows.
        for (size_t i = 1; i < n; ++i) g[i] = std::min(g[i], g[i - 1] + release_step);
        for (size_t i = 0; i < n; ++i) {
            float k = gain * g[i];
            // Starts from the unlimited copy each round, so gains don't pile up.
            s.l[i] = std::clamp(in.l[i] * k, -ceiling, ceiling);
            s.r[i] = std::clamp(in.r[i] * k, -ceiling, ceiling);
        }
        out = measure(s);
        if (out.rms <= 0 || out.rms >= target_rms * 0.985f) break;
        // Limiting eats part of any increase, hence the repeated rounds. An RMS of 0.16 against a
        // target of 0.2 raises the gain by 1.25.
        gain *= std::min(target_rms / out.rms, 1.5f);
    }
    for (Stereo* p : parts)
        for (size_t i = 0; i < n && i < p->size(); ++i) {
            const float k = applied * g[i];
            p->l[i] = std::clamp(p->l[i] * k, -ceiling, ceiling);
            p->r[i] = std::clamp(p->r[i] * k, -ceiling, ceiling);
        }
    return out;
}

// Renders one mono hit; the same drum, tone and seed give the same samples.
std::vector<float> render_drum(Drum d, float tone, uint32_t seed) {
    Rng rng(seed);
    auto len = [](double s) { return static_cast<size_t>(s * sample_rate); };
    std::vector<float> out;
    const double sr = sample_rate;
    switch (d) {
    case Drum::kick: {
        out.resize(len(0.45));
        double phase = 0;
        for (size_t i = 0; i < out.size(); ++i) {
            double t = i / sr;
            // At tone 1 the pitch falls from 155 Hz towards 45 Hz. Phase is summed step by step
            // because the frequency keeps changing.
            double f = 45.0 * tone + 110.0 * std::exp(-t * 28.0);
            phase += f / sr;
            float body = fast_sin(phase) * static_cast<float>(std::exp(-t * 7.5));
            float click = rng.noise() * static_cast<float>(std::exp(-t * 400.0)) * 0.35f;
            out[i] = soft_clip((body + click) * 1.6f);
        }
        break;
    }
    case Drum::snare: {
        out.resize(len(0.3));
        Svf bp;
        bp.set(3200.0 * tone, 0.9);
        double phase = 0;
        for (size_t i = 0; i < out.size(); ++i) {
            double t = i / sr;
            phase += (185.0 * tone + 40.0 * std::exp(-t * 40.0)) / sr;
            float body = fast_sin(phase) * static_cast<float>(std::exp(-t * 22.0)) * 0.7f;
            // The noise decays more slowly than the body, so it outlasts it.
            float n = bp.bandpass(rng.noise()) * static_cast<float>(std::exp(-t * 14.0)) * 1.3f;
            out[i] = body + n;
        }
        break;
    }
    case Drum::clap: {
        out.resize(len(0.25));
        Svf bp;
        bp.set(1400.0 * tone, 1.4);
        for (size_t i = 0; i < out.size(); ++i) {
            double t = i / sr;
            double burst = 0;
            for (int k = 0; k < 3; ++k) {
                // Three strikes start at 0, 11 and 22 ms; a strike that hasn't begun is skipped,
                // as its exponential would exceed 1. The tail sets in with the third.
                double tk = t - 0.011 * k;
                if (tk >= 0) burst += std::exp(-tk * 180.0);
            }
            double tail = t > 0.022 ? std::exp(-(t - 0.022) * 16.0) * 0.6 : 0.0;
            out[i] = bp.bandpass(rng.noise()) * static_cast<float>(burst + tail) * 1.5f;
        }
        break;
    }
    case Drum::hat:
    case Drum::open_hat:
    case Drum::shaker: {
        double decay = d == Drum::hat ? 45.0 : d == Drum::open_hat ? 7.0 : 30.0;
        out.resize(len(d == Drum::open_hat ? 0.5 : 0.12));
        Svf hp;
        hp.set((d == Drum::shaker ? 5000.0 : 7000.0) * tone, 0.8);
        // a few square partials give the metallic ring of cymbals
        static const double ratios[6] = {1.0, 1.342, 1.2312, 1.6532, 1.9523, 2.1523};
        double ph[6] = {0, 0, 0, 0, 0, 0};
        for (size_t i = 0; i < out.size(); ++i) {
            double t = i / sr;
            float metal = 0;
            if (d != Drum::shaker)
                for (int k = 0; k < 6; ++k) {
                    ph[k] += 410.0 * ratios[k] / sr;
                    metal += (ph[k] - std::floor(ph[k])) < 0.5 ? 0.5f : -0.5f;
                }
            float env = static_cast<float>(std::exp(-t * decay));
            // Fades the shaker in over 10 ms, so it has no hard attack.
            if (d == Drum::shaker) env *= static_cast<float>(std::min(1.0, t / 0.01));
            out[i] = hp.highpass(rng.noise() * 0.8f + metal * 0.25f) * env * 0.9f;
        }
        break;
    }
    case Drum::crash: {
        out.resize(len(2.2));
        Svf hp;
        hp.set(4500.0 * tone, 0.7);
        OnePole lp;
        const float c = one_pole_coef(9000);
        for (size_t i = 0; i < out.size(); ++i) {
            double t = i / sr;
            // Starts at 1, drops quickly towards 0.6 of the slow decay, then follows that decay.
            float env = static_cast<float>(std::exp(-t * 2.2) * (0.6 + 0.4 * std::exp(-t * 30.0)));
            out[i] = lp.lowpass(hp.highpass(rng.noise()), c) * env * 0.9f;
        }
        break;
    }
    case Drum::tom_low:
    case Drum::tom_high: {
        out.resize(len(0.45));
        double base = (d == Drum::tom_low ? 95.0 : 150.0) * tone;
        double phase = 0;
        for (size_t i = 0; i < out.size(); ++i) {
            double t = i / sr;
            // The pitch starts at 1.6 times base and settles on it: 152 to 95 Hz for the low tom
            // at tone 1.
            phase += (base + base * 0.6 * std::exp(-t * 20.0)) / sr;
            out[i] = fast_sin(phase) * static_cast<float>(std::exp(-t * 9.0)) * 0.9f +
                     rng.noise() * static_cast<float>(std::exp(-t * 120.0)) * 0.15f;
        }
        break;
    }
    case Drum::rim: {
        out.resize(len(0.08));
        Svf bp;
        bp.set(1800.0 * tone, 4.0);
        for (size_t i = 0; i < out.size(); ++i) {
            double t = i / sr;
            // The offset on the first 20 samples is a short pulse that sets the narrow band-pass
            // ringing.
            out[i] = bp.bandpass(rng.noise() + (i < 20 ? 1.0f : 0.0f)) * static_cast<float>(std::exp(-t * 60.0)) * 2.0f;
        }
        break;
    }
    // Not a drum: the result stays empty.
    case Drum::count: break;
    }
    return out;
}

}  // namespace synth
