// What the loops share: the folders, the game's options, the checks against the built game.
#include <SDL.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "app/app.hpp"
#include "game/core/song_table.hpp"
#include "game/library/song_folder.hpp"
#include "game/practice/practice.hpp"
#include "game/replays/replays.hpp"
#include "runtime/storage/storage.hpp"

#ifndef TAVLORIN_DEFAULT_DATA_DIR
// Turns the parsed command line into what a run needs and reports what stands in its way. Folders
// are resolved first, then install_game copies the options into the game before its rooms and
// kinds are defined, and finish_trace closes the run. Most steps answer with an exit code, where
// anything but exit_done tells the caller to stop and return it, the message having already gone
// to stderr.
#define TAVLORIN_DEFAULT_DATA_DIR ""
#endif

namespace app {

void report(const std::string& message) { std::fprintf(stderr, "tavlorin: %s\n", message.c_str()); }

// An explicit --data is final: a bad one is a usage error, with no fallback. Without it, the
// folder set at build time is tried, then "data" beside the program. On failure `out` may be
// partly filled, so use it only after exit_done.
int resolve_folders(const CommandLine& c, Folders& out) {
    namespace fs = std::filesystem;
    // Passing an error code selects the filesystem overloads that do not throw, so a failed lookup
    // simply counts as "not a folder".
    std::error_code ec;
    if (!c.data.empty()) {
        if (!fs::is_directory(c.data, ec)) {
            report("--data: '" + c.data + "' is not a folder");
            return exit_usage;
        }
        out.data = c.data;
    } else {
        std::string built = TAVLORIN_DEFAULT_DATA_DIR;
        if (!built.empty() && fs::is_directory(built, ec)) {
            out.data = built;
        } else {
            char* base = SDL_GetBasePath();
            // SDL's base path ends with a separator, so "data" is appended directly; if SDL gives
            // null, the name is relative to the working directory.
            std::string beside = base ? std::string(base) + "data" : std::string("data");
            SDL_free(base);
            if (!fs::is_directory(beside, ec)) {
                report("no game data: neither " + (built.empty() ? std::string("(none built)") : built) + " nor " +
                       beside + " is a folder; give one with --data");
                return exit_failure;
            }
            out.data = beside;
        }
    }

    if (!c.storage.empty()) {
        fs::create_directories(c.storage, ec);
        // This test decides, not the error code from the creation: a folder that already exists is
        // as good as a new one.
        if (!fs::is_directory(c.storage, ec)) {
            report("--storage: cannot make the folder '" + c.storage + "'");
            return exit_failure;
        }
        out.storage = c.storage;
    } else {
        // SDL creates this folder if needed and returns a string the caller must free, hence the
        // copy before SDL_free.
        char* pref = SDL_GetPrefPath("tavlorin", "tavlorin");
        if (!pref) {
            report(std::string("no per-user data folder (") + SDL_GetError() + "); give one with --storage");
            return exit_failure;
        }
        out.storage = pref;
        SDL_free(pref);
    }
    return exit_done;
}

game::Options game_options(const CommandLine& c) {
    game::Options o;
    o.autoplay = c.autoplay;
    o.no_smooth = c.no_smooth;
    o.chart_override = c.chart;
    o.record_song = c.record_song;
    o.start_room = c.room;
    o.song_dirs = c.songs;
    o.song_dir = c.song;
    o.difficulty = c.difficulty;
    o.timed = c.timed;
    o.note_speed = c.note_speed;
    o.seed = c.seed;
    o.speed_percent = c.speed_percent.value_or(100);
    o.practice_section = c.practice;
    return o;
}

namespace {
// World::room_id throws for a name it does not know, so the exception is turned into a plain
// answer here.
bool has_room(const rt::World& world, const std::string& room) {
    try {
        (void)world.room_id(room);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}
}  // namespace

int install_game(const CommandLine& c, rt::World& world, game::Game& g) {
    g.options = game_options(c);
    // A window never waits for the song folders; a headless run searches them where it is asked,
    // at the start and on each entry of the song list, so that its trace is always the same. The
    // page is built without threads: it searches as a headless run does.
#ifdef __EMSCRIPTEN__
    g.options.search_in_background = false;
#else
    g.options.search_in_background = !c.headless;
#endif
    std::optional<game::replays::Replay> replay;
    if (!c.replay.empty()) {
        std::string error;
        replay = game::replays::read_replay_file(c.replay, error);
        if (!replay) {
            report("--replay: " + error);
            return exit_usage;
        }
    }
    try {
        if (replay) {
            // The replay is set up as the rooms are defined, so that its start room is known.
            g.options.replay = std::make_shared<const game::replays::Replay>(*replay);
            g.options.quit_after_replay = c.headless && !c.frames;
        }
        game::install(world, g);
    } catch (const std::exception&) {
        // The rooms are defined before the start room is looked up.
        if (!c.room.empty() && !has_room(world, c.room)) {
            report("--room: there is no room named '" + c.room + "'");
            return exit_usage;
        }
        throw;
    }
    if (!c.practice.empty()) {
        // The section is looked for in the song the run starts with, before anything plays.
        const game::SongEntry* song = game::song_by_room(c.room);
        const std::vector<game::practice::Section> sections =
            !c.song.empty() ? game::practice::sections_of_folder(game::library::load_song_folder(c.song))
            : song          ? game::practice::sections_of(world, g, *song)
                            : std::vector<game::practice::Section>{};
        if (!game::practice::find_section(sections, c.practice)) {
            std::string names;
            for (size_t i = 0; i < sections.size(); ++i)
                names += (i ? ", " : "") + std::to_string(i + 1) + " \"" + sections[i].name + "\"";
            report("--practice: there is no section '" + c.practice + "'" +
                   (sections.empty() ? std::string(" (the song has none)") : "; the song's sections are " + names));
            return exit_usage;
        }
    }
    if (replay) {
        if (const std::string why = game::replays::why_not_playable(world, g, *replay); !why.empty()) {
            report("--replay: " + why);
            return exit_failure;
        }
    }
    return exit_done;
}

int check_song(const CommandLine& c) {
    const game::library::SongFolder song = game::library::load_song_folder(c.song);
    // The findings are printed even for a song that failed to load; the error follows on stderr
    // and sets the exit code.
    std::fputs(game::library::check_report(song).c_str(), stdout);
    if (!song.error.empty()) {
        report("--song " + c.song + ": " + song.error);
        return exit_failure;
    }
    return exit_done;
}

rt::FramePlan frame_plan(const CommandLine& c) {
    rt::FramePlan plan{.frames = c.frames, .dump_frames = c.dump_frames};
    for (const Screenshot& s : c.screenshots) plan.screenshots.emplace(s.frame, s.path);
    return plan;
}

bool finish_trace(rt::Trace& trace, const std::string& path) {
    if (trace.flush()) return true;
    report("--trace: cannot write '" + path + "': " + trace.error() + "; the cut trace is removed");
    trace.discard();
    return false;
}

int check_files(const CommandLine& c) {
    if (!c.chart.empty()) {
        // Only whether it is a file that opens: a damaged chart is the game's to read as best it
        // can, but a folder, a FIFO or a device is no chart at all.
        rt::ReadResult r = rt::read_file(c.chart, rt::max_chart_file_bytes);
        // Stricter than open_chart, which prints a message for an unreadable chart and carries on:
        // here any status but ok stops the run before it starts.
        if (r.status != rt::ReadStatus::ok) {
            report("--chart: cannot read '" + c.chart + "': " + r.error);
            return exit_usage;
        }
    }
    return exit_done;
}

}  // namespace app
