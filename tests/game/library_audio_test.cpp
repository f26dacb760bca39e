// A song folder's audio as a player meets it: stems of every kind found by what they hold, the ones
// that cannot be played named by --check and on the row, the length taken from the audio, the
// search's cache following the audio files, and bests that stay with the chart's notes.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "../support/sound_encoders.hpp"
#include "game/library/library.hpp"
#include "game/library/play.hpp"
#include "game/library/song_folder.hpp"
#include "library_support.hpp"
#include "menus_support.hpp"
#include "runtime/storage/storage.hpp"

namespace {

namespace fs = std::filesystem;
namespace lib = game::library;
using library_test::write_file;
using menus_test::GameFixture;

// Returns interleaved stereo: the buffer holds two floats a frame, and the integer division i / 2
// gives both samples of a pair the same time. 3.0 s at 48000 makes 144000 frames, so 288000
// floats.
std::vector<float> tone(int rate, double seconds) {
    std::vector<float> s(static_cast<size_t>(seconds * rate) * 2);
    for (size_t i = 0; i < s.size(); ++i) s[i] = 0.2f * static_cast<float>(std::sin(2 * M_PI * 440.0 * static_cast<double>(i / 2) / rate));
    return s;
}

// Notes at 120 beats a minute from 2 s on, one a beat on Expert and every other one on Easy, in
// the line endings given.
std::string chart_text(int notes, const std::string& eol = "\n") {
    // Every line break goes through eol, so two calls with the same note count differ in their
    // bytes but not in their notes. The bests test below rests on that.
    std::string t = "[Song]" + eol + "{" + eol + "  Resolution = 192" + eol + "}" + eol + "[SyncTrack]" + eol + "{" + eol +
                    "  0 = B 120000" + eol + "}" + eol;
    for (const char* part : {"ExpertSingle", "EasySingle"}) {
        t += std::string("[") + part + "]" + eol + "{" + eol;
        // The two levels must hold different notes, or they could not be told apart by a key made
        // from notes. With six notes Expert has i = 0 to 5 and Easy has 0, 2 and 4, at ticks 768,
        // 1152 and 1536.
        const int step = std::string(part) == "EasySingle" ? 2 : 1;
        for (int i = 0; i < notes; i += step)
            t += "  " + std::to_string(768 + i * 192) + " = N " + std::to_string(i % 5) + " 0" + eol;
        t += "}" + eol;
    }
    return t;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Takes one mixed folder through the loader, the --check report, the library search and a started
// song, so that all four agree on which stems play. Names and contents disagree on purpose.
TEST(SongAudio, EveryStemIsFoundByWhatItHoldsAndOneThatCannotPlayIsNamed) {
    testing_support::TempDir songs, storage;
    const fs::path dir = fs::path(songs.path) / "mixed";
    write_file(dir / "song.ini", "[song]\nname = Mixed\nsong_length = 99000\n");
    write_file(dir / "notes.chart", chart_text(4));
    sound_encoders::write_opus(dir / "song.ogg", tone(48000, 3.0));  // Opus under a Vorbis name
    sound_encoders::write_mp3(dir / "guitar.mp3", tone(44100, 3.0), 44100);
    write_file(dir / "vocals_1.wav", library_test::sine_wav(3));
    write_file(dir / "vocals_2.wav", library_test::sine_wav(3));
    // Starts with the mark of an Ogg page, so a look at the first four bytes alone would take it
    // for a playable stream.
    write_file(dir / "bass.opus", "OggS but nothing of a stream after it");
    // No byte here is 0xFF, which every MP3 frame header begins with, so no frame can be found in
    // it.
    write_file(dir / "keys.mp3", std::string(5000, '\x55'));

    const lib::SongFolder song = lib::load_song_folder(dir.string());
    ASSERT_TRUE(song.error.empty()) << song.error;
    std::vector<std::string> stems, unplayable;
    // Splits the files by whether a problem was recorded, keeping the loader's order within each
    // list. The comparisons below therefore check the order as well as the names.
    for (const lib::AudioFile& a : song.audio) (a.problem.empty() ? stems : unplayable).push_back(a.stem);
    EXPECT_EQ(stems, (std::vector<std::string>{"song", "guitar", "vocals_1", "vocals_2"}));
    EXPECT_EQ(unplayable, (std::vector<std::string>{"bass", "keys"}));
    EXPECT_NEAR(song.length_ms(), 3000, 5) << "the audio's length, not song.ini's 99 s";

    const std::string report = lib::check_report(song);
    EXPECT_TRUE(contains(report, "bass.opus cannot be played: ")) << report;
    EXPECT_TRUE(contains(report, "keys.mp3 cannot be played: ")) << report;
    EXPECT_FALSE(contains(report, "song.ogg cannot")) << report;

    rt::Storage st(storage.path, nullptr);
    const lib::Library found = lib::scan_library({songs.path}, &st);
    ASSERT_EQ(found.songs.size(), 1u);
    // Two files fail here, so the row gives their number; with a single failure it names the file,
    // as the cache test below expects for guitar.wav.
    EXPECT_EQ(found.songs[0].notice, "cannot play 2 audio files");
    EXPECT_NEAR(found.songs[0].length_ms, 3000, 5);

    // Started, the song plays the four stems that can be played.
    game::Options o;
    o.song_dir = dir.string();
    GameFixture fx(o, TAVLORIN_DATA_DIR, storage.path);
    fx.run(2);
    const std::vector<rt::SoundRef>& sounds = fx.game.songs().chosen().sounds;
    ASSERT_EQ(sounds.size(), 4u);
    // The two vocals stems must stay separate sounds in numbered order; merging them would leave
    // three sounds and fail the size check above.
    EXPECT_TRUE(sounds[2].name().ends_with("_vocals_1") && sounds[3].name().ends_with("_vocals_2"))
        << sounds[2].name() << " " << sounds[3].name();
    EXPECT_TRUE(fx.game.songs().chosen().guitar.name().ends_with("_guitar"));
}

// The row's figures follow the audio files: each step changes them, and the warm search after it
// reads nothing and shows the same.
TEST(SongCache, AStemAddedChangedOrRemovedAfterTheFirstSearchUpdatesTheRow) {
    testing_support::TempDir songs, storage;
    const fs::path dir = fs::path(songs.path) / "growing";
    write_file(dir / "notes.chart", chart_text(4));
    struct Step {
        const char* what;
        // Changes the folder on top of what the earlier steps left in it, so the steps only make
        // sense in this order.
        std::function<void()> change;
        std::string notice;
        double length_ms;  // 0: the chart's own (its last note)
    };
    // The length expected is that of the longest playable stem: 9 s of Opus beats the 7 s WAV. The
    // broken guitar.wav stays in the folder through the Opus step, so its notice stays too.
    const Step steps[] = {
        {"no audio at first", [] {}, "no audio", 0},
        {"a stem added", [&] { write_file(dir / "song.wav", library_test::sine_wav(5)); }, "", 5000},
        {"the stem changed", [&] { write_file(dir / "song.wav", library_test::sine_wav(7)); }, "", 7000},
        {"a stem that cannot play added", [&] { write_file(dir / "guitar.wav", "RIFF, but no more"); },
         "cannot play guitar.wav", 7000},
        {"an Opus stem longer than the rest", [&] { sound_encoders::write_opus(dir / "vocals.opus", tone(48000, 9.0)); },
         "cannot play guitar.wav", 9000},
        {"every stem removed",
         [&] {
             for (const char* f : {"song.wav", "guitar.wav", "vocals.opus"}) fs::remove(dir / f);
         },
         "no audio", 0},
    };
    // One storage serves every step, so each search meets the cache left by the one before it.
    rt::Storage st(storage.path, nullptr);
    double chart_length = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        // Pass 0 follows the change and must read the folder once; pass 1 finds nothing changed
        // and must read none, yet give the same row. In the first step pass 0 reads because no
        // cache exists yet.
        for (int pass = 0; pass < 2; ++pass) {
            const lib::Library found = lib::scan_library({songs.path}, &st);
            ASSERT_EQ(found.songs.size(), 1u);
            EXPECT_EQ(found.folders_read, pass == 0 ? 1 : 0) << "pass " << pass;
            EXPECT_EQ(found.songs[0].notice, step.notice) << "pass " << pass;
            // Remembers the length from the first search without audio. The last step, with every
            // stem gone, must come back to this value and not keep the 9 s of the removed stem.
            if (step.length_ms == 0 && chart_length == 0) chart_length = found.songs[0].length_ms;
            EXPECT_NEAR(found.songs[0].length_ms, step.length_ms == 0 ? chart_length : step.length_ms, 5) << "pass " << pass;
        }
    }
    // The fourth note is at tick 768 + 3 * 192 = 1344, which is 7 beats or 3500 ms, so a length
    // taken from the last note passes 3000.
    EXPECT_GT(chart_length, 3000);
}

TEST(SongBests, ABestIsKeptAcrossAReSaveOfTheChartWithOtherLineEndings) {
    testing_support::TempDir songs, storage;
    const fs::path dir = fs::path(songs.path) / "resaved";
    write_file(dir / "song.ini", "[song]\nname = Resaved\n");
    write_file(dir / "notes.chart", chart_text(6));
    write_file(dir / "song.wav", library_test::sine_wav(6));
    game::Options o;
    o.song_dir = dir.string();
    o.difficulty = 0;  // easy
    std::string key_before;
    {
        // The block ends this game before the next one opens the same storage, so the best can
        // only reach it through what was stored.
        GameFixture fx(o, TAVLORIN_DATA_DIR, storage.path);
        fx.run(10);
        ASSERT_EQ(fx.room(), "room_lagu_impor");
        key_before = fx.game.songs().chosen().key;
        EXPECT_EQ(fx.game.songs().store_best(*fx.world, 4200).outcome, rt::BestStore::stored);
    }
    const std::string file_key_before = lib::load_song_folder(dir.string()).key;
    write_file(dir / "notes.chart", chart_text(6, "\r\n"));
    // Guards the test itself: if the folder's key had not moved, finding the best again would
    // prove nothing about keys made from notes.
    ASSERT_NE(lib::load_song_folder(dir.string()).key, file_key_before) << "the file's bytes changed";

    GameFixture again(o, TAVLORIN_DATA_DIR, storage.path);
    again.run(10);
    ASSERT_EQ(again.room(), "room_lagu_impor");
    EXPECT_EQ(again.game.songs().chosen().key, key_before);
    EXPECT_EQ(again.state().song(game::SongId::impor).best, 4200);
    // The list's row shows it too.
    o.song_dir.clear();
    // From here the song is reached through the list: no folder is started directly and no
    // difficulty is preset.
    o.difficulty = -1;
    o.song_dirs = {songs.path};
    GameFixture listed(o, TAVLORIN_DATA_DIR, storage.path);
    menus_test::boot_to_menu(listed);
    listed.enter_room("list_lagu");
    listed.frame();
    auto& rows = static_cast<lib::LibrarySongs&>(*listed.game.player_songs).rows();
    ASSERT_EQ(rows.shown.size(), 1u);
    // Row 0, level 0 is Easy, where 4200 was stored; level 3 is Expert.
    EXPECT_EQ(rows.best(0, 0), 4200);
    EXPECT_EQ(rows.best(0, 3), 0) << "another level's notes, another key";
}

// Each case writes a best file, runs a search and reads back both the new sections and the old
// one. The higher value wins, level by level and style by style.
TEST(SongBests, BestsKeptUnderTheOldFileKeyAreTakenOverAtTheFirstSearch) {
    testing_support::TempDir songs, storage;
    const fs::path dir = fs::path(songs.path) / "old";
    write_file(dir / "notes.chart", chart_text(5));
    const lib::SongFolder song = lib::load_song_folder(dir.string());
    const std::string& easy = song.level_keys[0];
    const std::string& expert = song.level_keys[3];
    ASSERT_FALSE(easy.empty());
    ASSERT_NE(easy, expert) << "each level's notes have a key of their own";
    struct Case {
        const char* what;
        std::string file;  // imported_best.ini before the search
        double easy, expert_timed;  // what the new keys hold after it
        const char* old_easy;       // what the old section holds after it: as it was
    };
    // Old bests sit in one section under the folder's key, with the level and style in the entry's
    // name; the new sections are one for each level's notes.
    const std::string old = "[" + song.key + "]\neasy = 3000\nexpert_timed = 700\n";
    const Case cases[] = {
        {"an old best file", old, 3000, 700, "3000"},
        {"a higher best already under the new key is kept", old + "[" + easy + "]\neasy = 5000\n", 5000, 700, "3000"},
        {"a lower one is raised", old + "[" + easy + "]\neasy = 10\n", 3000, 700, "3000"},
        {"a value that is not a number is not taken", "[" + song.key + "]\neasy = lots\n", 0, 0, "lots"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The folder never changes between cases, so with the cache left in place the search would
        // count it as already read.
        fs::remove(fs::path(storage.path) / lib::cache_file);  // a first start of this version
        rt::Storage st(storage.path, nullptr);
        // Replaces what the case before left; otherwise the 3000 taken over earlier would still
        // stand in the last case, which expects 0.
        ASSERT_TRUE(st.store_text(lib::best_file, c.file));
        lib::scan_library({songs.path}, &st);
        const rt::IniFile bests = st.open(lib::best_file);
        // The kept value is the larger of old and new: 3000 against 5000 gives 5000, and 3000
        // against 10 gives 3000. Where nothing was taken over, the default 0 is read.
        EXPECT_EQ(bests.read_real(easy, "easy", 0), c.easy);
        EXPECT_EQ(bests.read_real(expert, "expert_timed", 0), c.expert_timed);
        EXPECT_EQ(bests.read_string(song.key, "easy", ""), c.old_easy) << "the old section stays as it was";
    }

    // A best file that is there but cannot be read is never written over.
    fs::remove(fs::path(storage.path) / lib::cache_file);
    fs::remove(fs::path(storage.path) / lib::best_file);
    // A directory under the file's name exists but cannot be read as a file. The regular file has
    // to be removed first, since create_directory does not replace one.
    fs::create_directory(fs::path(storage.path) / lib::best_file);
    rt::Storage st(storage.path, nullptr);
    lib::scan_library({songs.path}, &st);
    EXPECT_TRUE(fs::is_directory(fs::path(storage.path) / lib::best_file));
}

}  // namespace
