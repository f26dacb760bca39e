// Streamed sounds: their sources (Ogg Vorbis, Opus and MP3 decoded a block at a time, WAV read
// straight from the file) and the copy that the mixer's effect fills its channel from.
#include "runtime/audio/sdl_stream.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#ifdef TAVLORIN_HAVE_SOUNDTOUCH
#include <soundtouch/SoundTouch.h>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif
#endif

namespace rt::sdl_stream {

namespace {

class OggSource final : public StreamSource {
public:
    static std::unique_ptr<OggSource> open(std::shared_ptr<const std::vector<unsigned char>> bytes) {
        std::unique_ptr<sound_file::OggDecoder> d = sound_file::OggDecoder::open(std::move(bytes));
        if (!d) return nullptr;
        auto source = std::unique_ptr<OggSource>(new OggSource(std::move(d)));
        source->format = AUDIO_S16SYS;
        source->channels = source->decoder_->channels();
        source->rate = source->decoder_->rate();
        source->frame_bytes = 2 * source->channels;
        return source;
    }

    int read(unsigned char* out, int max_frames) override {
        return decoder_->read(reinterpret_cast<short*>(out), max_frames);
    }
    bool rewind() override { return decoder_->rewind(); }
    bool seek_seconds(double seconds) override { return decoder_->seek_seconds(seconds); }

private:
    explicit OggSource(std::unique_ptr<sound_file::OggDecoder> d) : decoder_(std::move(d)) {}
    std::unique_ptr<sound_file::OggDecoder> decoder_;
};

class DecodedSource final : public StreamSource {
public:
    explicit DecodedSource(std::unique_ptr<sound_file::Decoder> d) : decoder_(std::move(d)) {
        format = AUDIO_S16SYS;
        channels = decoder_->channels();
        rate = decoder_->rate();
        frame_bytes = 2 * channels;
    }
    int read(unsigned char* out, int max_frames) override {
        return decoder_->read(reinterpret_cast<short*>(out), max_frames);
    }
    bool rewind() override { return decoder_->rewind(); }
    bool seek_seconds(double seconds) override { return decoder_->seek_seconds(seconds); }

private:
    std::unique_ptr<sound_file::Decoder> decoder_;
};

class WavSource final : public StreamSource {
public:
    static std::unique_ptr<WavSource> open(const std::string& path, const sound_file::WavLayout& wav) {
        SDL_AudioFormat format = 0;
        if (wav.format_tag == 1 && wav.bits_per_sample == 8) format = AUDIO_U8;
        else if (wav.format_tag == 1 && wav.bits_per_sample == 16) format = AUDIO_S16LSB;
        else if (wav.format_tag == 1 && wav.bits_per_sample == 32) format = AUDIO_S32LSB;
        else if (wav.format_tag == 3 && wav.bits_per_sample == 32) format = AUDIO_F32LSB;
        if (format == 0 || wav.block_align != wav.channels * wav.bits_per_sample / 8) return nullptr;
        std::FILE* f = std::fopen(path.c_str(), "rb");
        if (!f) return nullptr;
        auto source = std::unique_ptr<WavSource>(new WavSource(f, wav));
        source->format = format;
        source->channels = wav.channels;
        source->rate = wav.sample_rate;
        source->frame_bytes = wav.block_align;
        if (!source->rewind()) return nullptr;
        return source;
    }
    ~WavSource() override { std::fclose(file_); }

    int read(unsigned char* out, int max_frames) override {
        std::uint64_t left_frames = (wav_.data_bytes - position_) / wav_.block_align;
        size_t frames = static_cast<size_t>(std::min<std::uint64_t>(left_frames, static_cast<std::uint64_t>(max_frames)));
        size_t got = std::fread(out, static_cast<size_t>(wav_.block_align), frames, file_);
        position_ += got * static_cast<std::uint64_t>(wav_.block_align);
        return static_cast<int>(got);
    }
    bool rewind() override { return seek_frame(0); }
    bool seek_seconds(double seconds) override {
        return seek_frame(static_cast<std::uint64_t>(std::llround(seconds * wav_.sample_rate)));
    }

private:
    WavSource(std::FILE* f, const sound_file::WavLayout& wav) : file_(f), wav_(wav) {}
    bool seek_frame(std::uint64_t frame) {
        std::uint64_t at = frame * static_cast<std::uint64_t>(wav_.block_align);
        if (at > wav_.data_bytes) return false;
        if (std::fseek(file_, static_cast<long>(wav_.data_offset + at), SEEK_SET) != 0) return false;
        position_ = at;
        return true;
    }
    std::FILE* file_;
    sound_file::WavLayout wav_;
    std::uint64_t position_ = 0;
};

// A seek this close to where a streamed copy already plays leaves it alone; a longer jump is
// crossfaded over `seek_fade_seconds`, so that neither a gap nor a step in the wave is heard.
constexpr double seek_tolerance_seconds = 0.005;
constexpr double seek_fade_seconds = 0.008;

#ifdef TAVLORIN_HAVE_SOUNDTOUCH
// SoundTouch's time-stretch (overlapping stretches of the wave, matched where they join) keeps the
// pitch to a few hundredths of a percent and each beat's onset in a steady place, for a small
// share of a core. Its output runs ahead of the input it stands for by a little, growing as the
// speed falls (measured on clicks: 33 ms of input at half speed, 16 ms at 75 %, none at full
// speed); the input is started that much earlier, so that the slowed music stays on the beat
// the highway shows.
constexpr double stretch_lead_seconds_at_half = 0.033;

#if defined(__SSE__)
// Debian's SoundTouch is built with fast floating point, whose start-up code, run as the library is
// loaded, sets the main thread to flush tiny numbers to zero: every number the game reads and
// writes (the web build's number reader is tested against the native one) and every position it
// computes would then differ from a build without it. The game's own objects are made after the
// libraries it needs are loaded, so this puts the floating point back as the system starts it.
const bool floating_point_restored = [] {
    constexpr unsigned flush_to_zero = 0x8000, denormals_are_zero = 0x0040;
    _mm_setcsr(_mm_getcsr() & ~(flush_to_zero | denormals_are_zero));
    return true;
}();
#endif

class SlowedSource final : public StreamSource {
public:
    static std::unique_ptr<SlowedSource> open(std::unique_ptr<StreamSource> inner, double speed) {
        SDL_AudioStream* to_float = SDL_NewAudioStream(inner->format, static_cast<Uint8>(inner->channels), inner->rate,
                                                       AUDIO_F32SYS, static_cast<Uint8>(inner->channels), inner->rate);
        if (!to_float) return nullptr;
        auto s = std::unique_ptr<SlowedSource>(new SlowedSource(std::move(inner), speed, to_float));
        s->format = AUDIO_F32SYS;
        s->channels = s->inner_->channels;
        s->rate = s->inner_->rate;
        s->frame_bytes = static_cast<int>(sizeof(float)) * s->channels;
        s->restart(0);
        return s;
    }
    ~SlowedSource() override { SDL_FreeAudioStream(to_float_); }

    int read(unsigned char* out, int max_frames) override {
        float* dst = reinterpret_cast<float*>(out);
        for (;;) {
            const unsigned got = stretch_.receiveSamples(dst, static_cast<unsigned>(max_frames));
            if (got > 0) return static_cast<int>(got);
            if (flushed_) return 0;
            if (!feed()) {
                stretch_.flush();
                flushed_ = true;
            }
        }
    }
    bool rewind() override { return restart(0); }
    bool seek_seconds(double seconds) override { return restart(seconds * speed_); }

private:
    SlowedSource(std::unique_ptr<StreamSource> inner, double speed, SDL_AudioStream* to_float)
        : inner_(std::move(inner)), speed_(speed), to_float_(to_float) {
        stretch_.setSampleRate(static_cast<unsigned>(inner_->rate));
        stretch_.setChannels(static_cast<unsigned>(inner_->channels));
        stretch_.setTempo(speed_);
        block_.resize(static_cast<size_t>(inner_->frame_bytes) * stream_block_frames);
        floats_.resize(static_cast<size_t>(inner_->channels) * stream_block_frames);
    }
    // Starts over from `inner_seconds` of the unslowed sound, the stretcher's lead before it
    // (silence where that is before the start).
    bool restart(double inner_seconds) {
        stretch_.clear();
        SDL_AudioStreamClear(to_float_);
        flushed_ = false;
        inner_done_ = false;
        const double lead = stretch_lead_seconds_at_half * (1 - speed_) / 0.5;
        const double from = inner_seconds - lead;
        if (!(from > 0 ? inner_->seek_seconds(from) : inner_->rewind())) return false;
        if (from < 0) {
            std::vector<float> silence(static_cast<size_t>(std::lround(-from * inner_->rate)) * static_cast<size_t>(channels), 0.0f);
            if (!silence.empty()) stretch_.putSamples(silence.data(), static_cast<unsigned>(silence.size() / static_cast<size_t>(channels)));
        }
        return true;
    }
    // One more block of the inner sound into the stretcher; false once it has ended.
    bool feed() {
        for (;;) {
            const int want = static_cast<int>(floats_.size() * sizeof(float));
            const int got = SDL_AudioStreamGet(to_float_, floats_.data(), want);
            if (got > 0) {
                stretch_.putSamples(floats_.data(), static_cast<unsigned>(got / frame_bytes));
                return true;
            }
            if (got < 0 || inner_done_) return false;
            const int frames = inner_->read(block_.data(), stream_block_frames);
            if (frames <= 0 || SDL_AudioStreamPut(to_float_, block_.data(), frames * inner_->frame_bytes) != 0) {
                SDL_AudioStreamFlush(to_float_);
                inner_done_ = true;
            }
        }
    }

    std::unique_ptr<StreamSource> inner_;
    double speed_;
    SDL_AudioStream* to_float_;
    soundtouch::SoundTouch stretch_;
    std::vector<unsigned char> block_;
    std::vector<float> floats_;
    bool inner_done_ = false, flushed_ = false;
};
#endif

}  // namespace

bool can_slow_down() {
#ifdef TAVLORIN_HAVE_SOUNDTOUCH
    return true;
#else
    return false;
#endif
}

std::unique_ptr<StreamSource> slowed(std::unique_ptr<StreamSource> inner, double speed) {
#ifdef TAVLORIN_HAVE_SOUNDTOUCH
    if (!inner || !(speed >= 0.5 && speed < 1) || inner->channels <= 0 || inner->rate <= 0) return nullptr;
    return SlowedSource::open(std::move(inner), speed);
#else
    (void)inner, (void)speed;
    return nullptr;
#endif
}

std::unique_ptr<StreamSource> open_ogg_source(std::shared_ptr<const std::vector<unsigned char>> bytes) {
    return OggSource::open(std::move(bytes));
}

std::unique_ptr<StreamSource> open_decoded_source(const std::string& path, sound_file::Kind kind, std::string* error) {
    std::unique_ptr<sound_file::Decoder> d = sound_file::open_decoder(path, kind, error);
    if (!d) return nullptr;
    d->prepare_seeks();  // a stream's seeks are made on the audio thread, which must not wait
    return std::make_unique<DecodedSource>(std::move(d));
}

std::unique_ptr<StreamSource> open_wav_source(const std::string& path, const sound_file::WavLayout& wav) {
    return WavSource::open(path, wav);
}

Stream::~Stream() {
    if (convert) SDL_FreeAudioStream(convert);
}

int Stream::pull(Uint8* out, int len) {
    int filled = 0;
    int empty_rewinds = 0;
    while (filled < len) {
        int got = SDL_AudioStreamGet(convert, out + filled, len - filled);
        if (got < 0) break;
        if (got > 0) {
            filled += got;
            written_frames += got / device_frame_bytes;
            continue;
        }
        if (source_done) break;
        int frames = source->read(block.data(), stream_block_frames);
        if (frames > 0) {
            empty_rewinds = 0;
            if (SDL_AudioStreamPut(convert, block.data(), frames * source->frame_bytes) != 0) source_done = true;
            continue;
        }
        // A loop starts again from the beginning, not from the offset it was started at.
        if (loop && empty_rewinds++ == 0 && source->rewind()) {
            base_seconds = 0;
            written_frames = 0;
            continue;
        }
        SDL_AudioStreamFlush(convert);
        source_done = true;
    }
    return filled;
}

void Stream::move_to(double target) {
    if (std::fabs(target - position_seconds()) <= seek_tolerance_seconds) return;
    if (device_s16) {
        const size_t samples = static_cast<size_t>(std::lround(seek_fade_seconds * device_rate)) *
                               static_cast<size_t>(device_channels);
        fade_from.assign(samples, 0);
        const int bytes = static_cast<int>(samples * sizeof(Sint16));
        int got = pull(reinterpret_cast<Uint8*>(fade_from.data()), bytes);
        (void)got;  // what the old place did not have is silence, already there
        fade_at = 0;
    }
    SDL_AudioStreamClear(convert);
    source_done = !((length_seconds <= 0 || target < length_seconds) && source->seek_seconds(target));
    base_seconds = target;
    written_frames = 0;
    ended.store(false);
}

void Stream::fill(Uint8* out, int len) {
    if (seek_pending.exchange(false)) move_to(seek_target.load());
    int filled = pull(out, len);
    if (filled < len) std::memset(out + filled, silence, static_cast<size_t>(len - filled));
    if (fade_at < fade_from.size()) {
        Sint16* s = reinterpret_cast<Sint16*>(out);
        const size_t n = static_cast<size_t>(len) / sizeof(Sint16);
        const size_t channels = static_cast<size_t>(device_channels);
        const double fade_frames = static_cast<double>(fade_from.size() / channels);
        for (size_t i = 0; i < n && fade_at < fade_from.size(); ++i, ++fade_at) {
            const double w = (static_cast<double>(fade_at / channels) + 0.5) / fade_frames;
            s[i] = static_cast<Sint16>(std::lround(fade_from[fade_at] * (1 - w) + s[i] * w));
        }
        if (fade_at >= fade_from.size()) {
            fade_from.clear();
            fade_at = 0;
        }
    }
    if (filled < len && source_done && SDL_AudioStreamAvailable(convert) == 0 && fade_from.empty())
        ended.store(true);
}

void SDLCALL stream_effect(int channel, void* buffer, int len, void* user) {
    (void)channel;
    static_cast<Stream*>(user)->fill(static_cast<Uint8*>(buffer), len);
}

}  // namespace rt::sdl_stream
