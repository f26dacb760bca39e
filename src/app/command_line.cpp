// Reading the command line: every option checked, every mistake named.
#include "app/command_line.hpp"
#include "runtime/parse.hpp"

#include <charconv>
#include <cmath>
#include <string_view>

#include "game/core/song_levels.hpp"
#include "game/core/song_table.hpp"
#include "runtime/audio/audio.hpp"
#include "runtime/platform/sdl_platform.hpp"

namespace app {

namespace {

using rt::parse_whole;

bool parse_frame(std::string_view s, long& out) { return parse_whole(s, out) && out >= 0; }

}  // namespace

const char* usage_text() {
    return "usage: tavlorin [--headless] [options]\n"
           "\n"
           "  --headless           run without a window, audio device or real clock\n"
           "  --frames N           run frames 0 to N-1, then exit (default: until the game ends)\n"
           "  --input FILE|-       scripted input (headless; '-' reads standard input)\n"
           "  --trace FILE|-       write the trace as JSON lines ('-' writes standard output)\n"
           "  --storage DIR        the application storage (default: the per-user data folder)\n"
           "  --data DIR           the game's read-only data (default: the build's data folder)\n"
           "  --seed N             seed of every random choice (default 1)\n"
           "  --dump LIST          comma-separated frames; a dump trace line at the end of each\n"
           "  --measured-fps X     the measured frame rate while headless (default 60)\n"
           "  --os NAME            android, ios or desktop (default: desktop headless, else this system)\n"
           "  --audio-buffer N     frames the mixer hands the sound device at a time: auto or a\n"
           "                       power of two from 64 to 8192 (default: window.ini's, else auto:\n"
           "                       256, and 512 once the device falls behind at 256)\n"
           "  --screenshot F:FILE  write frame F as a 640x960 PNG (may be repeated)\n"
           "  --room NAME          after the boot, go to room NAME instead of the menu\n"
           "  --autoplay           a built-in player plays every note\n"
           "  --no-smooth          in a window, draw each logic frame once, nothing in between\n"
           "  --frame-times FILE   in a window, write the time of every drawn frame (ms, one a line)\n"
           "  --record \"MUSIC N\"   start in song N's chart recording room\n"
           "  --chart FILE         play this chart file instead of the song's own\n"
           "  --songs DIR          look for song folders under DIR, to any depth (may be repeated)\n"
           "  --song DIR           after the boot, play the song folder DIR\n"
           "  --difficulty NAME    easy, medium, hard or expert for --song (default: the hardest), or for\n"
           "                       --room with one of the five songs' rooms (default: the level chosen)\n"
           "  --check              with --song: print what the chart holds per difficulty, then exit\n"
           "  --ads none|local     no ad provider (default in a window), or the drawn stand-in ads\n"
           "  --style classic|timed  the five songs' own rules, or presses judged on time\n"
           "                       (default: play.ini's style, else classic)\n"
           "  --replay FILE        play a stored run again, as it was played (a replay of the\n"
           "                       storage's replays/ folder); headless without --frames, the\n"
           "                       game ends as its results appear\n"
           "  --help               show this text\n";
}

ParsedCommandLine parse_command_line(const std::vector<std::string>& args) {
    ParsedCommandLine out;
    CommandLine& c = out.options;
    auto fail = [&](std::string what) {
        out.error = std::move(what);
        return out;
    };
    bool saw_input = false, saw_measured = false;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string opt = args[i];
        std::optional<std::string> inline_value;
        if (opt.rfind("--", 0) == 0) {
            if (size_t eq = opt.find('='); eq != std::string::npos) {
                inline_value = opt.substr(eq + 1);
                opt = opt.substr(0, eq);
            }
        }
        auto flag = [&]() {
            return !inline_value.has_value();
        };
        // The option's value: after '=' or the next argument.
        auto value = [&](std::string& v) {
            if (inline_value) {
                v = *inline_value;
                return true;
            }
            if (i + 1 >= args.size()) return false;
            v = args[++i];
            return true;
        };
        std::string v;
        if (opt == "--headless" || opt == "--autoplay" || opt == "--help" || opt == "-h" || opt == "--check" ||
            opt == "--no-smooth") {
            if (!flag()) return fail(opt + " takes no value");
            if (opt == "--headless") c.headless = true;
            else if (opt == "--autoplay") c.autoplay = true;
            else if (opt == "--no-smooth") c.no_smooth = true;
            else if (opt == "--check") c.check = true;
            else c.help = true;
            continue;
        }
        static const char* const valued[] = {"--frames", "--input", "--trace",      "--storage", "--data",
                                             "--seed",   "--dump",  "--measured-fps", "--os",    "--screenshot",
                                             "--room",   "--record", "--chart", "--songs", "--song",
                                             "--difficulty", "--ads", "--frame-times", "--audio-buffer",
                                             "--style", "--replay"};
        bool known = false;
        for (const char* name : valued) known = known || opt == name;
        if (!known) {
            if (opt.rfind("-", 0) == 0) return fail("unknown option '" + opt + "'");
            return fail("unexpected argument '" + opt + "'");
        }
        if (!value(v)) return fail(opt + " needs a value");
        if (opt == "--frames") {
            long n = 0;
            if (!parse_frame(v, n)) return fail("--frames needs a whole number of frames, not '" + v + "'");
            c.frames = n;
        } else if (opt == "--input") {
            if (v.empty()) return fail("--input needs a file name or '-'");
            c.input = v;
            saw_input = true;
        } else if (opt == "--trace") {
            if (v.empty()) return fail("--trace needs a file name or '-'");
            c.trace = v;
        } else if (opt == "--frame-times") {
            if (v.empty()) return fail("--frame-times needs a file name");
            c.frame_times = v;
        } else if (opt == "--storage") {
            if (v.empty()) return fail("--storage needs a folder");
            c.storage = v;
        } else if (opt == "--data") {
            if (v.empty()) return fail("--data needs a folder");
            c.data = v;
        } else if (opt == "--seed") {
            if (!parse_whole(v, c.seed)) return fail("--seed needs a whole number from 0 up, not '" + v + "'");
        } else if (opt == "--dump") {
            size_t start = 0;
            while (true) {
                size_t comma = v.find(',', start);
                std::string item = v.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
                long f = 0;
                if (!parse_frame(item, f))
                    return fail("--dump needs comma-separated frame numbers, not '" + v + "'");
                c.dump_frames.insert(f);
                if (comma == std::string::npos) break;
                start = comma + 1;
            }
        } else if (opt == "--measured-fps") {
            double x = 0;
            if (!parse_whole(v, x) || !std::isfinite(x) || x <= 0)
                return fail("--measured-fps needs a frame rate above 0, not '" + v + "'");
            c.measured_fps = x;
            saw_measured = true;
        } else if (opt == "--os") {
            c.os = rt::os_from_option(v);
            if (!c.os) return fail("--os takes android, ios or desktop, not '" + v + "'");
        } else if (opt == "--screenshot") {
            size_t colon = v.find(':');
            Screenshot s;
            if (colon == std::string::npos || !parse_frame(std::string_view(v).substr(0, colon), s.frame) ||
                colon + 1 >= v.size())
                return fail("--screenshot needs FRAME:FILE, not '" + v + "'");
            s.path = v.substr(colon + 1);
            c.screenshots.push_back(std::move(s));
        } else if (opt == "--room") {
            if (v.empty()) return fail("--room needs a room name");
            c.room = v;
        } else if (opt == "--record") {
            if (v.size() != 7 || v.rfind("MUSIC ", 0) != 0 || v[6] < '1' || v[6] > '5')
                return fail("--record takes a song as \"MUSIC 1\" to \"MUSIC 5\", not '" + v + "'");
            c.record_song = v;
        } else if (opt == "--audio-buffer") {
            c.audio_buffer = rt::parse_audio_buffer(v);
            if (!c.audio_buffer) return fail("--audio-buffer needs " + rt::audio_buffer_words() + " frames, not '" + v + "'");
        } else if (opt == "--chart") {
            if (v.empty()) return fail("--chart needs a file name");
            c.chart = v;
        } else if (opt == "--songs") {
            if (v.empty()) return fail("--songs needs a folder");
            c.songs.push_back(v);
        } else if (opt == "--song") {
            if (v.empty()) return fail("--song needs a song folder");
            c.song = v;
        } else if (opt == "--difficulty") {
            static const char* const names[] = {"easy", "medium", "hard", "expert"};
            c.difficulty = -1;
            for (int d = 0; d < 4; ++d)
                if (v == names[d]) c.difficulty = d;
            if (c.difficulty < 0) return fail("--difficulty takes easy, medium, hard or expert, not '" + v + "'");
        } else if (opt == "--style") {
            if (v != "classic" && v != "timed") return fail("--style takes classic or timed, not '" + v + "'");
            c.timed = v == "timed";
        } else if (opt == "--replay") {
            if (v.empty()) return fail("--replay needs a replay file");
            c.replay = v;
        } else if (opt == "--ads") {
            if (v != "none" && v != "local") return fail("--ads takes none or local, not '" + v + "'");
            c.ads = v == "local" ? rt::AdsProvider::local : rt::AdsProvider::none;
        }
    }
    if (c.help) return out;
    if (!c.headless && saw_input) return fail("--input works only with --headless");
    if (!c.headless && saw_measured) return fail("--measured-fps works only with --headless");
    if (!c.room.empty() && !c.record_song.empty()) return fail("--room and --record cannot be used together");
    if (!c.song.empty() && (!c.room.empty() || !c.record_song.empty()))
        return fail("--song cannot be used with --room or --record");
    if (c.check && c.song.empty()) return fail("--check needs --song DIR");
    if (!c.replay.empty() && (!c.room.empty() || !c.record_song.empty() || !c.song.empty() || c.autoplay ||
                              c.timed || c.difficulty >= 0))
        return fail("--replay plays a run as it was: it cannot be used with --room, --record, --song, --autoplay, "
                    "--style or --difficulty");
    if (c.difficulty >= 0 && c.song.empty() && game::level_song_index(game::song_by_room(c.room)) >= game::level_songs)
        return fail("--difficulty works only with --song, or with --room and the room of one of the five songs");
    return out;
}

}  // namespace app
