// The best-score and unlock readers: what each file, or its absence, loads into the game state.
#include <functional>

#include "game/core/song_table.hpp"
#include "menus_support.hpp"
#include "runtime/keys.hpp"

namespace {

using namespace menus_test;
using game::GameState;

struct File {
    const char* name;
    const char* text;
};

// One row of the table: the files to write, the reader to create, and the value expected in one
// global afterwards.
struct Case {
    const char* what;
    // May be empty, which tests the reader with no file of its own.
    std::vector<File> files;
    const char* reader;
    const char* global;  // the value's global name, as dumps show it
    // Put into the global before the reader runs. A value other than the expected one shows that
    // the reader wrote it; an equal one, such as 900 and 900, shows that it was left alone.
    double before;
    double after;
};

// The two kinds of reader treat absence differently. A best-score reader sets 0 when the file or
// its key is missing, so 700 becomes 0, but keeps the old best when the stored text is not a
// usable number. An unlock reader changes its flag only for the exact lower-case words true and
// false; a missing file, a digit, capitals or an empty value leave it as it was. MUSIC 1's key is
// score7, while the other best scores here use score1.
const Case cases[] = {
    {"MUSIC 1 keeps its best under score7", {{"pusaka.ini", "[tes]\nscore7=31500\n"}}, "read_pusaka",
     "tinggipusaka", 0, 31500},
    {"score1 in pusaka.ini is not MUSIC 1's best", {{"pusaka.ini", "[tes]\nscore1=31500\n"}}, "read_pusaka",
     "tinggipusaka", 0, 0},
    {"no pusaka.ini at all", {}, "read_pusaka", "tinggipusaka", 700, 0},
    {"MUSIC 2 under score1", {{"bintang.ini", "[tes]\nscore1=42070\n"}}, "read_bintang", "tinggibintang", 0,
     42070},
    {"a file without the key gives 0", {{"jalan.ini", "[tes]\nscore7=900\n"}}, "read_jalan", "tinggijalan",
     900, 0},
    {"a missing file gives 0", {}, "read_mimpi", "tinggimimpi", 900, 0},
    // A file that holds a best the game cannot read is never taken for 0 (it would be overwritten by
    // the next run): the best in memory stays as it is. A best that is not a finite number would
    // never be beaten (every comparison with it fails), so it is not taken up either.
    {"a value that is no number leaves the best in memory", {{"cinta.ini", "[tes]\nscore1=lots\n"}}, "read_cinta",
     "tinggicinta", 900, 900},
    {"a damaged file leaves it", {{"cinta.ini", "\x01\xff[tes\nscore1==\n]]]\n"}}, "read_cinta",
     "tinggicinta", 900, 900},
    {"nan leaves it", {{"bintang.ini", "[tes]\nscore1=nan\n"}}, "read_bintang", "tinggibintang", 900, 900},
    {"inf leaves it", {{"bintang.ini", "[tes]\nscore1=inf\n"}}, "read_bintang", "tinggibintang", 900, 900},
    {"a number too large to hold leaves it", {{"jalan.ini", "[tes]\nscore1=1e999\n"}}, "read_jalan",
     "tinggijalan", 900, 900},
    {"a number with text after it leaves it", {{"mimpi.ini", "[tes]\nscore1=4200pts\n"}}, "read_mimpi",
     "tinggimimpi", 900, 900},
    {"a byte-order mark before the section is read past", {{"pusaka.ini", "\xEF\xBB\xBF[tes]\r\nscore7=99999999\r\n"}},
     "read_pusaka", "tinggipusaka", 0, 99999999},
    {"spaces and quotes around the number are read past", {{"mimpi.ini", "[tes]\nscore1 =  \"4200\"  \r\n"}},
     "read_mimpi", "tinggimimpi", 0, 4200},
    {"the room-less readers read score1 too", {{"savesatunusa.ini", "[tes]\nscore1=12\n"}}, "read_satuaja",
     "tinggisatukeluarga", 0, 12},

    {"an unlock file holding false locks", {{"halvik.ini", "[save1]\nbuka_tantangan2=false\n"}}, "lvl_halvik",
     "laguhalvik", 1, 0},
    {"one holding true opens", {{"mervon.ini", "[save1]\nbuka_tantangan2=true\n"}}, "lvl_mervon",
     "lagumervon", 0, 1},
    {"the word in capitals changes nothing", {{"tirel.ini", "[save1]\nbuka_tantangan2=FALSE\n"}}, "lvl_tirel",
     "lagutirel", 1, 1},
    {"a digit changes nothing", {{"tirel.ini", "[save1]\nbuka_tantangan2=0\n"}}, "lvl_tirel", "lagutirel", 1,
     1},
    {"an empty value changes nothing", {{"tirel.ini", "[save1]\nbuka_tantangan2=\n"}}, "lvl_tirel",
     "lagutirel", 0, 0},
    {"a missing unlock file changes nothing", {}, "lvl_halvik", "laguhalvik", 0, 0},
    {"a damaged unlock file changes nothing", {{"halvik.ini", "buka_tantangan2=false\n[save1\n"}}, "lvl_halvik",
     "laguhalvik", 1, 1},

    // pancasila.ini is both kinds of file: each reader touches only its own section.
    {"pancasila.ini: the best score", {{"pancasila.ini", "[tes]\nscore1=640\n[save1]\nbuka_tantangan2=false\n"}},
     "read_pancasila", "tinggipancasila", 0, 640},
    {"pancasila.ini: the best-score reader leaves the flag",
     {{"pancasila.ini", "[tes]\nscore1=640\n[save1]\nbuka_tantangan2=false\n"}}, "read_pancasila",
     "lagupancasila", 1, 1},
    {"pancasila.ini: the flag", {{"pancasila.ini", "[tes]\nscore1=640\n[save1]\nbuka_tantangan2=false\n"}},
     "lvl_pancasila", "lagupancasila", 1, 0},
    {"pancasila.ini: the unlock reader leaves the best",
     {{"pancasila.ini", "[tes]\nscore1=640\n[save1]\nbuka_tantangan2=false\n"}}, "lvl_pancasila",
     "tinggipancasila", 5, 5},
    {"bukadikit.ini: the best score", {{"bukadikit.ini", "[save1]\nbuka_tantangan2=true\n[tes]\nscore1=77\n"}},
     "read_buka_dikit", "tinggijoss", 0, 77},
    {"bukadikit.ini: the flag", {{"bukadikit.ini", "[save1]\nbuka_tantangan2=false\n[tes]\nscore1=77\n"}},
     "lvl_bukadikit", "lagubukadikit", 1, 0},
};

TEST(SavedScores, EachReaderLoadsItsOwnValue) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs its own fixture: the rows without files expect a missing file, even
        // after an earlier row has written one with the same name.
        GameFixture fx;
        boot_to_menu(fx);
        // Written only after the boot, so that the reader created below is what loads them, not
        // the game's own start.
        for (const File& f : c.files) write_file(fx, f.name, f.text);
        // Points into the live state, so the same pointer serves to set the value and to see what
        // the reader made of it. A name the state does not know must stop the test here, before
        // the pointer is used.
        double* value = fx.state().by_name(c.global);
        ASSERT_NE(value, nullptr);
        *value = c.before;
        // Creating the object is enough to make it read its file: no frame runs between this and
        // the check.
        fx.world->create(c.reader, 0, 0);
        EXPECT_EQ(*value, c.after);
    }
}

// The same files loaded on the two ways into the game: through the menu, and straight into a room.
TEST(SavedScores, LoadedBeforeTheSongListOnEitherWayIn) {
    // Both ways in must give the same state, so the checks at the end of the loop are shared.
    for (bool straight_in : {false, true}) {
        SCOPED_TRACE(straight_in ? "--room list_lagu" : "through the menu");
        testing_support::TempDir storage;
        {
            // This storage is closed at the end of the block, before the game opens the same
            // directory.
            rt::Storage st(storage.path, nullptr);
            st.store_text("pusaka.ini", "[tes]\nscore7=19000\n");
            st.store_text("bagimu.ini", "[tes]\nscore1=3\n");
            st.store_text("mervon.ini", "[save1]\nbuka_tantangan2=false\n");
            st.store_text("vibrate.ini", "[save1]\nglobal.vibrate=true\n");
        }
        game::Options o;
        if (straight_in) o.start_room = "list_lagu";
        GameFixture fx(o, TAVLORIN_DATA_DIR, storage.path);
        fx.run_until(6);
        // Only the menu route has to go on to the list itself; the other one starts there.
        if (!straight_in) {
            ASSERT_EQ(fx.room(), "menu");
            fx.enter_room("list_lagu");
            fx.frame();
        }
        ASSERT_EQ(fx.room(), "list_lagu");
        EXPECT_EQ(fx.state().song(game::SongId::pusaka).best, 19000);
        EXPECT_EQ(fx.state().song(game::SongId::bagimu).best, 3);
        // The flag in mervon.ini belongs to the song held as mimpi, whose lock on the list is
        // terkunci_mervon.
        EXPECT_EQ(fx.state().song(game::SongId::mimpi).unlocked, 0);
        EXPECT_EQ(fx.state().getar, 1);  // and the settings with them
        EXPECT_EQ(fx.count("terkunci_mervon"), 1);
        // Counts the stars of the whole room, so it also shows that a best of 3 for bagimu earns
        // none.
        EXPECT_EQ(fx.count("object270"), 3);  // MUSIC 1 at 19000: three stars
    }
}

TEST(SavedScores, TheJossReaderAlsoAnswersTheBackKey) {
    GameFixture fx;
    boot_to_menu(fx);
    fx.enter_room("room_indonesia_pusaka");
    // Created by hand in a song's room, so the back key is answered there by this reader too.
    fx.world->create("read_buka_dikit", 0, 0);
    fx.clear_trace();
    fx.key_down(rt::key::backspace);
    // One frame with the key held is enough, and it leads to the menu, not to the song list.
    fx.frame();
    EXPECT_EQ(fx.room(), "menu");
}

}  // namespace
