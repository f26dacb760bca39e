// The windowed run (being written).
#include "app/app.hpp"

namespace app {
int run_windowed(const CommandLine&, const Folders&) {
    report("windowed runs are not in this build yet; use --headless");
    return exit_failure;
}
}  // namespace app
