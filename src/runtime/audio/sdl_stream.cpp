// Streamed sounds: their sources (Ogg Vorbis, Opus and MP3 decoded a block at a time, WAV read
// straight from the file) and the copy that the mixer's effect fills its channel from.
#include "runtime/audio/sdl_stream.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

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

}  // namespace

std::unique_ptr<StreamSource> open_ogg_source(std::shared_ptr<const std::vector<unsigned char>> bytes) {
    return OggSource::open(std::move(bytes));
}

std::unique_ptr<StreamSource> open_decoded_source(const std::string& path, sound_file::Kind kind, std::string* error) {
    std::unique_ptr<sound_file::Decoder> d = sound_file::open_decoder(path, kind, error);
    if (!d) return nullptr;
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
