// Opus (libopusfile) and MP3 (libmpg123, gapless) decoded from the file a block at a time, and the
// check of whether a sound file can be played at all.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <future>
#include <memory>
#include <mutex>
#include <vector>

#include "runtime/audio/sound_file.hpp"
#include "runtime/storage/storage.hpp"

#if TAVLORIN_HAVE_OPUSFILE
#include <opusfile.h>
#endif
#if TAVLORIN_HAVE_MPG123
#include <mpg123.h>
#endif

namespace rt::sound_file {

namespace {

#if TAVLORIN_HAVE_OPUSFILE || TAVLORIN_HAVE_MPG123
// Damaged stretches in a row after which a stream is taken to have ended.
constexpr int damaged_reads_before_giving_up = 64;
// Longer than any song; a header that says more is not believed.
constexpr double longest_believed_seconds = 1e6;

double believed(double seconds) { return seconds > 0 && seconds < longest_believed_seconds ? seconds : -1; }
#endif

#if TAVLORIN_HAVE_OPUSFILE

const char* opus_error(int code) {
    switch (code) {
        case OP_EREAD: return "a read failed";
        case OP_ENOTFORMAT: return "not Ogg Opus";
        case OP_EVERSION: return "an Opus version this reader does not know";
        case OP_EBADHEADER: return "a damaged Opus header";
        case OP_EIMPL: return "an Opus feature this reader does not have";
        default: return "a damaged Opus stream";
    }
}

// Opus always decodes at 48 kHz; every layout is mixed down to stereo, so that no later link of
// the stream can change it.
class OpusDecoder final : public Decoder {
public:
    explicit OpusDecoder(OggOpusFile* f) : file_(f) {
        channels_ = 2;
        rate_ = 48000;
    }
    ~OpusDecoder() override { op_free(file_); }

    int read(short* out, int max_frames) override {
        int have = 0, damaged = 0;
        while (have < max_frames) {
            const int n = op_read_stereo(file_, out + 2 * have, 2 * (max_frames - have));
            if (n == 0) break;
            if (n < 0) {
                if (n != OP_HOLE || ++damaged >= damaged_reads_before_giving_up) break;
                continue;
            }
            damaged = 0;
            have += n;
        }
        return have;
    }
    bool seek_seconds(double seconds) override {
        if (!(seconds >= 0) || !std::isfinite(seconds)) return false;
        return op_pcm_seek(file_, static_cast<ogg_int64_t>(std::llround(seconds * rate_))) == 0;
    }
    double length_seconds() const override {
        const ogg_int64_t total = op_pcm_total(file_, -1);
        return total > 0 ? believed(static_cast<double>(total) / rate_) : -1;
    }

private:
    OggOpusFile* file_;
};

std::unique_ptr<Decoder> open_opus(const std::string& path, std::string* error) {
    int code = 0;
    OggOpusFile* f = op_open_file(path.c_str(), &code);
    if (!f) {
        if (error) *error = opus_error(code);
        return nullptr;
    }
    return std::make_unique<OpusDecoder>(f);
}

#else

std::unique_ptr<Decoder> open_opus(const std::string&, std::string* error) {
    if (error) *error = "no Opus decoder in this build";
    return nullptr;
}

#endif

#if TAVLORIN_HAVE_MPG123

void set_up_mp3(mpg123_handle* h) {
    mpg123_param(h, MPG123_ADD_FLAGS, MPG123_GAPLESS | MPG123_QUIET | MPG123_FORCE_STEREO, 0);
    mpg123_format_none(h);
    const long* rates = nullptr;
    size_t count = 0;
    mpg123_rates(&rates, &count);
    for (size_t i = 0; i < count; ++i) mpg123_format(h, rates[i], MPG123_STEREO, MPG123_ENC_SIGNED_16);
}

// An MP3 has no table of where its frames start, so a seek reads every frame up to its point:
// about 2 ms a minute of music (130 ms an hour), and a stream's seeks are made on the audio
// thread, where that leaves the device without sound. So a second reader walks the file beside
// the game, once, and hands its table of frame places over; seeks made after that jump close to
// their point. The walk goes in steps so that a decoder let go of early waits for one step only.
struct FrameIndex {
    std::vector<off_t> offsets;
    off_t step = 0;
};

FrameIndex walk_frames(const std::string& path, const std::atomic<bool>& stop) {
    FrameIndex out;
    int code = 0;
    mpg123_handle* h = mpg123_new(nullptr, &code);
    if (!h) return out;
    set_up_mp3(h);
    long rate = 0;
    int channels = 0, encoding = 0;
    // A table of up to 8192 places (64 KB): for an hour of music one every 32 frames, under a second.
    mpg123_param(h, MPG123_INDEX_SIZE, 8192, 0);
    if (mpg123_open(h, path.c_str()) == MPG123_OK && mpg123_getformat(h, &rate, &channels, &encoding) == MPG123_OK) {
        // mpg123 takes a seek past the end at its word, so the walk ends at the length it knows
        // (from the header, else estimated from the file's size: the last stretch is then read
        // by the seeks that go there, as before).
        const off_t length = mpg123_length(h);
        const off_t step = static_cast<off_t>(rate) * 20;  // samples: 20 s of music a step
        bool whole = length > 0;
        for (off_t to = step; whole && to < length; to += step) {
            if (stop.load(std::memory_order_relaxed) || mpg123_seek(h, to, SEEK_SET) < 0) whole = false;
        }
        if (whole && mpg123_seek(h, length - 1, SEEK_SET) < 0) whole = false;
        off_t* offsets = nullptr;
        off_t frames_per_entry = 0;
        size_t fill = 0;
        if (whole && mpg123_index(h, &offsets, &frames_per_entry, &fill) == MPG123_OK && offsets && fill > 0) {
            out.offsets.assign(offsets, offsets + fill);
            out.step = frames_per_entry;
        }
    }
    mpg123_close(h);
    mpg123_delete(h);
    return out;
}

// Gapless decoding: the encoder's delay at the start and its padding at the end, which a LAME or
// Xing header states, are never heard, so that an MP3 stem starts with its first real sample like
// the other stems. Mono is written as stereo so that a later frame cannot change the layout.
class Mp3Decoder final : public Decoder {
public:
    explicit Mp3Decoder(mpg123_handle* h) : handle_(h) {}
    ~Mp3Decoder() override {
        stop_walk_->store(true);
        if (walk_.valid()) walk_.wait();
        mpg123_close(handle_);
        mpg123_delete(handle_);
    }

    bool start(const std::string& path, std::string* error) {
        auto fail = [&](const char* why) {
            if (error) *error = why;
            return false;
        };
        set_up_mp3(handle_);
        if (mpg123_open(handle_, path.c_str()) != MPG123_OK) return fail("cannot be opened");
        long rate = 0;
        int channels = 0, encoding = 0;
        if (mpg123_getformat(handle_, &rate, &channels, &encoding) != MPG123_OK) return fail("not MP3, or damaged");
        if (channels != 2 || encoding != MPG123_ENC_SIGNED_16 || rate < 8000 || rate > 48000)
            return fail("an MP3 layout this reader does not play");
        channels_ = 2;
        rate_ = static_cast<int>(rate);
        path_ = path;
        return true;
    }

    bool seeks_prepared() override {
        take_walked_index();
        return walked_;
    }

    void prepare_seeks() override {
#ifndef __EMSCRIPTEN__  // the page is built without an MP3 decoder, and not every page has threads
        if (!walk_.valid())
            walk_ = std::async(std::launch::async, [path = path_, stop = stop_walk_] { return walk_frames(path, *stop); });
#endif
    }

    int read(short* out, int max_frames) override {
        const size_t want = static_cast<size_t>(max_frames) * 4;
        size_t have = 0;
        int damaged = 0;
        while (have < want) {
            size_t done = 0;
            const int code = mpg123_read(handle_, reinterpret_cast<unsigned char*>(out) + have, want - have, &done);
            have += done;
            if (code == MPG123_DONE) break;
            if (code == MPG123_NEW_FORMAT) {
                long rate = 0;
                int channels = 0, encoding = 0;
                mpg123_getformat(handle_, &rate, &channels, &encoding);
                if (rate != rate_ || channels != 2) break;  // another layout: the end
                continue;
            }
            if (code != MPG123_OK) {
                if (++damaged >= damaged_reads_before_giving_up) break;
                continue;
            }
            if (done > 0) damaged = 0;
            else if (++damaged >= damaged_reads_before_giving_up) break;
        }
        return static_cast<int>(have / 4);
    }
    bool seek_seconds(double seconds) override {
        if (!(seconds >= 0) || !std::isfinite(seconds)) return false;
        take_walked_index();
        return mpg123_seek(handle_, static_cast<off_t>(std::llround(seconds * rate_)), SEEK_SET) >= 0;
    }
    double length_seconds() const override {
        const off_t samples = mpg123_length(handle_);
        return samples > 0 ? believed(static_cast<double>(samples) / rate_) : -1;
    }

private:
    // The walk's table once it is done (a seek made before then reads its way, as without it).
    void take_walked_index() {
        if (!walk_.valid() || walk_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
        FrameIndex index = walk_.get();
        walked_ = !index.offsets.empty() &&
                  mpg123_set_index(handle_, index.offsets.data(), index.step, index.offsets.size()) == MPG123_OK;
    }

    mpg123_handle* handle_;
    std::string path_;
    bool walked_ = false;
    std::shared_ptr<std::atomic<bool>> stop_walk_ = std::make_shared<std::atomic<bool>>(false);
    std::future<FrameIndex> walk_;
};

std::unique_ptr<Decoder> open_mp3(const std::string& path, std::string* error) {
    static std::once_flag once;
    std::call_once(once, [] { mpg123_init(); });
    int code = 0;
    mpg123_handle* h = mpg123_new(nullptr, &code);
    if (!h) {
        if (error) *error = "the MP3 decoder cannot start";
        return nullptr;
    }
    auto d = std::make_unique<Mp3Decoder>(h);
    if (!d->start(path, error)) return nullptr;
    return d;
}

#else

std::unique_ptr<Decoder> open_mp3(const std::string&, std::string* error) {
    if (error) *error = "no MP3 decoder in this build";
    return nullptr;
}

#endif

}  // namespace

std::unique_ptr<Decoder> open_decoder(const std::string& path, Kind kind, std::string* error) {
    if (kind == Kind::opus) return open_opus(path, error);
    if (kind == Kind::mp3) return open_mp3(path, error);
    if (error) *error = "not a kind this decoder reads";
    return nullptr;
}

std::string decode_problem(const std::string& path, Kind kind) {
    constexpr int probe_frames = 4096;
    std::string why;
    switch (kind) {
        case Kind::missing: return "missing";
        case Kind::wav: {
            const std::optional<WavLayout> wav = read_wav_layout(path);
            if (!wav) return "not a WAV file, or damaged";
            const bool known = (wav->format_tag == 1 && (wav->bits_per_sample == 8 || wav->bits_per_sample == 16 ||
                                                        wav->bits_per_sample == 32)) ||
                               (wav->format_tag == 3 && wav->bits_per_sample == 32);
            if (!known || wav->block_align != wav->channels * wav->bits_per_sample / 8)
                return "a WAV layout this game does not play";
            return wav->data_bytes > 0 ? "" : "no sound in it";
        }
        case Kind::ogg: {
            if (ogg_length_seconds(path) > 0) return "";
            // Only a file that will not play is read whole, to say why.
            std::optional<std::string> text = read_whole_file(path, max_ini_file_bytes * 4, &why);
            if (!text) return why;
            auto bytes = std::make_shared<const std::vector<unsigned char>>(text->begin(), text->end());
            std::unique_ptr<OggDecoder> d = OggDecoder::open(bytes, &why);
            if (!d) return why;
            std::vector<short> block(static_cast<size_t>(probe_frames * d->channels()));
            return d->read(block.data(), probe_frames) > 0 ? "" : "no sound could be decoded";
        }
        case Kind::opus:
        case Kind::mp3: {
            std::unique_ptr<Decoder> d = open_decoder(path, kind, &why);
            if (!d) return why;
            std::vector<short> block(static_cast<size_t>(probe_frames * d->channels()));
            return d->read(block.data(), probe_frames) > 0 ? "" : "no sound could be decoded";
        }
        case Kind::other: return "not a kind of sound this game plays";
    }
    return "";
}

}  // namespace rt::sound_file
