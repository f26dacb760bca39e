// assetgen: makes every data file the game reads (music, charts, art, sounds, fonts).
//   assetgen --out DIR [--only TEXT] [--verbose]
//   assetgen --sheet DATA_DIR OUT.png   (a contact sheet of the art, for looking at it)
//   assetgen --icons DIR                (the web page's icons, icon-192.png and icon-512.png)
// --verbose prints per-file details. --only (repeatable) runs just the jobs whose name contains
// one of the TEXTs (for quick checks and tests).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "jobs.hpp"
#include "output.hpp"

namespace assetgen {
// Main sets this while it parses the arguments, before any worker thread exists, so the jobs can
// read it without a lock.
bool verbose = false;
}

namespace {

// Returns the exit status 1, so that main can report a bad argument and leave in one statement.
int usage(const char* msg) {
    std::fprintf(stderr, "assetgen: %s\nusage: assetgen --out DIR [--only TEXT] [--verbose]\n", msg);
    return 1;
}

}  // namespace

namespace assetgen {
int contact_sheet(const std::string& data, const std::string& out_path);
void write_icons(const std::string& dir);
}

int main(int argc, char** argv) {
    // This mode and --icons need their exact argument count; with any other, the flag falls
    // through to the loop below, which rejects it as unknown.
    if (argc == 4 && std::strcmp(argv[1], "--sheet") == 0) {
        try {
            return assetgen::contact_sheet(argv[2], argv[3]);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "assetgen: %s\n", e.what());
            return 1;
        }
    }
    if (argc == 3 && std::strcmp(argv[1], "--icons") == 0) {
        try {
            assetgen::write_icons(argv[2]);
            return 0;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "assetgen: %s\n", e.what());
            return 1;
        }
    }
    std::string root;
    std::vector<std::string> only;
    for (int i = 1; i < argc; ++i) {
        // A flag that is the last argument has no value to take, so it fails this test and ends in
        // the usage message. If --out is repeated, the last one wins.
        if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc) root = argv[++i];
        else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) only.push_back(argv[++i]);
        else if (std::strcmp(argv[i], "--verbose") == 0) assetgen::verbose = true;
        else return usage((std::string("unknown or incomplete argument '") + argv[i] + "'").c_str());
    }
    if (root.empty()) return usage("--out DIR is required");
    const auto t0 = std::chrono::steady_clock::now();

    std::vector<assetgen::Job> jobs;
    try {
        // The empty entry makes the root itself, ahead of its subfolders. All of them exist before
        // a job starts, so no job depends on another for its folder.
        for (const char* sub : {"", "/textures", "/sprites", "/backgrounds", "/fonts", "/sounds"})
            out::make_dirs(root + sub);
        for (auto* family : {assetgen::music_jobs, assetgen::art_jobs, assetgen::font_jobs, assetgen::click_jobs})
            for (assetgen::Job& j : family(root))
                if (only.empty() || std::any_of(only.begin(), only.end(), [&](const std::string& o) {
                        // A case-sensitive substring test: "ostren_lagi" picks both that piece's
                        // sound job and the demo chart job that has it in its name.
                        return j.name.find(o) != std::string::npos;
                    }))
                    jobs.push_back(std::move(j));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "assetgen: %s\n", e.what());
        return 1;
    }
    if (jobs.empty()) return usage("no job matches --only");
    // A 120 s song weighs 10 + 120 / 10 = 22 and a chart 1: a song started last would leave one
    // thread working alone at the end. Equal weights keep the order of the families.
    std::stable_sort(jobs.begin(), jobs.end(), [](const auto& a, const auto& b) { return a.weight > b.weight; });

    std::atomic<size_t> next{0};
    std::mutex mu;
    std::vector<std::string> errors;
    auto worker = [&] {
        // The atomic increment hands each index to exactly one worker; a worker stops at its first
        // index past the end.
        for (size_t i = next++; i < jobs.size(); i = next++) {
            try {
                const auto start = std::chrono::steady_clock::now();
                jobs[i].run();
                if (assetgen::verbose)
                    std::fprintf(stderr, "  job %-40s %.2f s\n", jobs[i].name.c_str(),
                                 std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            } catch (const std::exception& e) {
                // An exception leaving a thread's function would terminate the program. Caught
                // here, it costs only its own job, and the worker takes the next.
                std::lock_guard<std::mutex> lock(mu);
                errors.push_back(jobs[i].name + ": " + e.what());
            }
        }
    };
    // hardware_concurrency may return 0 when the count is unknown, which gives 1 thread; 64 gives
    // 16.
    const unsigned n = std::max(1u, std::min<unsigned>(std::thread::hardware_concurrency(), 16));
    std::vector<std::thread> threads;
    for (unsigned k = 0; k < n; ++k) threads.emplace_back(worker);
    // After the joins no worker is left, so errors is read below without the mutex.
    for (auto& t : threads) t.join();

    if (!errors.empty()) {
        // Failures arrive in whatever order the threads meet them; sorting makes the report
        // repeatable.
        std::sort(errors.begin(), errors.end());
        for (const std::string& e : errors) std::fprintf(stderr, "assetgen: %s\n", e.c_str());
        return 1;
    }
    // Counted from before the job lists were built, so it includes that work too.
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("assetgen: %d files, %.1f MB in %s (%zu jobs, %u threads, %.1f s)\n", out::files_written(),
                out::bytes_written() / 1e6, root.c_str(), jobs.size(), n, secs);
    return 0;
}
