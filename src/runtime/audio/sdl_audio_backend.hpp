// The SDL2_mixer audio backend's class, shared by its two files: sdl_audio.cpp holds the device,
// the channels and the copies played on them; sdl_audio_sounds.cpp the sounds themselves, looked
// up, read beside the game, decoded whole or opened as streams, and let go of once idle.
#pragma once
#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/audio/audio.hpp"
#include "runtime/audio/sdl_stream.hpp"
#include "runtime/audio/sound_file.hpp"
#include "runtime/audio/underrun_watch.hpp"

namespace rt::sdl_audio {

using sdl_stream::Stream;
using sdl_stream::StreamSource;
using sdl_stream::stream_block_frames;
using sdl_stream::stream_effect;

constexpr int channel_count = 32;

class SdlAudio final : public Audio {
public:
    SdlAudio(Trace& trace, const Assets& assets) : trace_(trace), assets_(assets) {}

    bool open(const AudioBufferPlan& plan, std::string& error);
    ~SdlAudio() override;
    void play(const std::string& sound, int priority, bool loop) override;
    void seek(const std::string& sound, double seconds, int priority) override;
    void play_together(const std::vector<std::string>& sounds, int priority) override;
    void seek_together(const std::vector<std::string>& sounds, double seconds, int priority) override;
    void stop(const std::string& sound) override;
    void pause(const std::string& sound) override;
    void resume(const std::string& sound) override;
    bool is_playing(const std::string& sound) override;
    void set_gain(const std::string& sound, double gain) override;
    void set_speed(const std::string& sound, double speed) override;
    bool can_slow_down() const override { return sdl_stream::can_slow_down(); }

    void set_offset(const std::string& sound, double seconds) override;
    void advance(double seconds) override;

private:
    bool open_device(int buffer_frames, bool watch, std::string& error);
    void close_device();
    static void SDLCALL watch_effect(int, void*, int len, void* user);
    bool nothing_in_use() const;
    void reopen_with_fallback();

    struct Sound {
        sound_file::Info info;
        bool streamed = false;
        bool unplayable = false;  // its file could not be decoded
        Mix_Chunk* chunk = nullptr;  // decoded whole; kept between plays unless `long_chunk`
        bool long_chunk = false;     // a long sound that cannot be streamed: freed once idle
        std::shared_ptr<const std::vector<unsigned char>> ogg_bytes;  // while a streamed copy plays
        // prepare(): the file being read beside the game, and once read, kept for the first play.
        std::shared_future<std::shared_ptr<const std::vector<unsigned char>>> reading;
        bool prepared = false;
        double offset_seconds = 0;
        int volume = MIX_MAX_VOLUME;
        double speed = 1;  // of its later plays, streamed ones only
    };
    struct Slot {
        bool busy = false;
        std::string sound;
        int priority = 0;
        unsigned long long serial = 0;  // order of starting: the oldest goes first
        bool paused = false;
        bool loop = false;
        Mix_Chunk* view = nullptr;  // a chunk that starts inside the decoded sound, for an offset
        std::unique_ptr<Stream> stream;
    };

    void prepare(const std::string& sound) override;
    bool ready(const std::string& sound) override;
    void take_prepared(Sound& s);

    static int to_volume(double gain) {
        if (!(gain > 0)) return 0;
        return static_cast<int>(std::lround(std::min(gain, 1.0) * MIX_MAX_VOLUME));
    }

    Sound& state(const std::string& sound);
    void start_copy(const std::string& sound, int priority, bool loop, double offset_seconds);

    // What a copy needs before its channel plays: the file read and decoded (a chunk) or its
    // decoder opened at the offset (a stream). Done before the device is locked for a group start.
    struct Ready {
        Sound* sound = nullptr;  // null: nothing to start
        std::unique_ptr<Stream> stream;
    };
    Ready prepare_copy(const std::string& sound, bool loop, double offset_seconds);
    void start_prepared(const std::string& sound, Ready& ready, int priority, bool loop, double offset_seconds);
    int take_channel(int priority);
    static Mix_Chunk* load_chunk(const sound_file::Info& info);
    bool start_chunk(int channel, Sound& s, bool loop, double offset_seconds);
    std::unique_ptr<Stream> make_stream(Sound& s, bool loop, double offset_seconds);
    bool attach_stream(int channel, Sound& s, std::unique_ptr<Stream> stream);
    void halt(int channel);
    void release_slot(int channel);
    void reconcile();
    void release_idle_memory();

    Trace& trace_;
    const Assets& assets_;
    bool subsystem_ = false;
    bool mixer_open_ = false;
    int rate_ = 0;
    SDL_AudioDeviceID device_id_ = 0;
    Uint16 format_ = 0;
    int channels_ = 0;
    int frame_bytes_ = 0;
    Uint8 silence_ = 0;
    std::vector<Uint8> carrier_bytes_;
    Mix_Chunk* carrier_ = nullptr;
    std::unordered_map<std::string, Sound> sounds_;
    std::array<Slot, channel_count> slots_;
    unsigned long long next_serial_ = 0;

    AudioBufferPlan plan_;
    std::optional<UnderrunWatch> watch_;  // touched by the audio thread only while the device is open
    std::atomic<bool> device_fell_behind_{false};
    bool told_too_slow_ = false;
    bool reopen_pending_ = false;
};
}  // namespace rt::sdl_audio
