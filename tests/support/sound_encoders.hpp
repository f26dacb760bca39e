// Compressed sound files made on the spot for the audio tests: Ogg Vorbis, Ogg Opus and MP3 (with
// the LAME header that tells a gapless decoder the encoder's delay and padding), each from
// interleaved stereo float samples.
#pragma once
#include <lame/lame.h>
#include <ogg/ogg.h>
#include <opus/opus.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace sound_encoders {

// Opening this way truncates, so an older file at the path is replaced whole.
inline void write_bytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// libogg keeps a page's header and body in separate buffers; the file needs them back to back,
// header first.
inline void append_page(std::string& out, const ogg_page& og) {
    out.append(reinterpret_cast<const char*>(og.header), static_cast<size_t>(og.header_len));
    out.append(reinterpret_cast<const char*>(og.body), static_cast<size_t>(og.body_len));
}

// `stereo`: left, right, left, right... at `rate`.
inline void write_vorbis(const std::filesystem::path& path, const std::vector<float>& stereo, int rate) {
    vorbis_info vi;
    // The set-up order matters: the analysis state is built on vi and the block on the state,
    // which is why the clearing at the end runs the other way round.
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, 2, rate, 0.5f) != 0) throw std::runtime_error("the Vorbis encoder refused");
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 1);
    std::string out;
    ogg_page og;
    ogg_packet op, h1, h2, h3;
    // These three header packets must come before any audio. Flushing right after them closes
    // their pages, so that the first audio packet starts on a fresh page, as Ogg Vorbis requires.
    vorbis_analysis_headerout(&vd, &vc, &h1, &h2, &h3);
    ogg_stream_packetin(&os, &h1);
    ogg_stream_packetin(&os, &h2);
    ogg_stream_packetin(&os, &h3);
    while (ogg_stream_flush(&os, &og)) append_page(out, og);
    // One frame is a left and right pair; an odd sample left at the end is dropped.
    const long frames = static_cast<long>(stereo.size() / 2);
    long pos = 0;
    bool eos = false;
    while (!eos) {
        // For 5000 frames the chunks are 2048, 2048 and 904; the next pass gets 0 and ends the
        // stream.
        const long chunk = std::min<long>(2048, frames - pos);
        if (chunk > 0) {
            float** buf = vorbis_analysis_buffer(&vd, static_cast<int>(chunk));
            // The encoder wants one array per channel, so the pairs are split here.
            for (long i = 0; i < chunk; ++i) {
                buf[0][i] = stereo[static_cast<size_t>(2 * (pos + i))];
                buf[1][i] = stereo[static_cast<size_t>(2 * (pos + i) + 1)];
            }
            vorbis_analysis_wrote(&vd, static_cast<int>(chunk));
            pos += chunk;
        } else {
            // Writing zero samples tells the encoder that the input is over. Without it no packet
            // would carry the end mark, eos would stay false and the outer loop would not finish.
            // Empty input comes straight here.
            vorbis_analysis_wrote(&vd, 0);
        }
        // One chunk can complete no block or several, so blocks, packets and pages are each
        // drained until there are none.
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                while (ogg_stream_pageout(&os, &og)) {
                    append_page(out, og);
                    // The packet marked as last makes libogg give out its page even when that page
                    // is not full, so the tail is written before the loop ends.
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
    write_bytes(path, out);
}

// Opus codes at 48 kHz: `stereo` must be at that rate. The stream's pre-skip is the encoder's
// look-ahead, as a decoder must remove it.
inline void write_opus(const std::filesystem::path& path, const std::vector<float>& stereo) {
    // 960 frames at 48 kHz is 20 ms, one of the frame lengths Opus accepts.
    constexpr int rate = 48000, frame = 960;
    int err = 0;
    OpusEncoder* enc = opus_encoder_create(rate, 2, OPUS_APPLICATION_AUDIO, &err);
    if (!enc) throw std::runtime_error("the Opus encoder refused");
    opus_encoder_ctl(enc, OPUS_SET_BITRATE(128000));
    opus_int32 lookahead = 0;
    opus_encoder_ctl(enc, OPUS_GET_LOOKAHEAD(&lookahead));
    ogg_stream_state os;
    ogg_stream_init(&os, 2);
    std::string out;
    ogg_page og;
    unsigned char head[19] = {'O', 'p', 'u', 's', 'H', 'e', 'a', 'd', 1, 2};
    // The pre-skip is stored low byte first: a look-ahead of 312 (0x138) gives 0x38, then 0x01.
    head[10] = static_cast<unsigned char>(lookahead & 0xff);
    head[11] = static_cast<unsigned char>(lookahead >> 8);
    // The rate is little-endian too: 48000 is 0xBB80, so the bytes are 0x80, 0xBB and 0, and the
    // fourth stays 0 from the initializer, as do the bytes after it.
    head[12] = rate & 0xff;
    head[13] = (rate >> 8) & 0xff;
    head[14] = (rate >> 16) & 0xff;
    unsigned char tags[] = {'O', 'p', 'u', 's', 'T', 'a', 'g', 's', 4, 0, 0, 0, 't', 'e', 's', 't', 0, 0, 0, 0};
    ogg_packet op{};
    op.packet = head;
    op.bytes = sizeof head;
    op.b_o_s = 1;
    ogg_stream_packetin(&os, &op);
    while (ogg_stream_flush(&os, &og)) append_page(out, og);
    op = {};
    op.packet = tags;
    op.bytes = sizeof tags;
    op.packetno = 1;
    ogg_stream_packetin(&os, &op);
    while (ogg_stream_flush(&os, &og)) append_page(out, og);
    // Enough packets for the look-ahead's worth more, so that the last samples come out.
    const long frames = static_cast<long>(stereo.size() / 2);
    // Rounds up to whole packets that cover the sound and the look-ahead: 48000 frames with a
    // look-ahead of 312 need 51 packets, or 48960 frames.
    const long packets = (frames + lookahead + frame - 1) / frame;
    std::vector<float> in = stereo;
    // The encoder reads a full 960 frames per packet, so the tail is padded with silence; without
    // it the last calls would read past the samples.
    in.resize(static_cast<size_t>(2 * packets * frame), 0.0f);
    std::vector<unsigned char> packet(4000);
    for (long p = 0; p < packets; ++p) {
        const int n = opus_encode_float(enc, in.data() + 2 * p * frame, frame, packet.data(),
                                        static_cast<opus_int32>(packet.size()));
        if (n < 0) throw std::runtime_error("the Opus encoder failed");
        op = {};
        op.packet = packet.data();
        op.bytes = n;
        // The two header packets took numbers 0 and 1.
        op.packetno = 2 + p;
        const bool last = p + 1 == packets;
        // In the example above the last position is 48312, not 48960, so a decoder drops the 648
        // padded frames at the end.
        op.e_o_s = last ? 1 : 0;
        // Samples decoded by the end of this packet, the pre-skip among them; the last one's
        // ends where the sound does.
        op.granulepos = last ? lookahead + frames : (p + 1) * frame;
        ogg_stream_packetin(&os, &op);
        while (ogg_stream_pageout(&os, &og)) append_page(out, og);
    }
    while (ogg_stream_flush(&os, &og)) append_page(out, og);
    ogg_stream_clear(&os);
    opus_encoder_destroy(enc);
    write_bytes(path, out);
}

// A constant-bit-rate MP3 whose first frame is the LAME header (the encoder's delay and padding).
inline void write_mp3(const std::filesystem::path& path, const std::vector<float>& stereo, int rate) {
    lame_global_flags* gf = lame_init();
    lame_set_in_samplerate(gf, rate);
    lame_set_out_samplerate(gf, rate);
    lame_set_num_channels(gf, 2);
    lame_set_brate(gf, 128);
    lame_set_quality(gf, 5);
    // Makes LAME reserve the first frame of the output for its header, which is filled in at the
    // end of this function.
    lame_set_bWriteVbrTag(gf, 1);
    if (lame_init_params(gf) < 0) throw std::runtime_error("the MP3 encoder refused");
    const int frames = static_cast<int>(stereo.size() / 2);
    // LAME is fed 16-bit samples here. Each is clamped before scaling, because a float beyond 1
    // would not fit a short.
    std::vector<short> pcm(stereo.size());
    for (size_t i = 0; i < stereo.size(); ++i)
        pcm[i] = static_cast<short>(std::clamp(stereo[i], -1.0f, 1.0f) * 32767.0f);
    // LAME's own worst-case bound is 1.25 bytes a sample plus 7200; this buffer holds twice that
    // and is used again for the flush and the header frame.
    std::vector<unsigned char> buf(static_cast<size_t>(1.25 * frames + 7200) * 2);
    std::string out;
    int n = lame_encode_buffer_interleaved(gf, pcm.data(), frames, buf.data(), static_cast<int>(buf.size()));
    if (n < 0) throw std::runtime_error("the MP3 encoder failed");
    out.append(reinterpret_cast<const char*>(buf.data()), static_cast<size_t>(n));
    // The encoder holds back samples until a frame is full; the flush pads and writes what
    // remains.
    n = lame_encode_flush(gf, buf.data(), static_cast<int>(buf.size()));
    if (n > 0) out.append(reinterpret_cast<const char*>(buf.data()), static_cast<size_t>(n));
    // The header's contents are known only after the flush. The frame then goes over the
    // placeholder at the start of the output, which has the same size, so no later byte moves.
    const size_t tag = lame_get_lametag_frame(gf, buf.data(), buf.size());
    if (tag > 0 && tag <= out.size()) std::memcpy(out.data(), buf.data(), tag);
    lame_close(gf);
    write_bytes(path, out);
}

}  // namespace sound_encoders
