// The recording audio backend: plays nothing, keeps what every sound would be doing, frame by frame.
#include <algorithm>
#include <unordered_map>
#include <vector>

#include "runtime/assets.hpp"
#include "runtime/audio/audio.hpp"
#include "runtime/audio/sound_file.hpp"
#include "runtime/trace.hpp"

namespace rt {

namespace {

// Frame times add up to a length with rounding left over; this much is taken as nothing left.
constexpr double end_tolerance_seconds = 1e-9;
constexpr double min_speed = 0.5;

class RecordingAudio final : public Audio {
public:
    RecordingAudio(Trace& trace, const Assets& assets) : trace_(trace), assets_(assets) {}

    void play(const std::string& sound, int priority, bool loop) override {
        (void)priority;  // nothing is ever crowded out here
        trace_sound(trace_, loop ? "loop" : "play", sound);
        Sound& s = state(sound);
        Copy copy;
        copy.loop = loop;
        // A sound of unknown length (its file missing or unreadable) plays until it is stopped.
        copy.timed = !loop && s.length_seconds >= 0;
        if (copy.timed) {
            copy.remaining_seconds = s.length_seconds - s.offset_seconds;
            if (copy.remaining_seconds <= end_tolerance_seconds) return;  // starts past its end
        }
        s.copies.push_back(copy);
    }

    void stop(const std::string& sound) override {
        trace_sound(trace_, "stop", sound);
        if (Sound* s = find(sound)) s->copies.clear();
    }

    void pause(const std::string& sound) override {
        trace_sound(trace_, "pause", sound);
        if (Sound* s = find(sound))
            for (Copy& c : s->copies) c.paused = true;
    }

    void resume(const std::string& sound) override {
        trace_sound(trace_, "resume", sound);
        if (Sound* s = find(sound))
            for (Copy& c : s->copies) c.paused = false;
    }

    // A paused copy keeps its place but is not playing.
    bool is_playing(const std::string& sound) override {
        const Sound* s = find(sound);
        return s && std::any_of(s->copies.begin(), s->copies.end(), [](const Copy& c) { return !c.paused; });
    }

    void set_gain(const std::string& sound, double gain) override {
        // Nothing is heard, so the trace is all there is to keep.
        trace_sound(trace_, "gain", sound, gain);
    }

    void set_offset(const std::string& sound, double seconds) override {
        trace_sound(trace_, "offset", sound, seconds);
        state(sound).offset_seconds = seconds < 0 ? 0 : seconds;
    }

    void seek(const std::string& sound, double seconds, int priority) override {
        (void)priority;
        trace_sound(trace_, "seek", sound, seconds);
        Sound& s = state(sound);
        if (seconds < 0) seconds = 0;
        if (s.copies.empty()) {
            Copy copy;
            copy.timed = s.length_seconds >= 0;
            s.copies.push_back(copy);
        }
        // Every copy now stands at the same point: as much of the sound is left to each.
        for (Copy& c : s.copies)
            if (c.timed) c.remaining_seconds = s.length_seconds - seconds;
        std::erase_if(s.copies, [](const Copy& c) { return c.timed && c.remaining_seconds <= end_tolerance_seconds; });
    }

    // Nothing is heard; a slowed sound lasts longer by as much as the stretcher would make it.
    // A speed it already has writes nothing, so that a run that never slows a sound traces none.
    void set_speed(const std::string& sound, double speed) override {
        Sound& s = state(sound);
        if (!(speed >= min_speed && speed <= 1) || speed == s.speed) return;
        trace_sound(trace_, "speed", sound, speed);
        if (s.own_length_seconds >= 0) s.length_seconds = s.own_length_seconds / speed;
        s.speed = speed;
    }
    bool can_slow_down() const override { return true; }

    void advance(double seconds) override {
        for (auto& [name, s] : sounds_) {
            for (Copy& c : s.copies)
                if (c.timed && !c.paused) c.remaining_seconds -= seconds;
            std::erase_if(s.copies, [](const Copy& c) { return c.timed && c.remaining_seconds <= end_tolerance_seconds; });
        }
    }

private:
    struct Copy {
        bool paused = false;
        bool loop = false;
        bool timed = false;  // ends by itself once remaining_seconds run out
        double remaining_seconds = 0;
    };
    struct Sound {
        std::vector<Copy> copies;
        double offset_seconds = 0;
        double length_seconds = -1;      // at its speed
        double own_length_seconds = -1;  // at its own
        double speed = 1;
    };

    Sound* find(const std::string& sound) {
        auto it = sounds_.find(sound);
        return it == sounds_.end() ? nullptr : &it->second;
    }
    // The file is looked at once per sound, on its first command.
    Sound& state(const std::string& sound) {
        auto it = sounds_.find(sound);
        if (it != sounds_.end()) return it->second;
        Sound& s = sounds_[sound];
        s.length_seconds = s.own_length_seconds = sound_file::probe(assets_, sound).length_seconds;
        return s;
    }

    Trace& trace_;
    const Assets& assets_;
    std::unordered_map<std::string, Sound> sounds_;
};

}  // namespace

std::unique_ptr<Audio> make_recording_audio(Trace& trace, const Assets& assets) {
    return std::make_unique<RecordingAudio>(trace, assets);
}

}  // namespace rt
