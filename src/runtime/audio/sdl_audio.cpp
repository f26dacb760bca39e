// The SDL2_mixer audio backend. Short sounds are decoded once, on their first play, and kept; long
// ones (the songs) are decoded while they play, a block at a time, so that no whole song ever sits
// decoded in memory. Each copy of a sound has a mixer channel of its own, which is what lets pause,
// resume, stop and gain reach every copy.
#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <future>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "runtime/assets.hpp"
#include "runtime/audio/audio.hpp"
#include "runtime/audio/sdl_audio_backend.hpp"
#include "runtime/audio/sdl_stream.hpp"
#include "runtime/audio/sound_file.hpp"
#include "runtime/storage/storage.hpp"
#include "runtime/trace.hpp"

namespace rt::sdl_audio {

namespace {

// Set on the audio thread when a channel's sound ends by itself; read on the game thread.
std::array<std::atomic<bool>, channel_count> channel_finished_flags;
std::atomic<bool> device_in_use{false};

void SDLCALL on_channel_finished(int channel) {
    if (channel >= 0 && channel < channel_count) channel_finished_flags[channel].store(true);
}

std::string sdl_error(const char* what) { return std::string(what) + ": " + SDL_GetError(); }

// The mixer does not say which device it opened; it is the only one this game has open, since
// one backend exists at a time. 0 when none is found.
SDL_AudioDeviceID open_device_id() {
    for (SDL_AudioDeviceID id = 1; id <= 64; ++id)
        if (SDL_GetAudioDeviceStatus(id) != SDL_AUDIO_STOPPED) return id;
    return 0;
}

// Holds the device's mixing while commands are given that must reach the same buffer.
class DeviceLock {
public:
    explicit DeviceLock(SDL_AudioDeviceID id) : id_(id) {
        if (id_) SDL_LockAudioDevice(id_);
    }
    ~DeviceLock() {
        if (id_) SDL_UnlockAudioDevice(id_);
    }
    DeviceLock(const DeviceLock&) = delete;
    DeviceLock& operator=(const DeviceLock&) = delete;

private:
    SDL_AudioDeviceID id_;
};

}  // namespace

bool SdlAudio::open(const AudioBufferPlan& plan, std::string& error) {
    plan_ = plan;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = sdl_error("cannot start SDL audio");
        return false;
    }
    subsystem_ = true;
    Mix_Init(MIX_INIT_OGG);  // short Ogg effects are decoded by the mixer; failure leaves WAV
    return open_device(plan.frames, plan.watch, error);
}

SdlAudio::~SdlAudio() {
    if (mixer_open_) {
        Mix_HaltChannel(-1);
        for (int c = 0; c < channel_count; ++c) release_slot(c);
        Mix_ChannelFinished(nullptr);
    }
    for (auto& [name, s] : sounds_)
        if (s.chunk) Mix_FreeChunk(s.chunk);
    if (carrier_) Mix_FreeChunk(carrier_);
    if (mixer_open_) Mix_CloseAudio();
    Mix_Quit();
    if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    device_in_use.store(false);
}

void SdlAudio::play(const std::string& sound, int priority, bool loop) {
    trace_sound(trace_, loop ? "loop" : "play", sound);
    reconcile();
    start_copy(sound, priority, loop, state(sound).offset_seconds);
}

// A streamed copy (a song) is moved where it plays, by the audio thread in its next fill; a
// copy decoded whole (a short effect) starts again from the point.
void SdlAudio::seek(const std::string& sound, double seconds, int priority) {
    trace_sound(trace_, "seek", sound, seconds);
    reconcile();
    if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
    bool any = false;
    std::vector<bool> restart_loops;
    for (int c = 0; c < channel_count; ++c) {
        Slot& slot = slots_[c];
        if (!slot.busy || slot.sound != sound) continue;
        any = true;
        if (slot.stream) {
            slot.stream->seek_target.store(seconds);
            slot.stream->seek_pending.store(true);
        } else if (!slot.paused) {
            restart_loops.push_back(slot.loop);
            halt(c);
        }
    }
    for (bool loop : restart_loops) start_copy(sound, priority, loop, seconds);
    if (!any) start_copy(sound, priority, false, seconds);
    if (!restart_loops.empty()) release_idle_memory();
}

// Every copy is made ready first (files read, decoders opened); then, with the device locked so
// that no buffer is mixed in between, every channel starts: the next buffer holds the first
// sample of each. Started one by one, copies whose files took long to open would begin a
// buffer or more after the first ones.
void SdlAudio::play_together(const std::vector<std::string>& sounds, int priority) {
    for (const std::string& sound : sounds) trace_sound(trace_, "play", sound);
    reconcile();
    std::vector<Ready> ready;
    ready.reserve(sounds.size());
    for (const std::string& sound : sounds) ready.push_back(prepare_copy(sound, false, state(sound).offset_seconds));
    DeviceLock lock(device_id_);
    for (size_t i = 0; i < sounds.size(); ++i)
        if (ready[i].sound) start_prepared(sounds[i], ready[i], priority, false, ready[i].sound->offset_seconds);
}

// The streamed copies take their seeks up in the device's next buffer, all in the same one.
void SdlAudio::seek_together(const std::vector<std::string>& sounds, double seconds, int priority) {
    DeviceLock lock(device_id_);
    for (const std::string& sound : sounds) seek(sound, seconds, priority);
}

void SdlAudio::stop(const std::string& sound) {
    trace_sound(trace_, "stop", sound);
    reconcile();
    for (int c = 0; c < channel_count; ++c)
        if (slots_[c].busy && slots_[c].sound == sound) halt(c);
    release_idle_memory();
}

void SdlAudio::pause(const std::string& sound) {
    trace_sound(trace_, "pause", sound);
    reconcile();
    // The mixer takes a pause time of 0 for "not paused".
    if (SDL_GetTicks() == 0) SDL_Delay(1);
    for (int c = 0; c < channel_count; ++c) {
        if (slots_[c].busy && slots_[c].sound == sound && !slots_[c].paused) {
            Mix_Pause(c);
            slots_[c].paused = true;
        }
    }
}

void SdlAudio::resume(const std::string& sound) {
    trace_sound(trace_, "resume", sound);
    reconcile();
    for (int c = 0; c < channel_count; ++c) {
        if (slots_[c].busy && slots_[c].sound == sound && slots_[c].paused) {
            Mix_Resume(c);
            slots_[c].paused = false;
        }
    }
}

// A paused copy is not playing.
bool SdlAudio::is_playing(const std::string& sound) {
    reconcile();
    for (const Slot& slot : slots_)
        if (slot.busy && slot.sound == sound && !slot.paused) return true;
    return false;
}

void SdlAudio::set_gain(const std::string& sound, double gain) {
    trace_sound(trace_, "gain", sound, gain);
    reconcile();
    Sound& s = state(sound);
    s.volume = to_volume(gain);
    for (int c = 0; c < channel_count; ++c)
        if (slots_[c].busy && slots_[c].sound == sound) Mix_Volume(c, s.volume);
}

void SdlAudio::set_speed(const std::string& sound, double speed) {
    Sound& s = state(sound);
    if (!(speed >= 0.5 && speed <= 1) || speed == s.speed) return;
    trace_sound(trace_, "speed", sound, speed);
    s.speed = sdl_stream::can_slow_down() ? speed : 1;
}

void SdlAudio::set_offset(const std::string& sound, double seconds) {
    trace_sound(trace_, "offset", sound, seconds);
    state(sound).offset_seconds = std::isfinite(seconds) && seconds > 0 ? seconds : 0;
}

void SdlAudio::advance(double seconds) {
    (void)seconds;  // the device keeps its own time
    reconcile();
    if (device_fell_behind_.load() && !told_too_slow_) {
        told_too_slow_ = true;
        reopen_pending_ = true;
        if (plan_.on_too_slow) plan_.on_too_slow(plan_.fallback_frames);
    }
    if (reopen_pending_ && nothing_in_use()) reopen_with_fallback();
}

// Opens the mixer on the device; on failure nothing of it is left open.
bool SdlAudio::open_device(int buffer_frames, bool watch, std::string& error) {
    buffer_frames = std::clamp(buffer_frames, min_audio_buffer_frames, max_audio_buffer_frames);
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, buffer_frames) != 0) {
        error = sdl_error("cannot open the audio device");
        return false;
    }
    mixer_open_ = true;
    auto fail = [&](const char* what) {
        error = sdl_error(what);
        close_device();
        return false;
    };
    int channels = 0;
    if (Mix_QuerySpec(&rate_, &format_, &channels) == 0 || channels <= 0 || rate_ <= 0)
        return fail("the audio device gave no format");
    channels_ = channels;
    device_id_ = open_device_id();
    frame_bytes_ = static_cast<int>(SDL_AUDIO_BITSIZE(format_) / 8) * channels_;
    silence_ = format_ == AUDIO_U8 ? 0x80 : 0;
    if (Mix_AllocateChannels(channel_count) != channel_count) return fail("cannot get mixer channels");
    for (auto& flag : channel_finished_flags) flag.store(false);
    Mix_ChannelFinished(on_channel_finished);
    // Streamed copies play this silent loop; their effect writes the music over it.
    carrier_bytes_.assign(static_cast<size_t>(frame_bytes_) * stream_block_frames, silence_);
    carrier_ = Mix_QuickLoad_RAW(carrier_bytes_.data(), static_cast<Uint32>(carrier_bytes_.size()));
    if (!carrier_) return fail("cannot make the stream carrier");
    // The watch is set up before its effect can run on the audio thread.
    device_fell_behind_.store(false);
    if (watch) {
        watch_.emplace(buffer_frames, rate_, plan_.rules);
        if (Mix_RegisterEffect(MIX_CHANNEL_POST, watch_effect, nullptr, this) == 0) watch_.reset();
    }
    // The mixer does not let the device change the buffer's size, so the one asked for is the
    // one its callback mixes.
    trace_.event("audio", [&](JsonWriter& w) { w.field("buffer", buffer_frames).field("rate", rate_); });
    return true;
}

// Only while no copy is busy: nothing is left on a channel.
void SdlAudio::close_device() {
    Mix_HaltChannel(-1);
    if (carrier_) Mix_FreeChunk(carrier_);
    carrier_ = nullptr;
    Mix_CloseAudio();  // the audio thread is stopped from here on
    mixer_open_ = false;
    device_id_ = 0;
    watch_.reset();
}

// On the audio thread, after every buffer is mixed.
void SDLCALL SdlAudio::watch_effect(int, void*, int len, void* user) {
    auto* self = static_cast<SdlAudio*>(user);
    const double now = self->plan_.clock_seconds
                           ? self->plan_.clock_seconds()
                           : std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    self->watch_->on_callback(now, len / self->frame_bytes_);
    if (self->watch_->gave_up()) self->device_fell_behind_.store(true);
}

bool SdlAudio::nothing_in_use() const {
    for (const Slot& slot : slots_)
        if (slot.busy) return false;
    return true;
}

// The device opened anew with the longer buffer. Sounds decoded for the old format are decoded
// again on their next play should the device come back with another one.
void SdlAudio::reopen_with_fallback() {
    reopen_pending_ = false;
    const int old_frames = plan_.frames, old_rate = rate_, old_channels = channels_;
    const Uint16 old_format = format_;
    close_device();
    std::string error, error_at_old;
    if (!open_device(plan_.fallback_frames, false, error) && !open_device(old_frames, false, error_at_old)) {
        std::fprintf(stderr, "tavlorin: cannot open the sound device again (%s); playing on in silence\n",
                     error.c_str());
        return;
    }
    if (rate_ != old_rate || format_ != old_format || channels_ != old_channels) {
        for (auto& [name, s] : sounds_) {
            if (s.chunk) Mix_FreeChunk(s.chunk);
            s.chunk = nullptr;
        }
    }
}

void SdlAudio::start_copy(const std::string& sound, int priority, bool loop, double offset_seconds) {
    Ready ready = prepare_copy(sound, loop, offset_seconds);
    if (ready.sound) start_prepared(sound, ready, priority, loop, offset_seconds);
}

void SdlAudio::start_prepared(const std::string& sound, Ready& ready, int priority, bool loop, double offset_seconds) {
    int channel = take_channel(priority);
    if (channel < 0) return;  // every channel holds a sound that matters more

    channel_finished_flags[channel].store(false);
    Sound& s = *ready.sound;
    bool started = ready.stream ? attach_stream(channel, s, std::move(ready.stream))
                                : start_chunk(channel, s, loop, offset_seconds);
    if (!started) {
        release_idle_memory();
        return;
    }
    Slot& slot = slots_[channel];
    slot.busy = true;
    slot.sound = sound;
    slot.priority = priority;
    slot.serial = next_serial_++;
    slot.paused = false;
    slot.loop = loop;
}

// A free channel, or the one whose copy matters least (lowest priority, then oldest) when
// that copy does not matter more than the new one; -1 when every copy matters more.
int SdlAudio::take_channel(int priority) {
    int victim = -1;
    for (int c = 0; c < channel_count; ++c) {
        if (!slots_[c].busy) return c;
        if (victim < 0 || slots_[c].priority < slots_[victim].priority ||
            (slots_[c].priority == slots_[victim].priority && slots_[c].serial < slots_[victim].serial))
            victim = c;
    }
    if (slots_[victim].priority > priority) return -1;
    halt(victim);
    return victim;
}

bool SdlAudio::attach_stream(int channel, Sound& s, std::unique_ptr<Stream> stream) {
    if (Mix_RegisterEffect(channel, stream_effect, nullptr, stream.get()) == 0) return false;
    Mix_Volume(channel, s.volume);
    if (Mix_PlayChannel(channel, carrier_, -1) != channel) {
        Mix_UnregisterAllEffects(channel);
        return false;
    }
    slots_[channel].stream = std::move(stream);
    return true;
}

void SdlAudio::halt(int channel) {
    Mix_HaltChannel(channel);  // runs on_channel_finished here, on this thread
    channel_finished_flags[channel].store(false);
    release_slot(channel);
}

void SdlAudio::release_slot(int channel) {
    Slot& slot = slots_[channel];
    if (slot.view) Mix_FreeChunk(slot.view);
    slot.view = nullptr;
    slot.stream.reset();
    slot.busy = false;
    slot.paused = false;
    slot.sound.clear();
}

// Takes in what the audio thread reported: copies that ended by themselves.
void SdlAudio::reconcile() {
    bool released = false;
    for (int c = 0; c < channel_count; ++c) {
        Slot& slot = slots_[c];
        if (!slot.busy) {
            channel_finished_flags[c].store(false);
            continue;
        }
        if (slot.stream ? slot.stream->ended.load() : channel_finished_flags[c].exchange(false)) {
            if (slot.stream) halt(c);
            else release_slot(c);
            released = true;
        }
    }
    if (released) release_idle_memory();
}

}  // namespace rt::sdl_audio

namespace rt {

using sdl_audio::SdlAudio;
using sdl_audio::device_in_use;

std::unique_ptr<Audio> make_sdl_audio(Trace& trace, const Assets& assets, std::string& error,
                                      const AudioBufferPlan& plan) {
    if (device_in_use.exchange(true)) {
        error = "the audio device is already in use by this game";
        return nullptr;
    }
    auto audio = std::make_unique<SdlAudio>(trace, assets);
    if (!audio->open(plan, error)) return nullptr;  // its destructor closes what was opened
    return audio;
}

std::unique_ptr<Audio> make_sdl_audio(Trace& trace, const Assets& assets, std::string& error, int buffer_frames) {
    return make_sdl_audio(trace, assets, error, AudioBufferPlan{.frames = buffer_frames});
}

}  // namespace rt
