// The generator's work, cut into independent jobs that write disjoint files, so that they can run
// on any number of threads and still give the same bytes.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace assetgen {

struct Job {
    std::string name;  // what it makes, for messages and for --only
    double weight;     // rough cost, to start the longest jobs first
    std::function<void()> run;
};

// --verbose: jobs print what they made (song lengths, chart counts, loudness) to stderr.
extern bool verbose;

// `root` is the data folder; each returns the jobs of one family.
std::vector<Job> music_jobs(const std::string& root);   // songs, charts, pieces, effects
std::vector<Job> art_jobs(const std::string& root);     // textures, sprites, backgrounds
std::vector<Job> font_jobs(const std::string& root);    // glyph atlases
std::vector<Job> click_jobs(const std::string& root);   // the calibration screen's click

// The text of sprites.ini: each sprite's sub-images, origin and collision box.
std::string sprite_manifest();

}  // namespace assetgen
