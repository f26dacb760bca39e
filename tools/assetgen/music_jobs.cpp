// The music family of jobs: the five songs with their charts, the short pieces, the menu loop,
// the effects and the two demo charts.
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "chart.hpp"
#include "sections.hpp"
#include "game/core/levels.hpp"
#include "fluid.hpp"
#include "jobs.hpp"
#include "music.hpp"
#include "output.hpp"

namespace assetgen {

namespace {

// Renders, checks the level, then writes, so a score that is too loud stops its job before its
// sound file is touched.
void write_score(const std::string& root, const music::Score& score, uint32_t serial) {
    music::RenderStats rs;
    synth::Stereo st = music::render(score, &rs);
    const synth::MasterStats m = synth::measure(st);
    if (m.peak >= 0.99f) throw std::runtime_error("clipping in " + score.name);
    if (score.mono) {
        // This m hides the MasterStats of the same name inside the block; the verbose line below
        // reads the outer one. The average of two channels cannot exceed the louder of them, so
        // the peak test on the stereo mix covers the mono one too.
        std::vector<float> m(st.size());
        for (size_t i = 0; i < m.size(); ++i) m[i] = 0.5f * (st.l[i] + st.r[i]);
        out::write_sound(root + "/sounds/" + score.name, synth::sample_rate, m, {}, serial);
    } else {
        out::write_sound(root + "/sounds/" + score.name, synth::sample_rate, st.l, st.r, serial);
    }
    // Levels are amplitudes turned into decibels by 20 log10: a peak of 0.5 prints as -6.0 dBFS.
    // For a mono score they are still those of the stereo mix.
    if (verbose)
        std::fprintf(stderr, "  sound %-20s %6.1f s  peak %5.1f dBFS  rms %5.1f dBFS  charted part %+5.1f dB\n",
                     score.name.c_str(), st.size() / double(synth::sample_rate), 20 * std::log10(m.peak),
                     20 * std::log10(m.rms), rs.charted_db);
}

// The songs' two files are most of the page's bytes: a lower quality than the short sounds' keeps
// the page's whole download small. Each file's encoding adds its own error to the peaks, and the
// game adds the two, so the songs' limiter works under a lower ceiling than the short sounds'.
constexpr float song_quality = 0.0f;
constexpr float song_ceiling = 0.63f;  // -4 dBFS

// A song as the game plays it: the charted part in a sound of its own (NAME_charted), the rest
// under the song's own name, so that a miss can quieten the part the player follows alone.
void write_song_stems(const std::string& root, music::Score score, uint32_t serial) {
    score.ceiling = song_ceiling;
    music::RenderStats rs;
    music::Stems parts;
    const synth::Stereo mix = music::render(score, &rs, &parts);
    const synth::MasterStats m = synth::measure(mix);
    for (const auto& [name, part] : {std::pair{"", &parts.rest}, std::pair{"_charted", &parts.charted}}) {
        if (synth::measure(*part).peak >= 0.99f) throw std::runtime_error("clipping in " + score.name + name);
        out::write_sound(root + "/sounds/" + score.name + name, synth::sample_rate, part->l, part->r, serial++,
                         song_quality);
    }
    if (verbose)
        std::fprintf(stderr, "  song  %-20s %6.1f s  peak %5.1f dBFS  rms %5.1f dBFS  charted part %+5.1f dB\n",
                     score.name.c_str(), mix.size() / double(synth::sample_rate), 20 * std::log10(m.peak),
                     20 * std::log10(m.rms), rs.charted_db);
}

void write_chart(const std::string& root, const char* file, const music::Score& score, const music::ChartStyle& style,
                 const char* label, bool with_sections = false) {
    chart::Chart c = chart::build(score, style);
    const chart::Figures f = chart::figures(c);
    if (style.five_star > 0) {
        const double ratio = double(c.flawless) / style.five_star;
        if (ratio < 1.05 || c.tenth_miss >= style.five_star) {
            char msg[256];
            std::snprintf(msg, sizeof msg,
                          "%s: %d notes (%.2f a second), %d segments: flawless %ld (%.3f of the 5-star bound %d), "
                          "tenth miss %ld",
                          label, c.notes, f.per_second, c.segments, c.flawless, ratio, style.five_star, c.tenth_miss);
            throw std::runtime_error(msg);
        }
    }
    out::write_file(root + "/" + file, with_sections ? chart::to_ini(c) + chart::section_lines(score) : chart::to_ini(c));
    if (verbose) {
        std::fprintf(stderr,
                     "  chart %-16s %s: %d notes, %d chords (%d of three), %d long notes, %d segments, %d lanes, "
                     "%.2f notes/s (2-s peak %.1f), longest rest %.1f s, first note %.1f s, flawless %ld (x%.3f), "
                     "tenth miss %ld\n",
                     file, label, f.notes, f.chords, f.three_chords, f.long_notes, f.segments, f.lanes_used,
                     f.per_second, f.peak_2s, f.longest_rest_s, f.first_note_s, c.flawless,
                     style.five_star ? double(c.flawless) / style.five_star : 0.0, c.tenth_miss);
    }
}

// What the data folder is made of and under which terms.
std::string licence_text() {
    std::string t =
        "Tavlorin's data: every file in this folder is made by the game's own generator (tools/assetgen)\n"
        "from code: the music, the charts, the art and the effects.\n\n"
        "Fonts: the glyph atlases are baked from the DejaVu fonts (Bitstream Vera licence and public\n"
        "domain changes; see the fonts-dejavu-core package).\n\n";
    // The paragraph is chosen at run time, by the same process that makes the sounds.
    if (fluid::available())
        t += "Instruments: the songs' pianos, guitars, basses, flutes and synthesizer leads are played from the\n"
             "MuseScore_General SoundFont (" + fluid::soundfont() + ", from Debian's\n"
             "musescore-general-soundfont-small), MIT licence: Copyright (c) 2018-2021 S. Christian Collins,\n"
             "based on the Fluid (R3) Mono GM SoundFont, Copyright (c) 2014-2017 Michael Cowgill, and the\n"
             "Fluid (R3) GM SoundFont, Copyright (c) 2000-2002, 2008 Frank Wen; parts public domain or CC0.\n"
             "Played through FluidSynth (LGPL-2.1). The drums and effects are the generator's own.\n";
    else
        t += "Instruments: every sound is the generator's own synthesizer.\n";
    return t;
}

}  // namespace

std::vector<Job> music_jobs(const std::string& root) {
    std::vector<Job> jobs;
    for (int i = 0; i < 5; ++i) {
        music::Song probe = music::song(i);
        const std::string sound = probe.sound, file = probe.chart;
        jobs.push_back({"song " + sound, 10.0 + probe.score.length_seconds() / 10, [root, i] {
                            music::Song s = music::song(i);
                            write_song_stems(root, s.score, 0x7a20u + 2 * i);
                        }});
        for (int level = 0; level < levels::count; ++level) {
            const std::string level_file = levels::chart_file(file, static_cast<size_t>(i), level);
            jobs.push_back({"chart " + level_file + " " + sound, 1.0, [root, i, level, level_file] {
                                music::Song s = music::song(i);
                                const std::string label =
                                    std::string(s.label) + " " + levels::names[static_cast<size_t>(level)];
                                write_chart(root, level_file.c_str(), s.score, s.levels[static_cast<size_t>(level)],
                                            label.c_str(), true);
                            }});
        }
    }
    const std::vector<music::Score> pieces = music::pieces();
    for (size_t k = 0; k < pieces.size(); ++k) {
        const std::string name = pieces[k].name;
        jobs.push_back({"sound " + name, 2.0 + pieces[k].length_seconds() / 10, [root, k] {
                            const std::vector<music::Score> all = music::pieces();
                            write_score(root, all[k], 0x7b10u + static_cast<uint32_t>(k));
                        }});
    }
    jobs.push_back({"sound effects", 1.5, [root] {
                        uint32_t serial = 0x7c10u;
                        for (const music::Effect& e : music::effects())
                            out::write_sound(root + "/sounds/" + e.name, synth::sample_rate, e.samples, {}, serial++);
                    }});
    jobs.push_back({"licence LICENSE.txt", 0.1, [root] { out::write_file(root + "/LICENSE.txt", licence_text()); }});
    // Where the song list's preview of each song starts (ms, by the song's sound): its first chorus,
    // the part a player knows a song by.
    jobs.push_back({"previews previews.ini", 0.5, [root] {
                        std::string t = "[preview]\n";
                        for (int i = 0; i < 5; ++i) {
                            const music::Song s = music::song(i);
                            double beat = 0;
                            for (const music::Part& part : s.score.parts)
                                if (part.name.starts_with("chorus")) {
                                    beat = part.beat;
                                    break;
                                }
                            t += std::string(s.sound) + "=" + std::to_string(std::lround(s.score.seconds(beat) * 1000)) + "\n";
                        }
                        out::write_file(root + "/previews.ini", t);
                    }});
    // Demo charts that no room reads: a short pattern over the backbone piece, and one over the
    // anthem piece that walks every lane and every note kind.
    jobs.push_back({"chart ostren_lagi.ini ostrenall.ini", 0.5, [root] {
                        const std::vector<music::Score> all = music::pieces();
                        for (const music::Score& s : all) {
                            music::ChartStyle st{.lanes = 5, .min_gap_s = 0.25, .hold_min_beats = 2,
                                                 .holds_block = true, .riff_grid = 1, .chords = 2, .five_star = 0};
                            if (s.name == "ostren_lagi") write_chart(root, "ostren_lagi.ini", s, st, "ostren_lagi");
                            if (s.name == "garuda_pancasila") write_chart(root, "ostrenall.ini", s, st, "ostrenall");
                        }
                    }});
    return jobs;
}

}  // namespace assetgen
