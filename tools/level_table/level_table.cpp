// The table of the five songs at their four levels, from the data folder as the game reads it:
// per chart its notes, density (over the song and its busiest two seconds), chords (and how many
// on neighbouring lanes), long notes, lanes, longest rest, how much the density varies across
// 4-bar blocks, how near its notes lie to the mix's onsets; per song its length, RMS and peak.
//   tavlorin_level_table [DATA_DIR]   (default: the build's data folder) -> a Markdown table
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

#include "chart_measure.hpp"
#include "song_audio.hpp"
#include "game/core/layout.hpp"
#include "game/core/levels.hpp"
#include "music.hpp"

namespace {

// One playable note, in song seconds. A short note has end equal to t; a long note's end moves
// later as its segments are read.
struct Note {
    double t, end;
    int lane;
};

// A file that can't be opened gives an empty string rather than an error, so main has to notice it
// by what fails to come out of it.
std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The column of the table is the lane, 0 to 4, and the row tells the kind: a plain note, the head
// of a long note, or a segment of its body. Any other name gives -1 and leaves both flags as the
// caller set them.
int lane_of(const std::string& name, bool& head, bool& segment) {
    static const char* names[3][5] = {{"obj_green", "obj_red", "obj_yellow", "obj_blue", "obj_orange"},
                                      {"hijau_panjang", "merah_panjang", "kuning_panjang", "biru_panjang",
                                       "orange_panjang"},
                                      {"garis_hijau", "garis_merah", "garis_kuning", "garis_biru", "garis_orange"}};
    for (int k = 0; k < 3; ++k)
        for (int lane = 0; lane < 5; ++lane)
            if (name == names[k][lane]) {
                head = k == 1;
                segment = k == 2;
                return lane;
            }
    return -1;
}

// Full scale, 1.0, is 0 dB. The floor keeps digital silence at -180 dB instead of minus infinity.
double db(double v) { return 20 * std::log10(std::max(v, 1e-9)); }

}  // namespace

int main(int argc, char** argv) {
    const std::string data = argc > 1 ? argv[1] : TAVLORIN_DATA_DIR;
    std::printf("| song | level | notes | notes/s | 2-s peak | chords (adjacent, 3-lane) | long notes | lanes | "
                "longest rest | density CV, 4-bar blocks | onsets median / p90 | length | RMS | peak |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    // A song or chart that fails is reported on stderr and skipped; the remaining rows still
    // print, and the exit code becomes 1.
    int status = 0;
    for (const music::Song& song : music::songs()) {
        const measure::SongAudio audio = measure::decode_song(data, song.sound);
        if (!audio.error.empty()) {
            std::fprintf(stderr, "level_table: %s\n", audio.error.c_str());
            status = 1;
            continue;
        }
        const int rate = audio.rate;
        double energy = 0, peak = 0;
        for (float v : audio.samples) {
            peak = std::max(peak, std::fabs(double(v)));
            energy += double(v) * v;
        }
        const std::vector<float> mono = audio.mono();
        const size_t n = audio.frames();
        const int channels = audio.channels;
        // The energy was summed over the interleaved samples of every channel, hence the division
        // by frames times channels.
        const double rms = std::sqrt(energy / (static_cast<double>(n) * channels));
        // Found once per song, since its levels are all held against the same mix.
        const std::vector<double> found = measure::onsets(mono, rate);
        const double block_s = 16 * 60.0 / song.score.bpm;  // four bars of four beats

        for (int level = 0; level < levels::count; ++level) {
            const std::string file = levels::chart_file(song.chart, static_cast<size_t>(song.index), level);
            const std::vector<measure::ChartObject> objects = measure::chart_objects(read_text(data + "/" + file));
            std::vector<Note> notes;
            // Per lane, the index in notes of the long note still being extended. An index stays
            // good when the vector grows, but not once notes are sorted.
            std::map<int, size_t> open_head;
            std::map<double, std::vector<int>> by_x;
            int long_notes = 0;
            bool used[5] = {};
            for (const measure::ChartObject& o : objects) {
                bool head = false, segment = false;
                const int lane = lane_of(o.name, head, segment);
                if (lane < 0) continue;
                const double t = layout::seconds_for_note_x(o.x);
                if (segment) {
                    // A segment adds no note, it only extends the last head on its lane. One with
                    // no open head is dropped, so a head must come before its segments in the
                    // chart.
                    if (open_head.count(lane)) notes[open_head[lane]].end = std::max(notes[open_head[lane]].end, t);
                    continue;
                }
                notes.push_back({t, t, lane});
                used[lane] = true;
                by_x[o.x].push_back(lane);
                if (head) {
                    ++long_notes;
                    open_head[lane] = notes.size() - 1;
                } else {
                    // A plain note closes the lane's long note, so later segments can't stretch it
                    // past this note.
                    open_head.erase(lane);
                }
            }
            if (notes.empty()) {
                std::fprintf(stderr, "level_table: no notes in %s\n", file.c_str());
                status = 1;
                continue;
            }
            std::sort(notes.begin(), notes.end(), [](const Note& a, const Note& b) { return a.t < b.t; });
            const double span = notes.back().t - notes.front().t;
            size_t best = 0;
            // A sliding window with j at its oldest note. Notes a full two seconds apart don't
            // share it, and the 1e-9 absorbs rounding: notes at 0, 0.5, 1, 1.5 and 2 s give a best
            // of 4, printed as 2.0 per second.
            for (size_t i = 0, j = 0; i < notes.size(); ++i) {
                while (notes[i].t - notes[j].t >= 2.0 - 1e-9) ++j;
                best = std::max(best, i - j + 1);
            }
            int chords = 0, adjacent = 0, three = 0;
            for (const auto& [x, lanes] : by_x) {
                (void)x;
                // Chords of three or more lanes are counted here as well as in their own column;
                // the adjacent count takes pairs only.
                if (lanes.size() >= 2) ++chords;
                if (lanes.size() == 2 && std::abs(lanes[0] - lanes[1]) == 1) ++adjacent;
                if (lanes.size() >= 3) ++three;
            }
            // Rests run from the latest end so far, not from the previous note: with a long note
            // from 1 to 4 s and short ones at 2 and 5 s, the rest is 1 s, not 3.
            double longest_rest = 0, busy = notes.front().end;
            for (size_t i = 1; i < notes.size(); ++i) {
                longest_rest = std::max(longest_rest, notes[i].t - busy);
                busy = std::max(busy, notes[i].end);
            }
            // Notes per 4-bar block of the music, over the blocks from the first note to the last.
            std::vector<double> blocks(static_cast<size_t>(notes.back().t / block_s) + 1, 0.0);
            for (const Note& note : notes) blocks[static_cast<size_t>(note.t / block_s)] += 1;
            // Blocks are counted from song time 0, so an intro without notes would pass for
            // variation. At 120 bpm a block is 8 s; a first note at 17 s drops blocks 0 and 1.
            // Empty blocks between notes stay in.
            blocks.erase(blocks.begin(), blocks.begin() + static_cast<long>(notes.front().t / block_s));
            double mean = 0, var = 0;
            for (double b : blocks) mean += b;
            mean /= static_cast<double>(blocks.size());
            for (double b : blocks) var += (b - mean) * (b - mean);
            // Standard deviation over mean, so sparse and dense charts compare: blocks of 10 and
            // 20 notes give 5 / 15, or 0.33.
            const double cv = mean > 0 ? std::sqrt(var / static_cast<double>(blocks.size())) / mean : 0;
            // Takes the chart's objects as parsed, segments included, not the sorted notes built
            // above.
            const measure::OnsetFit fit = measure::fit_onsets(mono, rate, found, objects);
            int lanes = 0;
            for (bool u : used) lanes += u;
            const bool own = level == song.default_level;
            std::printf("| %s | %s%s | %zu | %.2f | %.1f | %d (%d, %d) | %d | %d | %.1f s | %.2f | %.1f / %.1f ms | %.0f s | "
                        "%.1f dBFS | %.1f dBFS |\n",
                        song.label, levels::names[static_cast<size_t>(level)], own ? " (default)" : "", notes.size(),
                        span > 0 ? notes.size() / span : 0.0, best / 2.0, chords, adjacent, three, long_notes, lanes,
                        longest_rest, cv, fit.median_ms, fit.p90_ms, mono.size() / double(rate), db(rms), db(peak));
        }
    }
    return status;
}
