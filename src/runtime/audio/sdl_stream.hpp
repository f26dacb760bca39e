// Streamed sounds of the SDL2_mixer backend: a song is decoded from its file a block at a time
// while it plays, converted to the device's format and written into its mixer channel by an
// effect, with seeks taken up on the audio thread and crossfaded.
#pragma once
#include <SDL.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "runtime/audio/sound_file.hpp"

namespace rt::sdl_stream {

constexpr int stream_block_frames = 1024;

// Where a streamed sound's samples come from, in the file's own format.
class StreamSource {
public:
    virtual ~StreamSource() = default;
    // Up to max_frames frames into out; 0 at the end.
    virtual int read(unsigned char* out, int max_frames) = 0;
    virtual bool rewind() = 0;
    virtual bool seek_seconds(double seconds) = 0;

    SDL_AudioFormat format = AUDIO_S16SYS;
    int channels = 0;
    int rate = 0;
    int frame_bytes = 0;
};

// Null where the bytes are not Ogg Vorbis this build can decode.
std::unique_ptr<StreamSource> open_ogg_source(std::shared_ptr<const std::vector<unsigned char>> bytes);
// Opus or MP3 decoded from the file; null, with the reason in *error, where it cannot be.
std::unique_ptr<StreamSource> open_decoded_source(const std::string& path, sound_file::Kind kind, std::string* error);
// Integer or float PCM read straight from the file; null for a layout SDL cannot convert.
std::unique_ptr<StreamSource> open_wav_source(const std::string& path, const sound_file::WavLayout& wav);

// Whether this build can slow a stream down with its pitch kept.
bool can_slow_down();
// `inner` played at `speed` (0.5 to 1) of its tempo with its pitch kept, as 32-bit float samples
// at its own rate and channels; its seconds are the slowed sound's. Null where this build has no
// time-stretcher or the source cannot be converted.
std::unique_ptr<StreamSource> slowed(std::unique_ptr<StreamSource> inner, double speed);

// One playing copy of a streamed sound. Once its channel plays, only the audio thread touches it
// (through fill) until the game thread halts the channel; `ended` and the seek request are the
// shared flags.
struct Stream {
    std::unique_ptr<StreamSource> source;
    SDL_AudioStream* convert = nullptr;
    bool loop = false;
    bool source_done = false;
    Uint8 silence = 0;
    std::vector<unsigned char> block;
    std::atomic<bool> ended{false};

    // Set by the game thread: the point to move to, taken up by the next fill.
    std::atomic<bool> seek_pending{false};
    std::atomic<double> seek_target{0};
    double length_seconds = 0;
    // The device's layout; the crossfade needs 16-bit samples (what the device is opened with).
    int device_rate = 0;
    int device_frame_bytes = 0;
    int device_channels = 0;
    bool device_s16 = false;
    // Where the next frame written stands in the sound: `base_seconds` plus the frames written
    // since the sound was last started, moved or looped.
    double base_seconds = 0;
    long long written_frames = 0;
    // The old place's next samples, faded out under the new place's first ones.
    std::vector<Sint16> fade_from;
    size_t fade_at = 0;  // samples of fade_from already mixed

    ~Stream();

    double position_seconds() const {
        return base_seconds + static_cast<double>(written_frames) / device_rate;
    }
    // Up to len bytes of the sound from where it stands, in the device's format; returns how many.
    int pull(Uint8* out, int len);
    // Moves to `target` seconds: the next samples of the old place are kept to fade out under the
    // new place's first ones. A point past the end fades the copy out and lets it end.
    void move_to(double target);
    // Called by the mixer with the channel's buffer in the device's format; the channel's volume
    // is applied to what is written here.
    void fill(Uint8* out, int len);
};

// The mixer effect that plays a Stream (its `user`) on its channel.
void SDLCALL stream_effect(int channel, void* buffer, int len, void* user);

}  // namespace rt::sdl_stream
