// The generated content as the game meets it: every chart file loads cleanly and plays fairly,
// every song's note counts fit its star bands, and generating twice gives the same bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>

#include <unistd.h>

#include "chart_files.hpp"
#include "game/core/art.hpp"
#include "game/core/layout.hpp"

namespace {

const std::string data_dir = TAVLORIN_DATA_DIR;

const char* normal_kinds[5] = {"obj_green", "obj_red", "obj_yellow", "obj_blue", "obj_orange"};
const char* head_kinds[5] = {"hijau_panjang", "merah_panjang", "kuning_panjang", "biru_panjang", "orange_panjang"};
const char* segment_kinds[5] = {"garis_hijau", "garis_merah", "garis_kuning", "garis_biru", "garis_orange"};

enum class Role { normal, head, segment, end, unknown };
struct Kind {
    Role role;
    int lane;
};
Kind kind_of(const std::string& name) {
    for (int k = 0; k < 5; ++k) {
        if (name == normal_kinds[k]) return {Role::normal, k};
        if (name == head_kinds[k]) return {Role::head, k};
        if (name == segment_kinds[k]) return {Role::segment, k};
    }
    if (name == "obj_pindah_room") return {Role::end, 2};
    return {Role::unknown, -1};
}

// A note or long note as a player meets it: where it starts and how far its tail runs.
struct Played {
    double x, tail_end;
    int lane;
    bool long_note;
    int segments;
};

// Checks the playing rules of one chart and returns its notes in order along the highway.
std::vector<Played> check_chart(const std::string& file, std::vector<std::string>& problems) {
    const chart_files::File f = chart_files::read(data_dir + "/" + file);
    if (!f.opened) {
        problems.push_back("missing");
        return {};
    }
    problems.insert(problems.end(), f.errors.begin(), f.errors.end());
    std::vector<chart_files::Object> objs = f.objects;
    std::stable_sort(objs.begin(), objs.end(), [](const auto& a, const auto& b) { return a.x < b.x; });

    std::vector<Played> notes;
    std::map<int, size_t> open_long;  // lane -> index of its long note still taking segments
    int ends = 0;
    double end_x = 0, last_x = -1e9;
    for (const auto& o : objs) {
        const Kind k = kind_of(o.name);
        if (k.role == Role::unknown) {
            problems.push_back("unknown kind '" + o.name + "'");
            continue;
        }
        if (o.y != layout::lane_y[k.lane])
            problems.push_back(o.name + " at X " + o.x_text + " stands off its lane (Y " + o.y_text + ")");
        if (k.role == Role::end) {
            ++ends;
            end_x = o.x;
            continue;
        }
        last_x = std::max(last_x, o.x);
        if (k.role == Role::segment) {
            auto it = open_long.find(k.lane);
            if (it == open_long.end()) {
                problems.push_back("a sustain segment at X " + o.x_text + " follows no long note of its lane");
                continue;
            }
            Played& p = notes[it->second];
            if (std::fabs(o.x - (p.tail_end + layout::sustain_step)) > 0.011)
                problems.push_back("sustain segment at X " + o.x_text + " is not one step after the last");
            p.tail_end = o.x;
            ++p.segments;
            continue;
        }
        notes.push_back({o.x, o.x, k.lane, k.role == Role::head, 0});
        if (k.role == Role::head) open_long[k.lane] = notes.size() - 1;
        else open_long.erase(k.lane);
    }
    if (ends != 1) problems.push_back(std::to_string(ends) + " end markers instead of one");
    if (ends == 1 && !(end_x > last_x && end_x < layout::song_room_width))
        problems.push_back("the end marker is not after the last note and inside the room");
    if (notes.empty()) problems.push_back("no notes");

    // Same lane: a note never lies within 16 pixels (8 frames) after the previous one or its tail.
    std::map<int, const Played*> last_in_lane;
    for (const Played& p : notes) {
        auto it = last_in_lane.find(p.lane);
        if (it != last_in_lane.end() && p.x < it->second->tail_end + 16 - 1e-9)
            problems.push_back("lane " + std::to_string(p.lane) + ": note at X " + std::to_string(p.x) +
                               " is less than 16 px after the one before");
        last_in_lane[p.lane] = &p;
    }
    // Across lanes: notes are either a chord (the very same X) or at least one frame (2 px) apart,
    // so that a chord is always hit in one frame and other notes never are.
    for (size_t i = 1; i < notes.size(); ++i) {
        const double d = notes[i].x - notes[i - 1].x;
        if (d != 0 && d < 2) problems.push_back("notes at X " + std::to_string(notes[i].x) + " almost a chord");
        if (d == 0 && notes[i].lane == notes[i - 1].lane) problems.push_back("two notes on one spot");
    }
    return notes;
}

// The score of a run, counted as the game does: 70 per note hit and per segment collected, and the
// milestone bonuses of the combo, which the watcher checks once per frame (a chord is one frame).
long run_score(const std::vector<Played>& notes, bool miss_every_tenth) {
    long score = 0;
    int combo = 0, awarded = 0, index = 0;
    for (size_t i = 0; i < notes.size();) {
        size_t j = i;
        while (j < notes.size() && notes[j].x == notes[i].x) {
            ++index;
            score += 70L * notes[j].segments;  // held through, even after a missed head
            if (miss_every_tenth && index % 10 == 0) combo = 0;
            else {
                ++combo;
                score += 70;
            }
            ++j;
        }
        for (int k = 1; k <= 13; ++k)
            if (combo == 20 * k && awarded == k - 1) {
                ++awarded;
                score += 1000L * k;
            }
        if (combo == 0) awarded = 0;
        i = j;
    }
    return score;
}

TEST(ContentCharts, EveryChartFileLoadsAndPlaysFairly) {
    for (const char* file : {"ostrenall.ini", "fast.ini", "ostren_lagi.ini", "small.ini", "rock.ini", "dream.ini",
                             "melodic.ini"}) {
        std::vector<std::string> problems;
        check_chart(file, problems);
        EXPECT_TRUE(problems.empty()) << file << ": " << problems.size() << " problem(s), first: "
                                      << (problems.empty() ? "" : problems.front());
    }
}

TEST(ContentCharts, RoomsReadTheFiveSongCharts) {
    std::set<std::string> files;
    for (const art::ArtChart& c : art::charts) files.insert(c.file);
    EXPECT_EQ(files, (std::set<std::string>{"small.ini", "melodic.ini", "rock.ini", "dream.ini", "fast.ini"}));
}

struct Band {
    const char* label;
    const char* file;
    long five_star;
};

TEST(ContentCharts, FlawlessRunClearsFiveStarsAndOneMissInTenDoesNot) {
    const Band bands[] = {
        {"MUSIC 1", "small.ini", 33000}, {"MUSIC 2", "melodic.ini", 100000}, {"MUSIC 3", "rock.ini", 115000},
        {"MUSIC 4", "dream.ini", 57000}, {"MUSIC 5", "fast.ini", 57000},
    };
    for (const Band& b : bands) {
        std::vector<std::string> problems;
        const std::vector<Played> notes = check_chart(b.file, problems);
        ASSERT_FALSE(notes.empty()) << b.label;
        const long flawless = run_score(notes, false), tenth = run_score(notes, true);
        const double ratio = double(flawless) / b.five_star;
        EXPECT_GE(ratio, 1.05) << b.label << ": flawless " << flawless;
        EXPECT_LT(tenth, b.five_star) << b.label << ": one miss in ten still scores " << tenth;
    }
}

TEST(ContentCharts, DifficultyGrowsFromTheFirstSongToTheLast) {
    // The first song is one lane at a time; the last has chords, a faster stream of notes and a
    // busier densest stretch (notes in the busiest 5 seconds, 300 px of highway).
    auto shortest_gap = [](const std::vector<Played>& n) {
        double g = 1e9;
        for (size_t i = 1; i < n.size(); ++i)
            if (n[i].x != n[i - 1].x) g = std::min(g, n[i].x - n[i - 1].x);
        return g;
    };
    auto chords = [](const std::vector<Played>& n) {
        int c = 0;
        for (size_t i = 1; i < n.size(); ++i) c += n[i].x == n[i - 1].x;
        return c;
    };
    auto busiest = [](const std::vector<Played>& n) {
        size_t best = 0;
        for (size_t i = 0, j = 0; i < n.size(); ++i) {
            while (n[i].x - n[j].x > 300) ++j;
            best = std::max(best, i - j + 1);
        }
        return best;
    };
    std::vector<std::string> problems;
    const auto first = check_chart("small.ini", problems), last = check_chart("fast.ini", problems);
    EXPECT_EQ(chords(first), 0);
    EXPECT_GT(chords(last), 5);
    EXPECT_GT(shortest_gap(first), 1.5 * shortest_gap(last));
    EXPECT_GT(busiest(last), 2 * busiest(first));
}

// --- determinism -------------------------------------------------------------------------------

std::map<std::string, std::string> folder_bytes(const std::filesystem::path& dir) {
    std::map<std::string, std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
        if (!e.is_regular_file() || e.path().filename() == "stamp") continue;
        std::ifstream in(e.path(), std::ios::binary);
        out[std::filesystem::relative(e.path(), dir).string()] =
            std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return out;
}

TEST(ContentGenerator, TwoRunsWriteTheSameBytes) {
    // The generator sits beside the data folder in the build tree.
    const std::filesystem::path gen = std::filesystem::path(data_dir).parent_path() / "assetgen";
    ASSERT_TRUE(std::filesystem::exists(gen)) << gen;
    // one folder per run: other builds on the machine may run this test at the same time
    const std::filesystem::path tmp =
        std::filesystem::temp_directory_path() / ("tavlorin_assetgen_test_" + std::to_string(::getpid()));
    std::filesystem::remove_all(tmp);
    // A sample of every family: charts, a piece of music, the effects, textures, sprites, a font.
    // (ini_cinta: a whole song, with its SoundFont instruments)
    const std::string only = " --only chart --only satu_nusa --only effects --only textures --only sprite6"
                             " --only spr_cd --only font9 --only tesyu --only ini_cinta --only licence";
    for (const char* run : {"a", "b"}) {
        const std::string cmd = gen.string() + " --out " + (tmp / run).string() + only + " > /dev/null";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    }
    const auto a = folder_bytes(tmp / "a"), b = folder_bytes(tmp / "b");
    EXPECT_GT(a.size(), 20u);
    EXPECT_TRUE(a == b) << "two runs differ";
    // ... and they are the very files of the build's data folder.
    const auto built = folder_bytes(data_dir);
    for (const auto& [name, bytes] : a) {
        auto it = built.find(name);
        ASSERT_NE(it, built.end()) << name;
        EXPECT_TRUE(it->second == bytes) << name << " differs from the build's data folder";
    }
    std::filesystem::remove_all(tmp);
}

TEST(ContentGenerator, BadCommandLineFailsWithAMessage) {
    const std::filesystem::path gen = std::filesystem::path(data_dir).parent_path() / "assetgen";
    EXPECT_NE(std::system((gen.string() + " --bogus > /dev/null 2>&1").c_str()), 0);
    EXPECT_NE(std::system((gen.string() + " > /dev/null 2>&1").c_str()), 0);
    EXPECT_NE(std::system((gen.string() + " --out /proc/forbidden/x > /dev/null 2>&1").c_str()), 0);
}

TEST(ContentFiles, EveryCatalogueEntryHasItsFile) {
    namespace fs = std::filesystem;
    std::vector<std::string> missing;
    for (int t = 0; t <= 14; ++t)
        if (!fs::exists(data_dir + "/textures/" + std::to_string(t) + ".png")) missing.push_back("texture " + std::to_string(t));
    for (const art::ArtSprite& s : art::sprites) {
        const std::string path = data_dir + "/sprites/" + s.name + ".png";
        if (!fs::exists(path)) {
            missing.push_back(s.name);
            continue;
        }
        // the strip holds `frames` sub-images side by side: read the size from the PNG header
        std::ifstream in(path, std::ios::binary);
        unsigned char h[24] = {};
        in.read(reinterpret_cast<char*>(h), 24);
        const int w = (h[16] << 24) | (h[17] << 16) | (h[18] << 8) | h[19];
        const int ht = (h[20] << 24) | (h[21] << 16) | (h[22] << 8) | h[23];
        EXPECT_EQ(w, s.frames * s.width) << s.name;
        EXPECT_EQ(ht, s.height) << s.name;
    }
    for (const art::ArtBackground& b : art::backgrounds)
        if (!fs::exists(data_dir + "/backgrounds/" + b.name + ".png")) missing.push_back(b.name);
    for (const art::ArtFont& f : art::fonts)
        if (!fs::exists(data_dir + "/fonts/" + f.name + ".png") || !fs::exists(data_dir + "/fonts/" + f.name + ".txt"))
            missing.push_back(f.name);
    auto sound_missing = [&](const std::string& name) {
        if (!fs::exists(data_dir + "/sounds/" + name + ".ogg") && !fs::exists(data_dir + "/sounds/" + name + ".wav"))
            missing.push_back(name);
    };
    for (const art::ArtSound& s : art::sounds) sound_missing(s.name);
    for (const char* s : art::unnumbered_sounds) sound_missing(s);
    EXPECT_TRUE(missing.empty()) << missing.size() << " missing, first: " << (missing.empty() ? "" : missing.front());
    std::set<int> numbers;
    for (const art::ArtSound& s : art::sounds) EXPECT_TRUE(numbers.insert(s.number).second) << s.name;
}

}  // namespace
