// The front door: read the command line, then run the game headless or in a window.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "app/app.hpp"

// Parses the arguments, then takes the first path that applies: usage error, help, song check or a
// run. Help and the song check return before any folder is resolved, so neither depends on one. An
// exception thrown while resolving folders or running becomes a message and exit_failure.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    app::ParsedCommandLine parsed = app::parse_command_line(args);
    if (!parsed.ok()) {
        app::report(parsed.error + " (see --help)");
        return app::exit_usage;
    }
    const app::CommandLine& c = parsed.options;
    if (c.help) {
        std::fputs(app::usage_text(), stdout);
        return app::exit_done;
    }
    if (c.check) return app::check_song(c);
    try {
        app::Folders folders;
        if (int rc = app::resolve_folders(c, folders); rc != app::exit_done) return rc;
        return c.headless ? app::run_headless(c, folders) : app::run_windowed(c, folders);
    } catch (const std::exception& e) {
        app::report(e.what());
        return app::exit_failure;
    }
}
