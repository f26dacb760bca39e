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
#include "runtime/audio/sdl_stream.hpp"
#include "runtime/audio/sound_file.hpp"
#include "runtime/storage/storage.hpp"
#include "runtime/trace.hpp"

namespace rt {

namespace {

using sdl_stream::Stream;
using sdl_stream::StreamSource;
using sdl_stream::stream_block_frames;
using sdl_stream::stream_effect;

constexpr int channel_count = 32;
// Sounds longer than this are streamed; shorter ones (effects, jingles) are decoded and cached.
constexpr double stream_above_seconds = 20;
// A sound decoded whole is cut here: its header may have claimed it short.
constexpr double longest_chunk_seconds = 300;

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

class SdlAudio final : public Audio {
public:
    SdlAudio(Trace& trace, const Assets& assets) : trace_(trace), assets_(assets) {}

    bool open(const AudioBufferPlan& plan, std::string& error) {
        plan_ = plan;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            error = sdl_error("cannot start SDL audio");
            return false;
        }
        subsystem_ = true;
        Mix_Init(MIX_INIT_OGG);  // short Ogg effects are decoded by the mixer; failure leaves WAV
        return open_device(plan.frames, plan.watch, error);
    }

    ~SdlAudio() override {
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

    void play(const std::string& sound, int priority, bool loop) override {
        trace_sound(trace_, loop ? "loop" : "play", sound);
        reconcile();
        start_copy(sound, priority, loop, state(sound).offset_seconds);
    }

    // A streamed copy (a song) is moved where it plays, by the audio thread in its next fill; a
    // copy decoded whole (a short effect) starts again from the point.
    void seek(const std::string& sound, double seconds, int priority) override {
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
    void play_together(const std::vector<std::string>& sounds, int priority) override {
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
    void seek_together(const std::vector<std::string>& sounds, double seconds, int priority) override {
        DeviceLock lock(device_id_);
        for (const std::string& sound : sounds) seek(sound, seconds, priority);
    }

    void stop(const std::string& sound) override {
        trace_sound(trace_, "stop", sound);
        reconcile();
        for (int c = 0; c < channel_count; ++c)
            if (slots_[c].busy && slots_[c].sound == sound) halt(c);
        release_idle_memory();
    }

    void pause(const std::string& sound) override {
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

    void resume(const std::string& sound) override {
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
    bool is_playing(const std::string& sound) override {
        reconcile();
        for (const Slot& slot : slots_)
            if (slot.busy && slot.sound == sound && !slot.paused) return true;
        return false;
    }

    void set_gain(const std::string& sound, double gain) override {
        trace_sound(trace_, "gain", sound, gain);
        reconcile();
        Sound& s = state(sound);
        s.volume = to_volume(gain);
        for (int c = 0; c < channel_count; ++c)
            if (slots_[c].busy && slots_[c].sound == sound) Mix_Volume(c, s.volume);
    }

    void set_speed(const std::string& sound, double speed) override {
        Sound& s = state(sound);
        if (!(speed >= 0.5 && speed <= 1) || speed == s.speed) return;
        trace_sound(trace_, "speed", sound, speed);
        s.speed = sdl_stream::can_slow_down() ? speed : 1;
    }
    bool can_slow_down() const override { return sdl_stream::can_slow_down(); }

    void set_offset(const std::string& sound, double seconds) override {
        trace_sound(trace_, "offset", sound, seconds);
        state(sound).offset_seconds = std::isfinite(seconds) && seconds > 0 ? seconds : 0;
    }

    void advance(double seconds) override {
        (void)seconds;  // the device keeps its own time
        reconcile();
        if (device_fell_behind_.load() && !told_too_slow_) {
            told_too_slow_ = true;
            reopen_pending_ = true;
            if (plan_.on_too_slow) plan_.on_too_slow(plan_.fallback_frames);
        }
        if (reopen_pending_ && nothing_in_use()) reopen_with_fallback();
    }

private:
    // Opens the mixer on the device; on failure nothing of it is left open.
    bool open_device(int buffer_frames, bool watch, std::string& error) {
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
    void close_device() {
        Mix_HaltChannel(-1);
        if (carrier_) Mix_FreeChunk(carrier_);
        carrier_ = nullptr;
        Mix_CloseAudio();  // the audio thread is stopped from here on
        mixer_open_ = false;
        device_id_ = 0;
        watch_.reset();
    }

    // On the audio thread, after every buffer is mixed.
    static void SDLCALL watch_effect(int, void*, int len, void* user) {
        auto* self = static_cast<SdlAudio*>(user);
        const double now = self->plan_.clock_seconds
                               ? self->plan_.clock_seconds()
                               : std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
        self->watch_->on_callback(now, len / self->frame_bytes_);
        if (self->watch_->gave_up()) self->device_fell_behind_.store(true);
    }

    bool nothing_in_use() const {
        for (const Slot& slot : slots_)
            if (slot.busy) return false;
        return true;
    }

    // The device opened anew with the longer buffer. Sounds decoded for the old format are decoded
    // again on their next play should the device come back with another one.
    void reopen_with_fallback() {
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

    // A streamed Ogg song's bytes are what its first play waits for; other sounds are short and
    // decoded as they are played.
    void prepare(const std::string& sound) override {
        Sound& s = state(sound);
        if (!s.streamed || s.info.kind != sound_file::Kind::ogg || s.ogg_bytes || s.reading.valid()) return;
        const std::string path = s.info.path;
        auto read = [path]() -> std::shared_ptr<const std::vector<unsigned char>> {
            std::optional<std::string> text = read_whole_file(path);
            if (!text) return nullptr;
            return std::make_shared<const std::vector<unsigned char>>(text->begin(), text->end());
        };
#ifdef __EMSCRIPTEN__
        // The page has no threads: the read is done here.
        std::promise<std::shared_ptr<const std::vector<unsigned char>>> done;
        done.set_value(read());
        s.reading = done.get_future().share();
#else
        s.reading = std::async(std::launch::async, read).share();
#endif
    }

    bool ready(const std::string& sound) override {
        auto it = sounds_.find(sound);
        if (it == sounds_.end() || !it->second.reading.valid()) return true;
        if (it->second.reading.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return false;
        take_prepared(it->second);
        return true;
    }

    void take_prepared(Sound& s) {
        if (!s.reading.valid()) return;
        if (!s.ogg_bytes) s.ogg_bytes = s.reading.get();
        s.reading = {};
        s.prepared = s.ogg_bytes != nullptr;
    }

    static int to_volume(double gain) {
        if (!(gain > 0)) return 0;
        return static_cast<int>(std::lround(std::min(gain, 1.0) * MIX_MAX_VOLUME));
    }

    Sound& state(const std::string& sound) {
        auto it = sounds_.find(sound);
        // A sound whose file was missing is looked for again: the page fetches a song's music
        // only when the song is first chosen, after the game has already asked about it.
        if (it != sounds_.end() && it->second.info.kind != sound_file::Kind::missing) return it->second;
        Sound& s = sounds_[sound];
        s.info = sound_file::probe(assets_, sound);
        // Opus and MP3 are only ever decoded by the game's own readers, a block at a time.
        if (s.info.kind == sound_file::Kind::opus || s.info.kind == sound_file::Kind::mp3) {
            s.streamed = true;
        } else if (s.info.length_seconds > stream_above_seconds) {
            if (s.info.kind == sound_file::Kind::ogg) {
                s.streamed = true;
            } else if (std::optional<sound_file::WavLayout> wav = sound_file::read_wav_layout(s.info.path)) {
                s.streamed = sdl_stream::open_wav_source(s.info.path, *wav) != nullptr;
            }
            s.long_chunk = !s.streamed;
        }
        return s;
    }

    void start_copy(const std::string& sound, int priority, bool loop, double offset_seconds) {
        Ready ready = prepare_copy(sound, loop, offset_seconds);
        if (ready.sound) start_prepared(sound, ready, priority, loop, offset_seconds);
    }

    // What a copy needs before its channel plays: the file read and decoded (a chunk) or its
    // decoder opened at the offset (a stream). Done before the device is locked for a group start.
    struct Ready {
        Sound* sound = nullptr;  // null: nothing to start
        std::unique_ptr<Stream> stream;
    };
    Ready prepare_copy(const std::string& sound, bool loop, double offset_seconds) {
        Ready ready;
        if (!mixer_open_) return ready;  // the device was lost when it was opened anew
        Sound& s = state(sound);
        if (s.info.kind == sound_file::Kind::missing || s.unplayable) return ready;
        if (s.streamed) {
            ready.stream = make_stream(s, loop, offset_seconds);
            if (!ready.stream) {
                release_idle_memory();
                return ready;
            }
        } else if (!s.chunk) {
            s.chunk = load_chunk(s.info);
            if (!s.chunk) {
                std::fprintf(stderr, "tavlorin: cannot decode %s: %s\n", s.info.path.c_str(), Mix_GetError());
                s.unplayable = true;
                return ready;
            }
        }
        ready.sound = &s;
        return ready;
    }

    void start_prepared(const std::string& sound, Ready& ready, int priority, bool loop, double offset_seconds) {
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
    int take_channel(int priority) {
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

    // Ogg files are decoded by the game's own reader, never by the mixer's; the mixer gets the
    // samples as WAV, which it converts to the device's format.
    static Mix_Chunk* load_chunk(const sound_file::Info& info) {
        if (info.kind != sound_file::Kind::ogg) return Mix_LoadWAV(info.path.c_str());
        std::string why;
        std::optional<std::vector<unsigned char>> wav = sound_file::decode_ogg_as_wav(info.path, longest_chunk_seconds, &why);
        if (!wav) {
            SDL_SetError("%s", why.c_str());
            return nullptr;
        }
        SDL_RWops* rw = SDL_RWFromConstMem(wav->data(), static_cast<int>(wav->size()));
        return rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
    }

    bool start_chunk(int channel, Sound& s, bool loop, double offset_seconds) {
        if (!s.chunk) return false;
        Mix_Chunk* to_play = s.chunk;
        Mix_Chunk* view = nullptr;
        if (offset_seconds > 0) {
            double frames = std::floor(offset_seconds * rate_);
            double bytes = frames * frame_bytes_;
            if (bytes >= static_cast<double>(s.chunk->alen)) return false;  // starts past its end
            Uint32 at = static_cast<Uint32>(bytes);
            view = Mix_QuickLoad_RAW(s.chunk->abuf + at, s.chunk->alen - at);
            if (!view) return false;
            to_play = view;
        }
        Mix_Volume(channel, s.volume);
        // A looping copy started at an offset repeats from that offset.
        if (Mix_PlayChannel(channel, to_play, loop ? -1 : 0) != channel) {
            if (view) Mix_FreeChunk(view);
            return false;
        }
        slots_[channel].view = view;
        return true;
    }

    std::unique_ptr<Stream> make_stream(Sound& s, bool loop, double offset_seconds) {
        std::unique_ptr<StreamSource> source;
        std::string why;
        if (s.info.kind == sound_file::Kind::ogg) {
            take_prepared(s);  // waits for a read still under way
            s.prepared = false;
            if (!s.ogg_bytes) {
                std::optional<std::string> text = read_whole_file(s.info.path);
                if (!text) return nullptr;
                s.ogg_bytes = std::make_shared<const std::vector<unsigned char>>(text->begin(), text->end());
            }
            source = sdl_stream::open_ogg_source(s.ogg_bytes);
        } else if (s.info.kind == sound_file::Kind::opus || s.info.kind == sound_file::Kind::mp3) {
            source = sdl_stream::open_decoded_source(s.info.path, s.info.kind, &why);
        } else if (std::optional<sound_file::WavLayout> wav = sound_file::read_wav_layout(s.info.path)) {
            source = sdl_stream::open_wav_source(s.info.path, *wav);
        }
        if (!source) {
            std::fprintf(stderr, "tavlorin: cannot decode %s%s%s\n", s.info.path.c_str(), why.empty() ? "" : ": ",
                         why.c_str());
            s.unplayable = true;
            return nullptr;
        }
        double length_seconds = s.info.length_seconds;
        if (s.speed < 1) {
            if (std::unique_ptr<StreamSource> slow = sdl_stream::slowed(std::move(source), s.speed)) {
                source = std::move(slow);
                if (length_seconds > 0) length_seconds /= s.speed;
            } else {
                std::fprintf(stderr, "tavlorin: cannot slow %s down, so it is not played\n", s.info.path.c_str());
                return nullptr;
            }
        }
        // A length not known beforehand (an MP3 without a header that says it) lets the seek decide.
        const bool past_end = length_seconds > 0 && offset_seconds >= length_seconds;
        if (offset_seconds > 0 && (past_end || !source->seek_seconds(offset_seconds)))
            return nullptr;  // starts past its end
        auto stream = std::make_unique<Stream>();
        stream->convert = SDL_NewAudioStream(source->format, static_cast<Uint8>(source->channels), source->rate, format_,
                                             static_cast<Uint8>(channels_), rate_);
        if (!stream->convert) return nullptr;
        stream->block.resize(static_cast<size_t>(source->frame_bytes) * stream_block_frames);
        stream->source = std::move(source);
        stream->loop = loop;
        stream->silence = silence_;
        stream->length_seconds = length_seconds;
        stream->device_rate = rate_;
        stream->device_frame_bytes = frame_bytes_;
        stream->device_channels = channels_;
        stream->device_s16 = format_ == AUDIO_S16SYS;
        stream->base_seconds = offset_seconds > 0 ? offset_seconds : 0;
        return stream;
    }

    bool attach_stream(int channel, Sound& s, std::unique_ptr<Stream> stream) {
        if (Mix_RegisterEffect(channel, stream_effect, nullptr, stream.get()) == 0) return false;
        Mix_Volume(channel, s.volume);
        if (Mix_PlayChannel(channel, carrier_, -1) != channel) {
            Mix_UnregisterAllEffects(channel);
            return false;
        }
        slots_[channel].stream = std::move(stream);
        return true;
    }

    void halt(int channel) {
        Mix_HaltChannel(channel);  // runs on_channel_finished here, on this thread
        channel_finished_flags[channel].store(false);
        release_slot(channel);
    }

    void release_slot(int channel) {
        Slot& slot = slots_[channel];
        if (slot.view) Mix_FreeChunk(slot.view);
        slot.view = nullptr;
        slot.stream.reset();
        slot.busy = false;
        slot.paused = false;
        slot.sound.clear();
    }

    // Takes in what the audio thread reported: copies that ended by themselves.
    void reconcile() {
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

    // A streamed song's file bytes, and a long sound decoded whole, are kept only while a copy
    // of it plays.
    void release_idle_memory() {
        for (auto& [name, s] : sounds_) {
            if (!s.ogg_bytes && !(s.long_chunk && s.chunk)) continue;
            if (s.prepared) continue;  // read for a play about to come
            bool in_use = false;
            for (const Slot& slot : slots_) in_use = in_use || (slot.busy && slot.sound == name);
            if (in_use) continue;
            s.ogg_bytes.reset();
            if (s.long_chunk && s.chunk) {
                Mix_FreeChunk(s.chunk);
                s.chunk = nullptr;
            }
        }
    }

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

}  // namespace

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
