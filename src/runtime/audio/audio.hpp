// Sounds by name: play once or looping, stop, pause and resume every copy, is-playing, gain at once,
// the start offset of the next play. Backends: SDL2_mixer and a recording one for headless runs.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/audio/underrun_watch.hpp"
#include "runtime/handles.hpp"

namespace rt {

class Trace;
class Assets;

class Audio {
public:
    virtual ~Audio() = default;
    // Starts a new copy of the sound from its start offset.
    RT_NAME_LOOKUP("sound") virtual void play(const std::string& sound, int priority, bool loop) = 0;
    RT_NAME_LOOKUP("sound") virtual void stop(const std::string& sound) = 0;    // every copy
    RT_NAME_LOOKUP("sound") virtual void pause(const std::string& sound) = 0;   // every copy keeps its place
    RT_NAME_LOOKUP("sound") virtual void resume(const std::string& sound) = 0;
    // True while some copy plays; a paused copy keeps its place but does not count as playing.
    RT_NAME_LOOKUP("sound") virtual bool is_playing(const std::string& sound) = 0;
    RT_NAME_LOOKUP("sound") virtual void set_gain(const std::string& sound, double gain) = 0;  // at once, no fade
    // Where the next play of the sound begins, in seconds; a playing copy is not moved.
    RT_NAME_LOOKUP("sound") virtual void set_offset(const std::string& sound, double seconds) = 0;
    // Puts the sound at `seconds` as a stop and a new play from there would, without the gap:
    // a copy that already plays within 5 ms of that point plays on untouched, any other copy jumps
    // there through a crossfade of at most 10 ms (a point past the end fades it out). With no copy
    // at all, a new one starts there at `priority`, as a play would. The start offset is not changed.
    RT_NAME_LOOKUP("sound") virtual void seek(const std::string& sound, double seconds, int priority) = 0;
    // Plays every sound once from its start offset, all heard from the same output sample (a
    // song's stems), however many they are and whatever their files' kinds; the trace shows one
    // play per sound, in order.
    RT_NAME_LOOKUP("sound") virtual void play_together(const std::vector<std::string>& sounds, int priority) {
        for (const std::string& sound : sounds) play(sound, priority, false);
    }
    // Seeks every sound to the same point, every jump taken up at the same output sample.
    RT_NAME_LOOKUP("sound") virtual void seek_together(const std::vector<std::string>& sounds, double seconds,
                                                       int priority) {
        for (const std::string& sound : sounds) seek(sound, seconds, priority);
    }
    // The sound's later plays go at `speed` of its own tempo (0.5 to 1), its pitch kept; its
    // offsets, seeks and length are then in the slowed sound's seconds. A copy already playing
    // goes on as it was. Only what the backend streams (songs) is slowed: a short sound and a
    // backend without a time-stretcher play at their own speed, and say so in can_slow_down().
    RT_NAME_LOOKUP("sound") virtual void set_speed(const std::string& sound, double speed) { (void)sound, (void)speed; }
    virtual bool can_slow_down() const { return false; }
    // The same, by the handles the game took when it registered its kinds.
    void play(const SoundRef& sound, int priority, bool loop) { play(sound.name(), priority, loop); }
    void stop(const SoundRef& sound) { stop(sound.name()); }
    void pause(const SoundRef& sound) { pause(sound.name()); }
    void resume(const SoundRef& sound) { resume(sound.name()); }
    bool is_playing(const SoundRef& sound) { return is_playing(sound.name()); }
    void set_gain(const SoundRef& sound, double gain) { set_gain(sound.name(), gain); }
    void set_offset(const SoundRef& sound, double seconds) { set_offset(sound.name(), seconds); }
    void seek(const SoundRef& sound, double seconds, int priority) { seek(sound.name(), seconds, priority); }
    void set_speed(const SoundRef& sound, double speed) { set_speed(sound.name(), speed); }
    void play_together(const std::vector<SoundRef>& sounds, int priority) { play_together(names_of(sounds), priority); }
    void seek_together(const std::vector<SoundRef>& sounds, double seconds, int priority) {
        seek_together(names_of(sounds), seconds, priority);
    }

    // Gets what the sound's first play needs (its file read) without playing it, so that the play
    // starts at once; ready() says whether that is done. A backend that needs nothing is always ready.
    virtual void prepare(const std::string& sound) { (void)sound; }
    virtual bool ready(const std::string& sound) { (void)sound; return true; }
    void prepare(const SoundRef& sound) { prepare(sound.name()); }
    bool ready(const SoundRef& sound) { return ready(sound.name()); }

    // Called once per frame by the loop with the time that frame stands for.
    virtual void advance(double seconds) { (void)seconds; }

private:
    static std::vector<std::string> names_of(const std::vector<SoundRef>& sounds) {
        std::vector<std::string> names;
        names.reserve(sounds.size());
        for (const SoundRef& s : sounds) names.push_back(s.name());
        return names;
    }
};

// Plays nothing; answers is-playing from what it was told (a looping sound plays until stopped,
// one played once until its length has passed) and writes every command to the trace. The length
// comes from the sound's file header (WAV, Ogg); a sound whose length cannot be read (its file
// missing or damaged) plays until stopped. advance() counts the time of playing copies down.
std::unique_ptr<Audio> make_recording_audio(Trace& trace, const Assets& assets);
// Real sound through SDL2_mixer; every command also goes to the trace when it is enabled.
// Returns null (with a message in `error`) when no audio device can be opened. Sounds load on
// their first play; long ones (songs) are streamed, never decoded whole. When all 32 channels are
// busy a new copy replaces the lowest-priority, oldest one, unless that one has a higher priority.
// One such backend exists at a time. The mixer hands the device `buffer_frames` frames at a time:
// the shorter, the sooner a command is heard, the more often the mixer must wake. The buffer and
// rate in use go to the trace as it opens ({"ev":"audio","buffer":N,"rate":R}), and again when
// the device is opened anew with another buffer.
constexpr int default_audio_buffer_frames = 512;
constexpr int min_audio_buffer_frames = 64;
constexpr int max_audio_buffer_frames = 8192;
// Where a device is not known to need more, the short buffer it is tried at (and watched).
constexpr int auto_audio_buffer_frames = 256;

struct AudioBufferPlan {
    int frames = default_audio_buffer_frames;
    // Watch whether the device keeps up at `frames`. When it falls behind, `on_too_slow` is told
    // (once, from advance(), on the game thread) and the device is opened anew at
    // `fallback_frames` at the first frame when no copy of any sound is playing or paused, so
    // that no song is cut and nothing loses its place; sounds already loaded stay loaded.
    bool watch = false;
    int fallback_frames = default_audio_buffer_frames;
    std::function<void(int fallback_frames)> on_too_slow;
    UnderrunWatchRules rules;
    // For tests: the clock, in seconds, the mixing callbacks are timed by; a steady clock when empty.
    std::function<double()> clock_seconds;
};
std::unique_ptr<Audio> make_sdl_audio(Trace& trace, const Assets& assets, std::string& error,
                                      const AudioBufferPlan& plan);
std::unique_ptr<Audio> make_sdl_audio(Trace& trace, const Assets& assets, std::string& error,
                                      int buffer_frames = default_audio_buffer_frames);

}  // namespace rt
