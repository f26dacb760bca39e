// The small synthesizer behind every sound of the game: oscillators, envelopes, filters, drums,
// a reverb and the master stage. Everything renders whole notes into float buffers in plain loops
// (no per-sample dispatch), and every random number comes from a seeded generator, so a render
// gives the same samples on every run.
#pragma once
#include <cmath>
#include <cstdint>
#include <vector>

namespace synth {

constexpr int sample_rate = 32000;
constexpr double pi = 3.14159265358979323846;

// A small, seedable random source (xorshift32): the only randomness of the generator.
struct Rng {
    uint32_t s;
    explicit Rng(uint32_t seed) : s(seed ? seed : 0x9E3779B9u) {}
    uint32_t next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    }
    float uniform() { return (next() >> 8) * (1.0f / 16777216.0f); }  // [0, 1)
    float noise() { return uniform() * 2.0f - 1.0f; }                  // [-1, 1)
};

inline double midi_hz(double midi) { return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0); }

// A sine from a table with linear interpolation; phase in cycles [0, 1).
struct SineTable {
    static constexpr int size = 4096;
    float v[size + 1];
    SineTable() {
        for (int i = 0; i <= size; ++i) v[i] = static_cast<float>(std::sin(2 * pi * i / size));
    }
};
inline const SineTable sine_table{};
inline float fast_sin(double phase) {
    double p = phase - static_cast<double>(static_cast<long long>(phase));
    if (p < 0) p += 1.0;
    if (p >= 1.0) p = 0.0;
    const double x = p * SineTable::size;
    const int i = static_cast<int>(x);
    const float f = static_cast<float>(x - i);
    return sine_table.v[i] + (sine_table.v[i + 1] - sine_table.v[i]) * f;
}

// Band-limited saw and square by polyBLEP.
inline float poly_blep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return static_cast<float>(t + t - t * t - 1.0);
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return static_cast<float>(t * t + t + t + 1.0);
    }
    return 0.0f;
}
inline float saw(double phase, double dt) { return static_cast<float>(2.0 * phase - 1.0) - poly_blep(phase, dt); }
inline float square(double phase, double dt, double width = 0.5) {
    float v = phase < width ? 1.0f : -1.0f;
    v += poly_blep(phase, dt);
    double p2 = phase + (1.0 - width);
    p2 -= std::floor(p2);
    v -= poly_blep(p2, dt);
    return v;
}

// Attack-decay-sustain-release, in seconds; `gate` is how long the note is held.
struct Adsr {
    double a = 0.005, d = 0.1, s = 0.7, r = 0.1;
    float at(double t, double gate) const {
        double v;
        if (t < a) v = t / a;
        else if (t < a + d) v = 1.0 - (1.0 - s) * (t - a) / d;
        else v = s;
        if (t > gate) {
            double held = gate < a ? gate / a : (gate < a + d ? 1.0 - (1.0 - s) * (gate - a) / d : s);
            double k = 1.0 - (t - gate) / r;
            v = k > 0 ? held * k : 0.0;
        }
        return static_cast<float>(v);
    }
    double length(double gate) const { return gate + r; }
    // Fills env[0..n) with the envelope at 1/rate steps: straight segments, added up per sample.
    void fill(std::vector<float>& env, size_t n, double rate, double gate) const {
        env.resize(n);
        const size_t ia = static_cast<size_t>(a * rate), id = static_cast<size_t>((a + d) * rate),
                     ig = static_cast<size_t>(gate * rate);
        for (size_t i = 0; i < n;) {
            // the value and slope at i, held until the next corner
            const double t = i / rate;
            size_t end = n;
            for (size_t c : {ia, id, ig})
                if (c > i && c < end) end = c;
            const double v0 = at(t, gate);
            const double v1 = at((end) / rate, gate);
            const double step = end > i ? (v1 - v0) / double(end - i) : 0.0;
            double v = v0;
            for (; i < end; ++i) {
                env[i] = static_cast<float>(v > 0 ? v : 0);
                v += step;
            }
        }
    }
};

// A state-variable filter (the trapezoidal, zero-delay-feedback form: one pass per sample and
// stable at every cutoff). set() is the costly part; callers that sweep the cutoff call it every
// few samples.
struct Svf {
    float ic1 = 0, ic2 = 0, a1 = 1, a2 = 0, a3 = 0, k = 1;
    float low = 0, band = 0;
    void set(double cutoff_hz, double q) {
        const double c = std::fmin(std::fmax(cutoff_hz, 20.0), sample_rate * 0.45);
        const double g = std::tan(pi * c / sample_rate);
        k = static_cast<float>(1.0 / q);
        a1 = static_cast<float>(1.0 / (1.0 + g * (g + k)));
        a2 = static_cast<float>(g) * a1;
        a3 = static_cast<float>(g) * a2;
    }
    void run(float in) {
        const float v3 = in - ic2;
        const float v1 = a1 * ic1 + a2 * v3;
        const float v2 = ic2 + a2 * ic1 + a3 * v3;
        ic1 = 2 * v1 - ic1;
        ic2 = 2 * v2 - ic2;
        low = v2;
        band = v1;
    }
    float lowpass(float in) {
        run(in);
        return low;
    }
    float bandpass(float in) {
        run(in);
        return band;
    }
    float highpass(float in) {
        run(in);
        return in - k * band - low;
    }
};

struct OnePole {
    float z = 0;
    float lowpass(float in, float coef) { return z += coef * (in - z); }
};
inline float one_pole_coef(double hz) { return static_cast<float>(1.0 - std::exp(-2 * pi * hz / sample_rate)); }

inline float soft_clip(float x) { return x / (1.0f + std::fabs(x)); }

// A stereo buffer.
struct Stereo {
    std::vector<float> l, r;
    explicit Stereo(size_t n = 0) : l(n, 0.0f), r(n, 0.0f) {}
    size_t size() const { return l.size(); }
    void resize(size_t n) {
        l.resize(n, 0.0f);
        r.resize(n, 0.0f);
    }
};

// Adds a mono signal into a stereo buffer at `start`, panned (-1 left .. 1 right, equal power).
inline void mix_mono(Stereo& out, const std::vector<float>& in, long start, float gain, float pan) {
    double a = (pan + 1.0) * 0.25 * pi;
    float gl = static_cast<float>(std::cos(a)) * gain * 1.41421356f;
    float gr = static_cast<float>(std::sin(a)) * gain * 1.41421356f;
    long n = static_cast<long>(in.size());
    long end = std::min<long>(start + n, static_cast<long>(out.size()));
    for (long i = std::max<long>(start, 0); i < end; ++i) {
        out.l[i] += in[i - start] * gl;
        out.r[i] += in[i - start] * gr;
    }
}

// Freeverb-style room: eight combs and four all-passes per side, slightly different per side.
void reverb(const Stereo& in, Stereo& out, float room, float damp, float wet);

// A feedback echo (ping-pong between the sides).
void echo(const Stereo& in, Stereo& out, double delay_s, float feedback, float wet);

// Master stage: scales to the loudness target, then a look-ahead limiter keeps every sample below
// the ceiling, so nothing ever clips. Returns the gain applied before limiting.
struct MasterStats {
    float peak = 0, rms = 0;
};
// `parts`, when given, are the parts the mix `s` is the sum of: each gets the same high-pass and the
// same gain at every sample, so that played together they sound as the mastered mix does.
MasterStats master(Stereo& s, float target_rms, float ceiling, const std::vector<Stereo*>& parts = {});
MasterStats measure(const Stereo& s);

// Drums, rendered once per song and mixed as samples.
enum class Drum { kick, snare, clap, hat, open_hat, crash, tom_low, tom_high, rim, shaker, count };
std::vector<float> render_drum(Drum d, float tone, uint32_t seed);

}  // namespace synth
