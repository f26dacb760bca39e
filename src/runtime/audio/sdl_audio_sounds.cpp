// The SDL2_mixer backend's sounds: each looked up once (and again while its file is missing),
// an Ogg song's file read beside the game ahead of its first play, a short sound decoded whole
// and kept, a long one opened as a stream at the point it starts from, and the memory of a long
// sound let go of once no copy of it plays.
#include <SDL.h>
#include <SDL_mixer.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/assets.hpp"
#include "runtime/audio/sdl_audio_backend.hpp"
#include "runtime/audio/sdl_stream.hpp"
#include "runtime/audio/sound_file.hpp"
#include "runtime/storage/storage.hpp"

namespace rt::sdl_audio {

namespace {

// Sounds longer than this are streamed; shorter ones (effects, jingles) are decoded and cached.
constexpr double stream_above_seconds = 20;
// A sound decoded whole is cut here: its header may have claimed it short.
constexpr double longest_chunk_seconds = 300;

}  // namespace

// A streamed Ogg song's bytes are what its first play waits for; other sounds are short and
// decoded as they are played.
void SdlAudio::prepare(const std::string& sound) {
    Sound& s = state(sound);
    if (!s.streamed || s.info.kind != sound_file::Kind::ogg || s.ogg_bytes || s.reading.valid()) return;
    const std::string path = s.info.path;
    auto read = [path]() -> std::shared_ptr<const std::vector<unsigned char>> {
        std::optional<std::string> text = read_whole_file(path);
        if (!text) return nullptr;
        return std::make_shared<const std::vector<unsigned char>>(text->begin(), text->end());
    };
#ifdef __EMSCRIPTEN__
    // The page reads here: its files live in the page's own file system, which another thread
    // (where the page has threads at all) would only reach through this one.
    std::promise<std::shared_ptr<const std::vector<unsigned char>>> done;
    done.set_value(read());
    s.reading = done.get_future().share();
#else
    s.reading = std::async(std::launch::async, read).share();
#endif
}

bool SdlAudio::ready(const std::string& sound) {
    auto it = sounds_.find(sound);
    if (it == sounds_.end() || !it->second.reading.valid()) return true;
    if (it->second.reading.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return false;
    take_prepared(it->second);
    return true;
}

void SdlAudio::take_prepared(Sound& s) {
    if (!s.reading.valid()) return;
    if (!s.ogg_bytes) s.ogg_bytes = s.reading.get();
    s.reading = {};
    s.prepared = s.ogg_bytes != nullptr;
}

SdlAudio::Sound& SdlAudio::state(const std::string& sound) {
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

SdlAudio::Ready SdlAudio::prepare_copy(const std::string& sound, bool loop, double offset_seconds) {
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

// Ogg files are decoded by the game's own reader, never by the mixer's; the mixer gets the
// samples as WAV, which it converts to the device's format.
Mix_Chunk* SdlAudio::load_chunk(const sound_file::Info& info) {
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

bool SdlAudio::start_chunk(int channel, Sound& s, bool loop, double offset_seconds) {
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

std::unique_ptr<Stream> SdlAudio::make_stream(Sound& s, bool loop, double offset_seconds) {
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

// A streamed song's file bytes, and a long sound decoded whole, are kept only while a copy
// of it plays.
void SdlAudio::release_idle_memory() {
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

}  // namespace rt::sdl_audio
