// File output for the generator: atomic whole-file writes, PNG and Ogg Vorbis / WAV encoding.
#include "output.hpp"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include <zlib.h>

// stb's own deflate makes PNGs about half as large again as zlib's best: the page downloads every
// picture before its menu shows, so they are compressed by zlib (the same pixels, fewer bytes).
namespace {
// Images and sounds are encoded completely in memory, then handed to write_file, which puts the
// bytes on disk under a temporary name and renames them. PNG pixels go through stb, which calls
// zlib_compress for its deflate step and delivers the result into a string through append_bytes.
// Sounds become Ogg Vorbis or 16-bit WAV, a choice made at compile time. A write that reaches its
// final name adds to two process-wide counters; one that fails throws before they change.
unsigned char* zlib_compress(unsigned char* data, int size, int* out_size, int /*stb_quality*/) {
    // The worst-case compressed size, so the output always fits. compress2 then overwrites bound
    // with the size really used.
    uLongf bound = compressBound(static_cast<uLong>(size));
    // Must come from malloc: stb takes ownership of the returned buffer and releases it with its
    // default free.
    auto* out = static_cast<unsigned char*>(std::malloc(bound));
    if (!out) return nullptr;
    if (compress2(out, &bound, data, static_cast<uLong>(size), Z_BEST_COMPRESSION) != Z_OK) {
        std::free(out);
        // A null result makes stb's encoder fail, which the PNG writers turn into an exception.
        return nullptr;
    }
    *out_size = static_cast<int>(bound);
    return out;
}
}  // namespace

// Has to stand before the stb include, whose implementation falls back to its own compressor when
// this macro is not defined.
#define STBIW_ZLIB_COMPRESS zlib_compress
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBIW_WINDOWS_UTF8
#include <stb_image_write.h>

#ifdef TAVLORIN_HAVE_VORBIS
#include <vorbis/vorbisenc.h>
#endif

namespace out {

namespace {
// Atomic, so files written from several threads are all counted. The two counters change one after
// the other, so a reader may briefly see the bytes of a file that is not yet in the file count.
std::atomic<uint64_t> g_bytes{0};
std::atomic<int> g_files{0};

// ctx is the std::string given to stb as its context. Appending keeps the result right whether the
// encoder delivers it in one call or several.
void append_bytes(void* ctx, void* data, int size) {
    static_cast<std::string*>(ctx)->append(static_cast<const char*>(data), static_cast<size_t>(size));
}
}  // namespace

uint64_t bytes_written() { return g_bytes.load(); }
int files_written() { return g_files.load(); }

void make_dirs(const std::string& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) throw std::runtime_error("cannot create folder " + dir + ": " + ec.message());
}

void write_file(const std::string& path, const std::string& bytes) {
    const std::string tmp = path + ".tmp";
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot write " + tmp);
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Buffered data may reach the disk only here, so a full disk can show up as a failed close.
    // The file is closed even after a short write, before the temporary is removed.
    const bool closed = std::fclose(f) == 0;
    if (!ok || !closed) {
        std::remove(tmp.c_str());
        throw std::runtime_error("cannot write " + path);
    }
    std::error_code ec;
    // Replaces an existing file of that name, so readers see either the old contents or the
    // complete new ones.
    std::filesystem::rename(tmp, path, ec);
    if (ec) throw std::runtime_error("cannot rename " + tmp + " to " + path + ": " + ec.message());
    g_bytes += bytes.size();
    ++g_files;
}

void write_png(const std::string& path, int w, int h, const std::vector<uint8_t>& rgba) {
    // The cast comes first so that the product is computed in size_t, not int. A 2 by 2 image
    // needs exactly 16 bytes.
    if (rgba.size() != static_cast<size_t>(w) * h * 4) throw std::runtime_error("image size mismatch for " + path);
    std::string bytes;
    if (!stbi_write_png_to_func(append_bytes, &bytes, w, h, 4, rgba.data(), w * 4))
        throw std::runtime_error("cannot encode " + path);
    write_file(path, bytes);
}

void write_grey_png(const std::string& path, int w, int h, const std::vector<uint8_t>& grey) {
    if (grey.size() != static_cast<size_t>(w) * h) throw std::runtime_error("image size mismatch for " + path);
    std::string bytes;
    if (!stbi_write_png_to_func(append_bytes, &bytes, w, h, 1, grey.data(), w))
        throw std::runtime_error("cannot encode " + path);
    write_file(path, bytes);
}

namespace {

// Builds the 44-byte header and then the samples, interleaved left, right. The frame count comes
// from l, so a non-empty r must be at least as long.
[[maybe_unused]] std::string wav_bytes(int rate, const std::vector<float>& l, const std::vector<float>& r) {
    const int ch = r.empty() ? 1 : 2;
    const uint32_t frames = static_cast<uint32_t>(l.size());
    // Two bytes per sample: 1000 stereo frames take 4000 bytes.
    const uint32_t data = frames * ch * 2;
    std::string b;
    // Shifting out the low byte first gives WAV's little-endian order on any host.
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    auto u16 = [&](uint16_t v) {
        b.push_back(static_cast<char>(v & 0xff));
        b.push_back(static_cast<char>(v >> 8));
    };
    b += "RIFF";
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, plus the samples.
    u32(36 + data);
    b += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(static_cast<uint16_t>(ch));
    u32(static_cast<uint32_t>(rate));
    u32(static_cast<uint32_t>(rate * ch * 2));
    u16(static_cast<uint16_t>(ch * 2));
    u16(16);
    b += "data";
    u32(data);
    for (uint32_t i = 0; i < frames; ++i)
        for (int c = 0; c < ch; ++c) {
            float v = c == 0 ? l[i] : r[i];
            // Without the clamp, a sample beyond full scale would wrap to the opposite sign in the
            // 16-bit cast.
            v = std::fmax(-1.0f, std::fmin(1.0f, v));
            // 0.5 becomes 16384 and -1 becomes -32767, so the scale is symmetric.
            u16(static_cast<uint16_t>(static_cast<int16_t>(std::lround(v * 32767.0f))));
        }
    return b;
}

#ifdef TAVLORIN_HAVE_VORBIS
std::string ogg_bytes(int rate, const std::vector<float>& l, const std::vector<float>& r, uint32_t serial,
                      float quality) {
    const int ch = r.empty() ? 1 : 2;
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, ch, rate, quality) != 0) {
        vorbis_info_clear(&vi);
        throw std::runtime_error("the Vorbis encoder refused the format");
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_comment_add_tag(&vc, "ENCODER", "tavlorin assetgen");
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, static_cast<int>(serial));
    std::string bytes;
    ogg_page og;
    ogg_packet op, h1, h2, h3;
    // A decoder needs these three header packets, in this order, before any audio.
    vorbis_analysis_headerout(&vd, &vc, &h1, &h2, &h3);
    ogg_stream_packetin(&os, &h1);
    ogg_stream_packetin(&os, &h2);
    ogg_stream_packetin(&os, &h3);
    // Flushing forces the headers out even on a part-filled page, so that audio starts on a fresh
    // page as the format requires.
    while (ogg_stream_flush(&os, &og)) {
        bytes.append(reinterpret_cast<const char*>(og.header), og.header_len);
        bytes.append(reinterpret_cast<const char*>(og.body), og.body_len);
    }
    const long n = static_cast<long>(l.size());
    long pos = 0;
    bool eos = false;
    while (!eos) {
        // 5000 frames go in as 2048, 2048 and 904; the next chunk is 0, which leads to the
        // end-of-stream branch.
        const long chunk = std::min<long>(2048, n - pos);
        if (chunk > 0) {
            float** buf = vorbis_analysis_buffer(&vd, static_cast<int>(chunk));
            for (long i = 0; i < chunk; ++i) {
                buf[0][i] = l[pos + i];
                if (ch == 2) buf[1][i] = r[pos + i];
            }
            vorbis_analysis_wrote(&vd, static_cast<int>(chunk));
            pos += chunk;
        } else {
            // Zero samples tell the encoder that the input is over, so it drains what it holds and
            // marks the last packet.
            vorbis_analysis_wrote(&vd, 0);
        }
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                while (ogg_stream_pageout(&os, &og)) {
                    bytes.append(reinterpret_cast<const char*>(og.header), og.header_len);
                    bytes.append(reinterpret_cast<const char*>(og.body), og.body_len);
                    // Only the page carrying the end mark stops the outer loop, so no encoded
                    // audio is left behind.
                    if (ogg_page_eos(&og)) eos = true;
                }
            }
        }
    }
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return bytes;
}
#endif

}  // namespace

std::string write_sound(const std::string& stem, int rate, const std::vector<float>& left,
                        const std::vector<float>& right, uint32_t serial, float quality) {
#ifdef TAVLORIN_HAVE_VORBIS
    const std::string path = stem + ".ogg";
    write_file(path, ogg_bytes(rate, left, right, serial, quality));
#else
    (void)serial;
    (void)quality;
    const std::string path = stem + ".wav";
    write_file(path, wav_bytes(rate, left, right));
#endif
    // The extension depends on the build, so callers need the real path back.
    return path;
}

}  // namespace out
