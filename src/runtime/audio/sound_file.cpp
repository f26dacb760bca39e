// Finding a sound's file and reading its length from the header, for both audio backends.
#include "runtime/audio/sound_file.hpp"

#include <sys/stat.h>

#include <cstdio>

#include "runtime/assets.hpp"
#include "runtime/trace.hpp"

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

namespace rt {

namespace sound_file {

namespace {

bool is_file(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::uint32_t le32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
int le16(const unsigned char* p) { return p[0] | p[1] << 8; }

}  // namespace

Info probe(const Assets& assets, const std::string& name) {
    Info info;
    if (const std::string* path = assets.sound_file(name)) {
        if (!is_file(*path)) return info;
        info.path = *path;
        const std::string ext = path->size() >= 4 ? path->substr(path->size() - 4) : "";
        if (ext == ".ogg" || ext == ".OGG") {
            info.kind = Kind::ogg;
            info.length_seconds = ogg_length_seconds(info.path);
        } else if (ext == ".wav" || ext == ".WAV") {
            info.kind = Kind::wav;
            if (std::optional<WavLayout> wav = read_wav_layout(info.path)) info.length_seconds = wav->length_seconds();
        } else {
            info.kind = Kind::other;
        }
        return info;
    }
    if (name.empty() || name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
        name.find("..") != std::string::npos)
        return info;
    std::string base = (assets.data_dir.empty() ? std::string(".") : assets.data_dir) + "/sounds/" + name;
    if (is_file(base + ".ogg")) {
        info.kind = Kind::ogg;
        info.path = base + ".ogg";
        info.length_seconds = ogg_length_seconds(info.path);
    } else if (is_file(base + ".wav")) {
        info.kind = Kind::wav;
        info.path = base + ".wav";
        if (std::optional<WavLayout> wav = read_wav_layout(info.path)) info.length_seconds = wav->length_seconds();
    }
    return info;
}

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
                if (wav.format_tag == 0xFFFE && want >= 26) wav.format_tag = le16(fmt + 24);  // extensible
                have_format = wav.channels > 0 && wav.sample_rate > 0 && wav.block_align > 0;
            } else if (id == "data") {
                std::uint64_t left = static_cast<std::uint64_t>(file_size) - body;
                wav.data_offset = body;
                wav.data_bytes = size < left ? size : left;  // a header cut short or "as long as the file"
                if (have_format) result = wav;
                break;
            }
            pos = body + size + (size & 1);
        }
    }
    std::fclose(f);
    return result;
}

double ogg_length_seconds(const std::string& path) {
    int error = 0;
    stb_vorbis* v = stb_vorbis_open_filename(path.c_str(), &error, nullptr);
    if (!v) return -1;
    double seconds = stb_vorbis_stream_length_in_seconds(v);
    stb_vorbis_close(v);
    // stb_vorbis answers with a huge length when it cannot find the last page.
    return seconds > 0 && seconds < 1e6 ? seconds : -1;
}

}  // namespace sound_file

void trace_sound(Trace& trace, std::string_view op, const std::string& sound) {
    trace.event("sound", [&](JsonWriter& w) { w.field("op", op).field("sound", sound); });
}

void trace_sound(Trace& trace, std::string_view op, const std::string& sound, double value) {
    trace.event("sound", [&](JsonWriter& w) { w.field("op", op).field("sound", sound).field("value", value); });
}

}  // namespace rt
