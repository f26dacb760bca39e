// FluidSynth behind the fluid:: interface; without the library every call says "not available"
// and the renderer keeps to its own instruments.
#include "fluid.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>

#if TAVLORIN_HAVE_FLUIDSYNTH
#include <fluidsynth.h>
#endif

namespace fluid {

const std::string& soundfont() {
    static const std::string path = [] {
        // Debian's General MIDI SoundFonts (both MIT): the small MuseScore set, then Fluid R3.
        for (const char* p : {"/usr/share/sounds/sf3/MuseScore_General_Lite.sf3", "/usr/share/sounds/sf2/FluidR3_GM.sf2"})
            if (std::filesystem::exists(p)) return std::string(p);
        return std::string();
    }();
    return path;
}

#if TAVLORIN_HAVE_FLUIDSYNTH

bool available() { return !soundfont().empty(); }

namespace {

// A synthesizer with the SoundFont loaded.
struct Synth {
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    int font = -1;
    Synth() {
        fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
        fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
        fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
        settings = new_fluid_settings();
        fluid_settings_setnum(settings, "synth.sample-rate", synth::sample_rate);
        fluid_settings_setint(settings, "synth.reverb.active", 0);
        fluid_settings_setint(settings, "synth.chorus.active", 0);
        fluid_settings_setint(settings, "synth.cpu-cores", 1);
        fluid_settings_setint(settings, "synth.polyphony", 128);
        fluid_settings_setnum(settings, "synth.gain", 1.0);
        synth = new_fluid_synth(settings);
        if (synth) font = fluid_synth_sfload(synth, soundfont().c_str(), 1);
    }
    ~Synth() {
        if (synth) delete_fluid_synth(synth);
        if (settings) delete_fluid_settings(settings);
    }
};

}  // namespace

bool render(int program, const std::vector<Note>& notes, size_t frames, synth::Stereo& out) {
    out = synth::Stereo(frames);
    if (!available()) return false;
    // One synthesizer holds the SoundFont for the whole run, so that the others find its samples
    // decoded in FluidSynth's cache and load at once.
    static Synth keeper;
    // a fresh synthesizer for every instrument: nothing carries over from what it played before
    Synth s;
    if (!s.synth || s.font < 0) return false;
    fluid_synth_program_select(s.synth, 0, s.font, 0, program);
    // note-ons and note-offs in time order; at one instant the offs first, so a repeated note restarts
    struct Event {
        size_t at;
        bool on;
        int key, vel;
    };
    std::vector<Event> events;
    for (const Note& n : notes) {
        const size_t a = static_cast<size_t>(std::llround(std::max(0.0, n.start_s) * synth::sample_rate));
        const size_t b = static_cast<size_t>(std::llround(std::max(0.0, n.start_s + n.len_s) * synth::sample_rate));
        const int vel = std::clamp(static_cast<int>(std::lround(n.vel * 127)), 1, 127);
        events.push_back({a, true, std::clamp(n.midi, 0, 127), vel});
        events.push_back({std::max(b, a + 1), false, std::clamp(n.midi, 0, 127), 0});
    }
    std::stable_sort(events.begin(), events.end(), [](const Event& x, const Event& y) {
        if (x.at != y.at) return x.at < y.at;
        return !x.on && y.on;
    });
    size_t pos = 0;
    auto run_to = [&](size_t end) {
        end = std::min(end, frames);
        while (pos < end) {
            const int len = static_cast<int>(std::min<size_t>(end - pos, 4096));
            fluid_synth_write_float(s.synth, len, out.l.data(), static_cast<int>(pos), 1, out.r.data(),
                                    static_cast<int>(pos), 1);
            pos += len;
        }
    };
    for (const Event& e : events) {
        run_to(e.at);
        if (e.on) fluid_synth_noteon(s.synth, 0, e.key, e.vel);
        else fluid_synth_noteoff(s.synth, 0, e.key);
    }
    run_to(frames);
    fluid_synth_all_sounds_off(s.synth, -1);
    return true;
}

#else

bool available() { return false; }
bool render(int, const std::vector<Note>&, size_t frames, synth::Stereo& out) {
    out = synth::Stereo(frames);
    return false;
}

#endif

}  // namespace fluid
