// What both audio backends need to know of a sound's file: where it is, its kind, its length; and
// the sound trace line that every command writes.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rt {

class Assets;
class Trace;

namespace sound_file {

// `ogg` is Ogg Vorbis and `opus` Ogg Opus, told apart by the stream's first packet; `mp3` is a file
// named .mp3 that is neither Ogg nor RIFF. `other`: a kind the mixer decodes whole, if it can.
enum class Kind { missing, ogg, opus, mp3, wav, other };

struct Info {
    Kind kind = Kind::missing;
    std::string path;
    double length_seconds = -1;  // negative: not known
};

// The file set for the name in the assets, else DATA/sounds/NAME.ogg, else DATA/sounds/NAME.wav; a
// name that is not a bare name finds nothing. The kind is told by the file's first bytes where they
// say Ogg or RIFF, whatever its name: an Ogg file is only ever decoded by OggDecoder (Vorbis) or
// the Opus decoder below, by the codec its first packet names.
Info probe(const Assets& assets, const std::string& name);
// The kind of the file at `path` by its content, and by its name where the content says neither
// Ogg nor RIFF.
Kind kind_of_file(const std::string& path);
// The length of the file at `path` as `kind` reads it; negative when unreadable.
double length_seconds(const std::string& path, Kind kind);

// The layout of a WAV file's samples, from its header.
struct WavLayout {
    int format_tag = 0;  // 1 integer PCM, 3 floating point
    int channels = 0;
    int sample_rate = 0;
    int bits_per_sample = 0;
    int block_align = 0;  // bytes per frame
    std::uint64_t data_offset = 0;
    std::uint64_t data_bytes = 0;
    double length_seconds() const {
        return sample_rate > 0 && block_align > 0 ? static_cast<double>(data_bytes / block_align) / sample_rate : -1;
    }
};
std::optional<WavLayout> read_wav_layout(const std::string& path);

// Reads only the headers and the last page: cheap even for a whole song. Negative when unreadable.
double ogg_length_seconds(const std::string& path);

// An Ogg Vorbis stream decoded a block at a time into interleaved signed 16-bit samples, in the
// host's byte order. Built to survive any file: a damaged stretch is skipped, a stream whose later
// part changes its channels or rate ends there, and a file that cannot be opened gives no decoder.
class OggDecoder {
public:
    // Reads from `bytes`, which it keeps. Null, with the reason in *error, when it cannot decode them.
    static std::unique_ptr<OggDecoder> open(std::shared_ptr<const std::vector<unsigned char>> bytes,
                                            std::string* error = nullptr);
    ~OggDecoder();
    OggDecoder(const OggDecoder&) = delete;
    OggDecoder& operator=(const OggDecoder&) = delete;
    int channels() const { return channels_; }
    int rate() const { return rate_; }
    // Up to max_frames frames into out (room for max_frames * channels() samples); 0 at the end.
    int read(short* out, int max_frames);
    bool rewind() { return seek_seconds(0); }
    bool seek_seconds(double seconds);

    struct Impl;

private:
    OggDecoder() = default;
    std::unique_ptr<Impl> impl_;
    int channels_ = 0;
    int rate_ = 0;
};

// A compressed file decoded from disk a block at a time into interleaved signed 16-bit samples,
// never whole: Opus (always 48 kHz stereo, its pre-skip removed) and MP3 (the encoder's delay and
// padding removed where the file's LAME/Xing header tells them). A damaged stretch is skipped; a
// later change of layout ends the sound.
class Decoder {
public:
    virtual ~Decoder() = default;
    int channels() const { return channels_; }
    int rate() const { return rate_; }
    // Up to max_frames frames into out (room for max_frames * channels() samples); 0 at the end.
    virtual int read(short* out, int max_frames) = 0;
    virtual bool seek_seconds(double seconds) = 0;
    bool rewind() { return seek_seconds(0); }
    // From the headers (an MP3 without a LAME/Xing header: estimated); negative when not known.
    virtual double length_seconds() const = 0;
    // For a decoder that will be played and moved about: makes its later seeks quick where the
    // format needs work for that (an MP3's table of frame places, made beside the caller).
    virtual void prepare_seeks() {}
    // Whether that work is done (what is asked of a decoder that needs none: true).
    virtual bool seeks_prepared() { return true; }

protected:
    int channels_ = 0;
    int rate_ = 0;
};
// Null, with the reason in *error, when the file cannot be decoded as `kind` (opus or mp3) by this
// build (the page may be built without either decoder).
std::unique_ptr<Decoder> open_decoder(const std::string& path, Kind kind, std::string* error = nullptr);

// Empty when the file at `path` can be played: its decoder opens and gives sound; else why not
// ("not Ogg Vorbis", "no MP3 decoder in this build", ...). Reads only the file's first blocks.
std::string decode_problem(const std::string& path, Kind kind);

// The whole of an Ogg Vorbis file as a 16-bit PCM WAV image in memory (for a mixer that loads WAV),
// at most max_seconds long; nullopt, with the reason in *error, when it cannot be decoded.
std::optional<std::vector<unsigned char>> decode_ogg_as_wav(const std::string& path, double max_seconds,
                                                           std::string* error = nullptr);

}  // namespace sound_file

// {"f":F,"ev":"sound","op":OP,"sound":NAME} with "value" for the commands that have one.
void trace_sound(Trace& trace, std::string_view op, const std::string& sound);
void trace_sound(Trace& trace, std::string_view op, const std::string& sound, double value);

}  // namespace rt
