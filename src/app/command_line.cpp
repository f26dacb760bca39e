// Reading the command line: every option checked, every mistake named.
#include "app/command_line.hpp"
#include "runtime/parse.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

#include "game/core/run_figures.hpp"
#include "game/core/song_levels.hpp"
#include "game/practice/practice.hpp"
#include "game/core/song_table.hpp"
#include "runtime/audio/audio.hpp"
#include "runtime/platform/sdl_platform.hpp"

namespace app {

namespace {

using rt::parse_whole;

// Turns a list of arguments into a CommandLine, stopping at the first mistake with a message that
// names the option. Two tables drive it: one for switches, one for options with a value, whose
// readers check the text and store it through a shared Reading. Each value is checked on its own
// as it is met, and what options demand of each other is checked only after the last one, so their
// order on the command line does not matter for that. An empty message means success throughout,
// for a single reader as for the whole parse.
bool parse_frame(std::string_view s, long& out) { return parse_whole(s, out) && out >= 0; }

}  // namespace

// The text is one string literal, so the caller must not free it. Its ranges and defaults are
// written out by hand: a limit or default changed elsewhere has to be changed here as well.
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
           "  --note-speed N       timed play's note speed, 2 to 8 units a frame (default: play.ini's,\n"
           "                       else 5); only how far apart notes are drawn, never when they are judged\n"
           "  --replay FILE        play a stored run again, as it was played (a replay of the\n"
           "                       storage's replays/ folder); headless without --frames, the\n"
           "                       game ends as its results appear\n"
           "  --speed PERCENT      play the songs slowed down, 50 to 100 in steps of 5 (a practice\n"
           "                       play: no best is stored)\n"
           "  --practice SECTION   with --room (one of the five songs) or --song: loop that section\n"
           "                       (its name or number) with a count-in\n"
           "  --help               show this text\n";
}

namespace {

// What the options read so far say about the ones that need another (--input with --headless).
struct Reading {
    // Refers to the options inside the result being built, so a reader's store lands there at once
    // and stays there even if a later argument is refused.
    CommandLine& c;
    // Presence is kept apart from the value: "--measured-fps 60" leaves the same number as the
    // default, and only saw_measured tells that it was given.
    bool saw_input = false, saw_measured = false;
};

// Options without a value: each sets its switch.
struct FlagOption {
    const char* name;
    // A pointer to a member, not to a bool, so one constant table serves whichever CommandLine is
    // being filled.
    bool CommandLine::*on;
};
// Names are compared whole, so "-h" works although it lacks the double dash. Two rows may set the
// same member, as --help and -h do.
const FlagOption flag_options[] = {{"--headless", &CommandLine::headless}, {"--autoplay", &CommandLine::autoplay},
                                   {"--no-smooth", &CommandLine::no_smooth}, {"--check", &CommandLine::check},
                                   {"--help", &CommandLine::help},          {"-h", &CommandLine::help}};

// Options with a value: each takes it into the command line and answers nothing, or the message
// that names what is wrong with it.
struct ValuedOption {
    const char* name;
    // A plain function pointer: the lambdas in the table can capture nothing, and whatever they
    // need to keep has to go through Reading.
    std::string (*read)(const std::string& v, Reading& r);
};

// A file or folder name, which must not be empty.
std::string take_name(const std::string& v, std::string& into, const char* message) {
    // An empty value can arrive as "--trace=" or as an empty argument. The target keeps what it
    // had.
    if (v.empty()) return message;
    into = v;
    return {};
}

// Cuts the list at each comma and checks every piece with parse_frame. "0,5,5" leaves the set {0,
// 5}, and a second --dump adds to the first. After a trailing comma start equals the length, where
// substr gives an empty piece instead of throwing.
std::string read_dump(const std::string& v, Reading& r) {
    size_t start = 0;
    while (true) {
        size_t comma = v.find(',', start);
        std::string item = v.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        long f = 0;
        if (!parse_frame(item, f)) return "--dump needs comma-separated frame numbers, not '" + v + "'";
        // Stored piece by piece, so the frames before a bad one are already in the set when the
        // message is returned.
        r.c.dump_frames.insert(f);
        if (comma == std::string::npos) return {};
        start = comma + 1;
    }
}

// Splits at the first colon only, so the file name may hold more of them: "12:a:b.png" is frame 12
// and file "a:b.png". "12:" is refused for its empty name.
std::string read_screenshot(const std::string& v, Reading& r) {
    size_t colon = v.find(':');
    Screenshot s;
    if (colon == std::string::npos || !parse_frame(std::string_view(v).substr(0, colon), s.frame) ||
        colon + 1 >= v.size())
        return "--screenshot needs FRAME:FILE, not '" + v + "'";
    s.path = v.substr(colon + 1);
    r.c.screenshots.push_back(std::move(s));
    return {};
}

std::string read_difficulty(const std::string& v, Reading& r) {
    static const char* const names[] = {"easy", "medium", "hard", "expert"};
    // Cleared first, so that a wrong name after an earlier valid --difficulty is still noticed
    // instead of passing with the old level.
    r.c.difficulty = -1;
    // The position in names is the stored level, 0 for easy up to 3 for expert, so the order of
    // the names matters.
    for (int d = 0; d < 4; ++d)
        if (v == names[d]) r.c.difficulty = d;
    if (r.c.difficulty < 0) return "--difficulty takes easy, medium, hard or expert, not '" + v + "'";
    return {};
}

// For most of these a repeated option replaces the earlier value, while --dump, --screenshot and
// --songs collect. Lambdas that return both {} and a message spell out their std::string result,
// because {} gives the compiler no type to deduce.
const ValuedOption valued_options[] = {
    {"--frames",
     [](const std::string& v, Reading& r) -> std::string {
         long n = 0;
         if (!parse_frame(v, n)) return "--frames needs a whole number of frames, not '" + v + "'";
         // Zero is accepted and differs from leaving the option out: a set 0 asks for no frames,
         // an unset value runs until the game ends.
         r.c.frames = n;
         return {};
     }},
    {"--input",
     [](const std::string& v, Reading& r) {
         r.saw_input = true;
         return take_name(v, r.c.input, "--input needs a file name or '-'");
     }},
    {"--trace", [](const std::string& v, Reading& r) { return take_name(v, r.c.trace, "--trace needs a file name or '-'"); }},
    {"--storage", [](const std::string& v, Reading& r) { return take_name(v, r.c.storage, "--storage needs a folder"); }},
    {"--data", [](const std::string& v, Reading& r) { return take_name(v, r.c.data, "--data needs a folder"); }},
    {"--seed",
     [](const std::string& v, Reading& r) -> std::string {
         if (!parse_whole(v, r.c.seed)) return "--seed needs a whole number from 0 up, not '" + v + "'";
         return {};
     }},
    {"--dump", read_dump},
    {"--measured-fps",
     [](const std::string& v, Reading& r) -> std::string {
         double x = 0;
         // The finite check is needed beside the comparison: NaN is not <= 0, so the comparison
         // alone would let it through.
         if (!parse_whole(v, x) || !std::isfinite(x) || x <= 0)
             return "--measured-fps needs a frame rate above 0, not '" + v + "'";
         r.c.measured_fps = x;
         r.saw_measured = true;
         return {};
     }},
    {"--os",
     [](const std::string& v, Reading& r) -> std::string {
         r.c.os = rt::os_from_option(v);
         if (!r.c.os) return "--os takes android, ios or desktop, not '" + v + "'";
         return {};
     }},
    {"--screenshot", read_screenshot},
    {"--room", [](const std::string& v, Reading& r) { return take_name(v, r.c.room, "--room needs a room name"); }},
    {"--record",
     [](const std::string& v, Reading& r) -> std::string {
         // The length is tested first, which keeps v[6] in range. "MUSIC 3" has seven characters;
         // "MUSIC 12" has eight and is refused.
         if (v.size() != 7 || v.rfind("MUSIC ", 0) != 0 || v[6] < '1' || v[6] > '5')
             return "--record takes a song as \"MUSIC 1\" to \"MUSIC 5\", not '" + v + "'";
         r.c.record_song = v;
         return {};
     }},
    {"--chart", [](const std::string& v, Reading& r) { return take_name(v, r.c.chart, "--chart needs a file name"); }},
    {"--songs",
     [](const std::string& v, Reading& r) -> std::string {
         if (v.empty()) return "--songs needs a folder";
         r.c.songs.push_back(v);
         return {};
     }},
    {"--song", [](const std::string& v, Reading& r) { return take_name(v, r.c.song, "--song needs a song folder"); }},
    {"--difficulty", read_difficulty},
    {"--ads",
     [](const std::string& v, Reading& r) -> std::string {
         if (v != "none" && v != "local") return "--ads takes none or local, not '" + v + "'";
         // "none" is stored as a choice, not as absence: a headless run falls back to the scripted
         // provider only when this stays unset.
         r.c.ads = v == "local" ? rt::AdsProvider::local : rt::AdsProvider::none;
         return {};
     }},
    {"--frame-times",
     [](const std::string& v, Reading& r) { return take_name(v, r.c.frame_times, "--frame-times needs a file name"); }},
    {"--audio-buffer",
     [](const std::string& v, Reading& r) -> std::string {
         r.c.audio_buffer = rt::parse_audio_buffer(v);
         if (!r.c.audio_buffer) return "--audio-buffer needs " + rt::audio_buffer_words() + " frames, not '" + v + "'";
         return {};
     }},
    {"--style",
     [](const std::string& v, Reading& r) -> std::string {
         if (v != "classic" && v != "timed") return "--style takes classic or timed, not '" + v + "'";
         // Set to false for classic, which is not the same as unset, where play.ini decides.
         r.c.timed = v == "timed";
         return {};
     }},
    {"--note-speed",
     [](const std::string& v, Reading& r) -> std::string {
         long speed = 0;
         // The range is checked while the number is still a long. Narrowing first could turn a
         // huge number into a valid speed: 4294967301 cut to 32 bits is 5.
         if (!parse_whole(v, speed) || speed < game::PlayOptions::min_note_speed || speed > game::PlayOptions::max_note_speed)
             return "--note-speed takes a whole number from 2 to 8, not '" + v + "'";
         r.c.note_speed = static_cast<int>(speed);
         return {};
     }},
    {"--replay", [](const std::string& v, Reading& r) { return take_name(v, r.c.replay, "--replay needs a replay file"); }},
    {"--speed",
     [](const std::string& v, Reading& r) -> std::string {
         r.c.speed_percent = game::practice::parse_speed_percent(v);
         if (!r.c.speed_percent) return "--speed takes a percentage from 50 to 100 in steps of 5, not '" + v + "'";
         return {};
     }},
    {"--practice", [](const std::string& v, Reading& r) { return take_name(v, r.c.practice, "--practice needs a section's name or number"); }},
};

// Options that need, or cannot stand with, another; empty when they all fit.
std::string combination_error(const Reading& r) {
    // The first rule broken is the one reported, so a command line with several clashes shows them
    // one at a time.
    const CommandLine& c = r.c;
    if (!c.headless && r.saw_input) return "--input works only with --headless";
    if (!c.headless && r.saw_measured) return "--measured-fps works only with --headless";
    if (!c.room.empty() && !c.record_song.empty()) return "--room and --record cannot be used together";
    if (!c.song.empty() && (!c.room.empty() || !c.record_song.empty()))
        return "--song cannot be used with --room or --record";
    if (c.check && c.song.empty()) return "--check needs --song DIR";
    // c.timed is tested for being set, not for its value, so "--style classic" is refused with
    // --replay too. A difficulty of -1 means none was given.
    if (!c.replay.empty() && (!c.room.empty() || !c.record_song.empty() || !c.song.empty() || c.autoplay ||
                              c.timed || c.difficulty >= 0))
        return "--replay plays a run as it was: it cannot be used with --room, --record, --song, --autoplay, "
               "--style or --difficulty";
    // Here too presence counts: "--speed 100" is refused although it slows nothing.
    if ((!c.practice.empty() || c.speed_percent) && !c.replay.empty())
        return "--replay plays a run as it was: it cannot be used with --practice or --speed";
    // An index of level_songs or above means the room belongs to none of the five songs. Whether
    // the section exists is checked later, in install_game, once the song's sections can be read.
    if (!c.practice.empty() && c.song.empty() &&
        game::level_song_index(game::song_by_room(c.room)) >= game::level_songs)
        return "--practice needs --room with one of the five songs' rooms, or --song";
    if (c.difficulty >= 0 && c.song.empty() && game::level_song_index(game::song_by_room(c.room)) >= game::level_songs)
        return "--difficulty works only with --song, or with --room and the room of one of the five songs";
    return {};
}

}  // namespace

// Reading starts at args[0], so the caller must leave out the program's name. An empty list is
// valid and gives the defaults.
ParsedCommandLine parse_command_line(const std::vector<std::string>& args) {
    ParsedCommandLine out;
    // Bound to out.options, so every reader fills the result directly.
    Reading r{out.options};
    // Returns a copy of out with the message set; options read before the mistake are still in it,
    // so callers must look at ok() first.
    auto fail = [&](std::string what) {
        out.error = std::move(what);
        return out;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        std::string opt = args[i];
        std::optional<std::string> inline_value;
        if (opt.rfind("--", 0) == 0) {
            if (size_t eq = opt.find('='); eq != std::string::npos) {
                // Split at the first '=', so "--song=a=b" has the value "a=b". The value is taken
                // before opt is shortened, since the next line cuts it off.
                inline_value = opt.substr(eq + 1);
                opt = opt.substr(0, eq);
            }
        }
        if (const auto f = std::find_if(std::begin(flag_options), std::end(flag_options),
                                        [&](const FlagOption& o) { return opt == o.name; });
            f != std::end(flag_options)) {
            // Tests that a value was written, not what it is, so "--headless=" is refused as well.
            if (inline_value) return fail(opt + " takes no value");
            out.options.*(f->on) = true;
            continue;
        }
        const auto o = std::find_if(std::begin(valued_options), std::end(valued_options),
                                    [&](const ValuedOption& v) { return opt == v.name; });
        if (o == std::end(valued_options)) {
            // opt has lost any "=value" by now, so "--foo=3" is reported as '--foo'.
            if (opt.rfind("-", 0) == 0) return fail("unknown option '" + opt + "'");
            return fail("unexpected argument '" + opt + "'");
        }
        // The option's value: after '=' or the next argument.
        if (!inline_value && i + 1 >= args.size()) return fail(opt + " needs a value");
        // The ++i steps over the argument used as the value, so the loop does not read it as an
        // option. It is taken as it stands even with a leading dash, which is what lets "--input
        // -" name standard input.
        const std::string v = inline_value ? *inline_value : args[++i];
        if (std::string error = o->read(v, r); !error.empty()) return fail(std::move(error));
    }
    // Help skips the combination rules, so "--check --help" succeeds without --song. A mistake in
    // a single option still fails, since it returned from the loop.
    if (out.options.help) return out;
    out.error = combination_error(r);
    return out;
}

}  // namespace app
