// Finding a sound's file, reading its length from the header, and decoding Ogg Vorbis, for both
// audio backends.
#include "runtime/audio/sound_file.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "runtime/assets.hpp"
#include "runtime/storage/storage.hpp"
#include "runtime/trace.hpp"

#if TAVLORIN_HAVE_VORBISFILE
#include <vorbis/vorbisfile.h>
#else
#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>
#endif

namespace rt {

namespace sound_file {

namespace {

// Links are followed by stat, so a link to a regular file counts, while a directory, a device or a
// missing path does not.
bool is_file(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The codec an Ogg file's first page names: its first packet begins "OpusHead" for Opus; anything
// else (Vorbis's "\x01vorbis" or a damaged page) goes to the Vorbis reader, which tells why it
// cannot read it.
Kind ogg_codec(std::FILE* f) {
    unsigned char page[27 + 255 + 8] = {};
    // The caller has already read the four "OggS" bytes, so the rest of the page is read in behind
    // them and offsets count from the page's start. Those four bytes stay zero here, and n
    // includes them.
    const size_t n = std::fread(page + 4, 1, sizeof page - 4, f) + 4;
    if (n < 27) return Kind::ogg;
    // Byte 26 of an Ogg page counts the entries of the segment table, one byte each, and the first
    // packet follows the table. With one segment the packet starts at 27 + 1 = 28; with the
    // largest count, 255, its first eight bytes still fit in the buffer.
    const size_t segments = page[26];
    const size_t body = 27 + segments;
    if (body + 8 <= n && std::memcmp(page + body, "OpusHead", 8) == 0) return Kind::opus;
    return Kind::ogg;
}

// What the file's first bytes say it is; `fallback` when they say neither Ogg nor RIFF.
Kind kind_by_content(const std::string& path, Kind fallback) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return fallback;
    char magic[4] = {};
    const size_t n = std::fread(magic, 1, sizeof magic, f);
    Kind kind = fallback == Kind::wav ? Kind::other : fallback;  // a .wav that is not RIFF is not read as one
    // ogg_codec carries on from this handle's position, so it must be called right after the four
    // magic bytes were read.
    if (n == 4 && std::memcmp(magic, "OggS", 4) == 0) kind = ogg_codec(f);
    else if (n == 4 && std::memcmp(magic, "RIFF", 4) == 0) kind = Kind::wav;
    std::fclose(f);
    return kind;
}

Kind kind_by_name(const std::string& path) {
    // The last four characters are compared, which is why "opus" is matched without its dot. A
    // shorter path gives an empty string, and the size check below must come before the first call
    // of `is`, which reads four characters unconditionally.
    const std::string ext = path.size() >= 4 ? path.substr(path.size() - 4) : "";
    auto is = [&](const char* e) {
        for (size_t i = 0; i < 4; ++i)
            if (std::tolower(static_cast<unsigned char>(ext[i])) != e[i]) return false;
        return true;
    };
    if (ext.size() != 4) return Kind::other;
    if (is(".ogg")) return Kind::ogg;
    if (is("opus")) return Kind::opus;
    if (is(".wav")) return Kind::wav;
    if (is(".mp3")) return Kind::mp3;
    return Kind::other;
}

void read_length(Info& info) { info.length_seconds = length_seconds(info.path, info.kind); }

// Each byte is widened to 32 unsigned bits before its shift, since a top byte of 0x80 or more
// shifted by 24 would not fit a signed int. The bytes 44 AC 00 00 give 44100.
std::uint32_t le32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
int le16(const unsigned char* p) { return p[0] | p[1] << 8; }

}  // namespace

// A name set in the assets is final: if its path is not a regular file the result stays `missing`,
// and the sounds directory is not tried.
Info probe(const Assets& assets, const std::string& name) {
    Info info;
    if (const std::string* path = assets.sound_file(name)) {
        if (!is_file(*path)) return info;
        info.path = *path;
        info.kind = kind_of_file(info.path);
        read_length(info);
        return info;
    }
    // This test applies to names the assets do not map; a mapped path is used as it stands.
    // Refusing separators and ".." keeps the path built below directly inside the sounds
    // directory.
    if (name.empty() || name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
        name.find("..") != std::string::npos)
        return info;
    std::string base = (assets.data_dir.empty() ? std::string(".") : assets.data_dir) + "/sounds/" + name;
    // The .ogg file wins when both exist. The suffix is only the fallback kind: a .ogg file that
    // starts with RIFF becomes `wav`, and one with neither signature stays `ogg`.
    if (is_file(base + ".ogg")) {
        info.path = base + ".ogg";
        info.kind = kind_by_content(info.path, Kind::ogg);
    } else if (is_file(base + ".wav")) {
        info.path = base + ".wav";
        info.kind = kind_by_content(info.path, Kind::wav);
    }
    // When neither file was found the kind is still `missing`, which length_seconds answers with
    // -1 without opening anything.
    read_length(info);
    return info;
}

Kind kind_of_file(const std::string& path) { return kind_by_content(path, kind_by_name(path)); }

// Ogg Vorbis and WAV lengths come from their own readers, while Opus and MP3 need a decoder opened
// just to be asked and then dropped.
double length_seconds(const std::string& path, Kind kind) {
    switch (kind) {
        case Kind::ogg: return ogg_length_seconds(path);
        case Kind::wav:
            if (std::optional<WavLayout> wav = read_wav_layout(path)) return wav->length_seconds();
            return -1;
        case Kind::opus:
        case Kind::mp3: {
            std::unique_ptr<Decoder> d = open_decoder(path, kind);
            return d ? d->length_seconds() : -1;
        }
        default: return -1;
    }
}

// Walks the RIFF chunks from byte 12 until the first "data" chunk. A layout is returned only if a
// usable "fmt " chunk came before it; a short read, a missing chunk or a zero channel count, rate
// or block size gives nullopt.
std::optional<WavLayout> read_wav_layout(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return std::nullopt;
    std::optional<WavLayout> result;
    unsigned char head[12];
    std::fseek(f, 0, SEEK_END);
    long file_size = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    if (file_size > 12 && std::fread(head, 1, 12, f) == 12 && std::string_view(reinterpret_cast<char*>(head), 4) == "RIFF" &&
        std::string_view(reinterpret_cast<char*>(head) + 8, 4) == "WAVE") {
        WavLayout wav;
        bool have_format = false;
        std::uint64_t pos = 12;
        // The chunk limit bounds the walk through a file made of tiny chunks. Positions are
        // 64-bit, so adding a 32-bit chunk size cannot wrap, and the test that the 8-byte header
        // fits also guarantees that `body` is not past the end of the file.
        for (int chunks = 0; chunks < 64 && pos + 8 <= static_cast<std::uint64_t>(file_size); ++chunks) {
            unsigned char ch[8];
            if (std::fseek(f, static_cast<long>(pos), SEEK_SET) != 0 || std::fread(ch, 1, 8, f) != 8) break;
            std::string_view id(reinterpret_cast<char*>(ch), 4);
            std::uint64_t size = le32(ch + 4);
            std::uint64_t body = pos + 8;
            if (id == "fmt " && size >= 16) {
                unsigned char fmt[40] = {};
                size_t want = size < sizeof fmt ? static_cast<size_t>(size) : sizeof fmt;
                if (std::fread(fmt, 1, want, f) != want) break;
                wav.format_tag = le16(fmt);
                wav.channels = le16(fmt + 2);
                wav.sample_rate = static_cast<int>(le32(fmt + 4));
                wav.block_align = le16(fmt + 12);
                wav.bits_per_sample = le16(fmt + 14);
                // Tag 0xFFFE means the real format is in the extension, whose sub-format
                // identifier starts at byte 24 with the ordinary tag. Both its bytes must have
                // been read, hence at least 26.
                if (wav.format_tag == 0xFFFE && want >= 26) wav.format_tag = le16(fmt + 24);  // extensible
                have_format = wav.channels > 0 && wav.sample_rate > 0 && wav.block_align > 0;
            } else if (id == "data") {
                // This cannot go below zero, because the chunk header was checked to lie within
                // the file. In a 1000-byte file with its data at 44, `left` is 956, and a declared
                // size of 0xFFFFFFFF is cut to that.
                std::uint64_t left = static_cast<std::uint64_t>(file_size) - body;
                wav.data_offset = body;
                wav.data_bytes = size < left ? size : left;  // a header cut short or "as long as the file"
                if (have_format) result = wav;
                break;
            }
            // RIFF chunks are padded to an even length and the pad byte is not in the size: a
            // 5-byte chunk moves the position on by 6 from its body.
            pos = body + size + (size & 1);
        }
    }
    std::fclose(f);
    return result;
}

namespace {

// Longer than any song; a stream that says it is longer is not believed.
constexpr double longest_believed_seconds = 1e6;
// Damaged stretches in a row after which a stream is taken to have ended: a file of nothing but
// damage must not keep the decoder busy.
constexpr int damaged_reads_before_giving_up = 64;

// These bounds also keep later int arithmetic small: a 16-bit frame is at most 16 bytes, and a
// second of sound at most 384000 * 16 = 6144000 bytes.
bool sane_layout(long channels, long rate) { return channels >= 1 && channels <= 8 && rate >= 1000 && rate <= 384000; }

}  // namespace

#if TAVLORIN_HAVE_VORBISFILE

namespace {

// A read position over bytes owned elsewhere. `at` never exceeds the vector's size; memory_read
// relies on this when it subtracts, and memory_seek keeps it.
struct MemoryReader {
    const std::vector<unsigned char>* bytes;
    size_t at = 0;
};

// Follows fread's contract: the result counts whole items, not bytes. With 10 bytes left and items
// of 4, two items are copied and `at` moves by 8. A size of zero is answered first because it
// would divide by zero below.
size_t memory_read(void* out, size_t size, size_t count, void* source) {
    auto* m = static_cast<MemoryReader*>(source);
    if (size == 0) return 0;
    const size_t left = m->bytes->size() - m->at;
    const size_t n = std::min(count, left / size);
    if (n > 0) std::memcpy(out, m->bytes->data() + m->at, n * size);
    m->at += n * size;
    return n;
}

// Returns 0 or -1 as fseek does, and leaves the position alone on failure. Landing exactly on the
// end is allowed, and the library uses that to learn the size.
int memory_seek(void* source, ogg_int64_t offset, int whence) {
    auto* m = static_cast<MemoryReader*>(source);
    const long long size = static_cast<long long>(m->bytes->size());
    long long base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<long long>(m->at) : size;
    if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return -1;
    // The offset is bounded before it is added to the base, so the sum cannot overflow.
    if (offset > size || offset < -size) return -1;
    const long long to = base + offset;
    if (to < 0 || to > size) return -1;
    m->at = static_cast<size_t>(to);
    return 0;
}

long memory_tell(void* source) { return static_cast<long>(static_cast<MemoryReader*>(source)->at); }

size_t file_read(void* out, size_t size, size_t count, void* source) {
    return std::fread(out, size, count, static_cast<std::FILE*>(source));
}
int file_seek(void* source, ogg_int64_t offset, int whence) {
    return std::fseek(static_cast<std::FILE*>(source), static_cast<long>(offset), whence);
}
long file_tell(void* source) { return std::ftell(static_cast<std::FILE*>(source)); }

// The null entry is the close callback: ov_clear then frees only the library's own state, and
// whoever supplied the bytes or the file still has to release them.
const ov_callbacks memory_callbacks = {memory_read, memory_seek, nullptr, memory_tell};
const ov_callbacks file_callbacks = {file_read, file_seek, nullptr, file_tell};

const char* vorbis_error(int code) {
    switch (code) {
        case OV_EREAD: return "a read failed";
        case OV_ENOTVORBIS: return "not Ogg Vorbis";
        case OV_EVERSION: return "a Vorbis version this reader does not know";
        case OV_EBADHEADER: return "a damaged Vorbis header";
        case OV_EFAULT: return "a damaged stream";
        default: return "a damaged stream";
    }
}

}  // namespace

// The library keeps the address of `reader`, and `reader` points into `bytes`, so an Impl must
// stay at one address once opened; it is handed on by unique_ptr for that reason. The destructor's
// body runs before the members go, so ov_clear still finds the bytes alive.
struct OggDecoder::Impl {
    std::shared_ptr<const std::vector<unsigned char>> bytes;
    MemoryReader reader;
    OggVorbis_File file{};
    bool open = false;
    int link = -1;  // the logical stream being read; a later one with another layout ends the sound
    ~Impl() {
        if (open) ov_clear(&file);
    }
};

std::unique_ptr<OggDecoder> OggDecoder::open(std::shared_ptr<const std::vector<unsigned char>> bytes,
                                             std::string* error) {
    if (!bytes) return nullptr;
    auto impl = std::make_unique<Impl>();
    impl->bytes = std::move(bytes);
    impl->reader.bytes = impl->bytes.get();
    int code = ov_open_callbacks(&impl->reader, &impl->file, nullptr, 0, memory_callbacks);
    if (code != 0) {
        if (error) *error = vorbis_error(code);
        return nullptr;
    }
    // Set only after a successful open, since a failed one has already cleaned up after itself.
    // From here on each early return lets ~Impl clear the file.
    impl->open = true;
    vorbis_info* info = ov_info(&impl->file, -1);
    if (!info || !sane_layout(info->channels, info->rate)) {
        if (error) *error = "a channel count or sample rate out of range";
        return nullptr;
    }
    std::unique_ptr<OggDecoder> d(new OggDecoder());
    d->channels_ = info->channels;
    d->rate_ = static_cast<int>(info->rate);
    d->impl_ = std::move(impl);
    return d;
}

OggDecoder::~OggDecoder() = default;

// Keeps asking until the request is full, because ov_read usually hands back less than it was
// asked for. A count below max_frames therefore means the end, a layout change or too much damage;
// if nothing was gathered before that, the result is 0.
int OggDecoder::read(short* out, int max_frames) {
    if (max_frames <= 0) return 0;
    char* into = reinterpret_cast<char*>(out);
    const int frame_bytes = 2 * channels_;
    const long want = static_cast<long>(max_frames) * frame_bytes;
    long have = 0;
    int damaged = 0;
    while (have < want) {
        int link = 0;
        // The arguments after the length ask for little-endian, two-byte, signed samples. The cap
        // of 65536 bytes per call keeps the length well within an int.
        long n = ov_read(&impl_->file, into + have, static_cast<int>(std::min<long>(want - have, 1 << 16)), 0, 2, 1, &link);
        if (n == 0) break;
        // A negative result reports a gap or damaged data, and the next call goes on past it. Only
        // failures in a row count: 63 followed by a good block start again from zero, while the
        // 64th ends the read with what it has.
        if (n < 0) {
            if (++damaged >= damaged_reads_before_giving_up) break;
            continue;
        }
        damaged = 0;
        // The layout is checked before `have` grows, so samples of a differing stream, although
        // already written into `out`, are not counted. The stored link is then left unchanged, so
        // a later read makes the comparison again.
        if (link != impl_->link) {
            vorbis_info* info = ov_info(&impl_->file, link);
            if (!info || info->channels != channels_ || info->rate != rate_) break;  // another layout: the end
            impl_->link = link;
        }
        have += n;
    }
    return static_cast<int>(have / frame_bytes);
}

bool OggDecoder::seek_seconds(double seconds) {
    // Written as a negated comparison so that NaN is refused along with negative values; infinity
    // needs the second test.
    if (!(seconds >= 0) || !std::isfinite(seconds)) return false;
    // Forgetting the link makes the next read check the layout of whichever logical stream the
    // seek lands in.
    impl_->link = -1;
    if (seconds == 0) return ov_pcm_seek(&impl_->file, 0) == 0;
    return ov_time_seek(&impl_->file, seconds) == 0;
}

double ogg_length_seconds(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return -1;
    OggVorbis_File file{};
    // The callbacks have no close: the file is closed here whether the open worked or not.
    if (ov_open_callbacks(f, &file, nullptr, 0, file_callbacks) != 0) {
        std::fclose(f);
        return -1;
    }
    double seconds = -1;
    vorbis_info* info = ov_info(&file, -1);
    // The -1 asks for the total over all logical streams. An error comes back as a negative
    // number, which the last line turns into -1 together with zero and unbelievably long results.
    if (info && sane_layout(info->channels, info->rate)) seconds = ov_time_total(&file, -1);
    // The library's state is cleared while the file is still open; the file is closed after it.
    ov_clear(&file);
    std::fclose(f);
    return seconds > 0 && seconds < longest_believed_seconds ? seconds : -1;
}

#else  // a page built without libvorbis sources (scripts/web/deps.sh could not fetch them): stb_vorbis

// stb_vorbis decodes straight from the memory it was given, so `bytes` has to outlive `v`. Closing
// in the destructor's body ensures this, as members are destroyed afterwards.
struct OggDecoder::Impl {
    std::shared_ptr<const std::vector<unsigned char>> bytes;
    stb_vorbis* v = nullptr;
    ~Impl() {
        if (v) stb_vorbis_close(v);
    }
};

std::unique_ptr<OggDecoder> OggDecoder::open(std::shared_ptr<const std::vector<unsigned char>> bytes,
                                             std::string* error) {
    // stb_vorbis takes the length as an int, so larger inputs are refused here, with no reason
    // written to *error.
    if (!bytes || bytes->size() > static_cast<size_t>(INT32_MAX)) return nullptr;
    auto impl = std::make_unique<Impl>();
    impl->bytes = std::move(bytes);
    int code = 0;
    impl->v = stb_vorbis_open_memory(impl->bytes->data(), static_cast<int>(impl->bytes->size()), &code, nullptr);
    if (!impl->v) {
        if (error) *error = "not Ogg Vorbis, or damaged";
        return nullptr;
    }
    stb_vorbis_info info = stb_vorbis_get_info(impl->v);
    if (!sane_layout(info.channels, static_cast<long>(info.sample_rate))) {
        if (error) *error = "a channel count or sample rate out of range";
        return nullptr;
    }
    std::unique_ptr<OggDecoder> d(new OggDecoder());
    d->channels_ = info.channels;
    d->rate_ = static_cast<int>(info.sample_rate);
    d->impl_ = std::move(impl);
    return d;
}

OggDecoder::~OggDecoder() = default;

int OggDecoder::read(short* out, int max_frames) {
    if (max_frames <= 0) return 0;
    // The room is given in samples over all channels but the result is in frames: 1024 stereo
    // frames are asked for as 2048, and a full read returns 1024.
    return stb_vorbis_get_samples_short_interleaved(impl_->v, channels_, out, max_frames * channels_);
}

bool OggDecoder::seek_seconds(double seconds) {
    if (!(seconds >= 0) || !std::isfinite(seconds)) return false;
    if (seconds == 0) return stb_vorbis_seek_start(impl_->v) != 0;
    // stb_vorbis seeks by frame number, so 1.5 seconds at 44100 Hz becomes 66150. Its seeks return
    // nonzero for success, the reverse of vorbisfile's convention.
    return stb_vorbis_seek(impl_->v, static_cast<unsigned>(std::llround(seconds * rate_))) != 0;
}

double ogg_length_seconds(const std::string& path) {
    int error = 0;
    stb_vorbis* v = stb_vorbis_open_filename(path.c_str(), &error, nullptr);
    if (!v) return -1;
    double seconds = stb_vorbis_stream_length_in_seconds(v);
    stb_vorbis_close(v);
    return seconds > 0 && seconds < longest_believed_seconds ? seconds : -1;
}

#endif

std::optional<std::vector<unsigned char>> decode_ogg_as_wav(const std::string& path, double max_seconds,
                                                           std::string* error) {
    std::string why;
    std::optional<std::string> text = read_whole_file(path, max_ini_file_bytes * 4, &why);
    if (!text) {
        if (error) *error = why;
        return std::nullopt;
    }
    auto bytes = std::make_shared<const std::vector<unsigned char>>(text->begin(), text->end());
    // Drops the first copy of the compressed file before decoding, so that only the shared one is
    // held while the much larger PCM grows.
    text.reset();
    std::unique_ptr<OggDecoder> d = OggDecoder::open(bytes, error);
    if (!d) return std::nullopt;
    const int channels = d->channels();
    // A negative limit becomes zero frames, which skips the loop and ends in the "no sound" error.
    // Two seconds at 48000 Hz allow 96000 frames.
    const size_t max_frames = static_cast<size_t>(std::max(0.0, max_seconds) * d->rate());
    // Room for the header is left at the front so samples can be appended directly; it is filled
    // in once their size is known.
    std::vector<unsigned char> wav(44);
    std::vector<short> block(static_cast<size_t>(4096 * channels));
    size_t frames = 0;
    while (frames < max_frames) {
        // The last block is cut to the limit: 10000 frames are read as 4096, 4096 and 1808.
        const int want = static_cast<int>(std::min<size_t>(4096, max_frames - frames));
        const int got = d->read(block.data(), want);
        if (got <= 0) break;
        const size_t n = static_cast<size_t>(got) * static_cast<size_t>(channels) * 2;
        const auto* from = reinterpret_cast<const unsigned char*>(block.data());
        wav.insert(wav.end(), from, from + n);
        frames += static_cast<size_t>(got);
    }
    if (frames == 0) {
        if (error) *error = "no sound could be decoded";
        return std::nullopt;
    }
    // A plain 16-bit PCM header; the samples are little-endian on every platform the game runs on.
    const std::uint32_t data_bytes = static_cast<std::uint32_t>(wav.size() - 44);
    // Writes the lowest byte first whatever the host's byte order, as WAV header fields require.
    auto put32 = [&](size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) wav[at + static_cast<size_t>(i)] = static_cast<unsigned char>(v >> (8 * i));
    };
    auto put16 = [&](size_t at, unsigned v) {
        wav[at] = static_cast<unsigned char>(v);
        wav[at + 1] = static_cast<unsigned char>(v >> 8);
    };
    std::memcpy(wav.data(), "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: the 36 remaining header bytes plus the
    // samples.
    put32(4, 36 + data_bytes);
    std::memcpy(wav.data() + 8, "WAVEfmt ", 8);
    // The format chunk is 16 bytes long with tag 1, integer PCM. For 44100 Hz stereo the fields
    // that follow are 2 channels, 44100 frames a second, 176400 bytes a second, 4 bytes a frame
    // and 16 bits a sample.
    put32(16, 16);
    put16(20, 1);
    put16(22, static_cast<unsigned>(channels));
    put32(24, static_cast<std::uint32_t>(d->rate()));
    put32(28, static_cast<std::uint32_t>(d->rate() * channels * 2));
    put16(32, static_cast<unsigned>(channels * 2));
    put16(34, 16);
    std::memcpy(wav.data() + 36, "data", 4);
    put32(40, data_bytes);
    return wav;
}

}  // namespace sound_file

void trace_sound(Trace& trace, std::string_view op, const std::string& sound) {
    trace.event("sound", [&](JsonWriter& w) { w.field("op", op).field("sound", sound); });
}

// A separate overload, so that a command without a value writes no "value" field at all instead of
// a zero.
void trace_sound(Trace& trace, std::string_view op, const std::string& sound, double value) {
    trace.event("sound", [&](JsonWriter& w) { w.field("op", op).field("sound", sound).field("value", value); });
}

}  // namespace rt
