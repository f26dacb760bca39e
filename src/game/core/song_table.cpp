// The song catalogue's rows.
#include "game/core/song_table.hpp"

namespace game {

using S = GameState;

// clang-format off
const std::array<SongEntry, 12> song_table = {{
    {"pusaka", "MUSIC 1", &S::scorepusaka, &S::tinggipusaka, &S::bisapusaka, nullptr,
     "pusaka.ini", "score7", "read_pusaka", "", "", "indonesia_pusaka", 14, "sd_indonesia",
     "room_indonesia_pusaka", "berakhir_indonesia_pusaka", "tombol_indonesia_pusaka", "",
     "control_indonesia_pusaka", "obj_indonesia_pusaka", "score_indonesia_pusaka",
     "buat_pusaka", "ket_pusaka", "ket_pusaka2", "ket_pusaka3", "text_berakhirpusaka",
     115, 155, 130, "small.ini", "load_small"},
    {"bintang", "MUSIC 2", &S::scorebintang, &S::tinggibintang, &S::bisabintang, nullptr,
     "bintang.ini", "score1", "read_bintang", "", "", "seperti_bintang", 15, "sd_bintang",
     "room_seperti_bintang", "berakhir_seperti_bintang", "tombol_seperti_bintang", "",
     "control_seperti", "obj_seperti_bintang", "score_bintang",
     "buat_bintang", "ket_bintang", "ket_bintang2", "ket_bintang3", "text_berakhirbintang",
     220, 260, 235, "melodic.ini", "load_lagu_melodic"},
    {"jalan", "MUSIC 3", &S::scorejalan, &S::tinggijalan, &S::bisajalan, &S::laguhalvik,
     "jalan.ini", "score1", "read_jalan", "halvik.ini", "lvl_halvik", "diujung_jalan", 16, "sd_diujung",
     "room_halvik", "berakhir_halvik", "tombol_halvik", "terkunci_halvik",
     "control_diujung_jalan", "obj_diuung_jalan", "score_diujung_jalan",
     "buat_jalan", "ket_jalan", "ket_jalan2", "ket_jalan3", "text_berakhirjalan",
     321, 361, 336, "rock.ini", "load_rock"},
    {"mimpi", "MUSIC 4", &S::scoremimpi, &S::tinggimimpi, &S::bisamimpi, &S::lagumervon,
     "mimpi.ini", "score1", "read_mimpi", "mervon.ini", "lvl_mervon", "mervon_mimpi_indah", 17, "sd_mervon",
     "room_mervon", "berakhir_mervon", "tombol_mervon", "terkunci_mervon",
     "control_mimpi_indah", "obj_mimpi_indah", "score_mimpi_indah",
     "buat_mimpi", "ket_mimpi", "ket_mimpi2", "ket_mimpi3", "text_berakhirmimpi",
     432, 472, 447, "dream.ini", "load_dream"},
    {"cinta", "MUSIC 5", &S::scorecinta, &S::tinggicinta, &S::bisacinta, &S::lagutirel,
     "cinta.ini", "score1", "read_cinta", "tirel.ini", "lvl_tirel", "ini_cinta", 18, "sd_cinta",
     "room_ini_cinta", "berakhir_ini_cinta", "tombol_ini_cinta", "terkunci_ini_cinta",
     "control_ini_cinta", "obj_ini_cinta", "score_ini_cinta",
     "buat_cinta", "ket_cinta", "ket_cinta2", "ket_cinta3", "text_berakhircinta",
     542, 582, 557, "fast.ini", "load_lagu_kotak"},
    {"pancasila", "", &S::scorepancasila, &S::tinggipancasila, &S::bisapancasila, &S::lagupancasila,
     "pancasila.ini", "score1", "read_pancasila", "pancasila.ini", "lvl_pancasila", "garuda_pancasila", -1, "",
     "", "", "", "", "control_garuda", "obj_garuda", "score_garuda_pancasila",
     "", "", "", "", "", 0, 0, 0, "", ""},
    {"joss", "", &S::scorejoss, &S::tinggijoss, &S::bisajoss, &S::lagubukadikit,
     "bukadikit.ini", "score1", "read_buka_dikit", "bukadikit.ini", "lvl_bukadikit", "buka_dikit_joss", -1, "",
     "", "", "", "", "control_buka_dikit", "obj_buka_dikit", "score_buka_dikit",
     "", "", "", "", "", 0, 0, 0, "", ""},
    {"backbone", "", &S::scorebackbone, nullptr, &S::bisabackbone, nullptr,
     "", "", "", "", "", "ostren_lagi", -1, "",
     "", "", "", "", "object297", "object298", "score_ostren_backbone",
     "", "", "", "", "", 0, 0, 0, "", ""},
    {"bagimu", "", &S::scorebagimu, &S::tinggibagimu, &S::bisabagimu, &S::lagubagimunegri,
     "bagimu.ini", "score1", "read_bagimu", "bagimunegri.ini", "lvl_bagimunegri", "rock_bagimu_negri", -1, "",
     "", "", "", "", "control_bagimu_negri", "obj_bagimu_negri", "score_bagimu_negri",
     "", "", "", "", "", 0, 0, 0, "", ""},
    {"satunusa", "", &S::scoresatukeluarga, &S::tinggisatukeluarga, &S::bisasatunusa, &S::lagusatunusa,
     "savesatunusa.ini", "score1", "read_satuaja", "satunusa.ini", "lvl_satunusa", "satu_nusa", -1, "",
     "", "", "", "", "control_satu_nusa", "obj_satu_nusa", "score_satu_nusa",
     "", "", "", "", "", 0, 0, 0, "", ""},
    {"flame", "", &S::scoreflame, &S::tinggiflame, &S::bisaflame, nullptr,
     "buatflame.ini", "score1", "read_flame", "", "", "flame", -1, "",
     "", "", "", "", "object276", "object277", "score_flame",
     "", "", "", "", "", 0, 0, 0, "", ""},
    {"kotak", "", &S::scorekotak, &S::tinggikotak, &S::bisakotak, nullptr,
     "buatkotak.ini", "score1", "read_kotak", "", "", "sound_kotak", -1, "",
     "", "", "", "", "object278", "object279", "score_kotak",
     "", "", "", "", "", 0, 0, 0, "", ""},
}};
// clang-format on

const SongEntry imported_song = {
    "impor", "", &S::scoreimpor, &S::tinggiimpor, &S::bisaimpor, nullptr,
    "", "", "", "", "", "", -1, "sd_impor",
    "room_lagu_impor", "berakhir_impor", "", "", "control_impor", "obj_impor", "score_impor",
    "buat_impor", "ket_impor", "ket_impor2", "ket_impor3", "text_berakhirimpor",
    0, 0, 0, "", "load_impor"};

// Each name repeats the sound field of a song_table row, but in a different order. Eleven of the
// twelve rows are covered: backbone's "ostren_lagi" is not in the list. The strings are typed out
// here rather than read from the table, so a sound renamed in one place must be renamed in the
// other too.
const std::array<const char*, 11> song_sounds = {
    "mervon_mimpi_indah", "garuda_pancasila", "seperti_bintang", "diujung_jalan",
    "ini_cinta",          "buka_dikit_joss",  "rock_bagimu_negri", "indonesia_pusaka",
    "satu_nusa",          "flame",            "sound_kotak"};

// Exact, case-sensitive match on the key. The pointer refers to a row of the constant table, so it
// stays valid for the whole run and must not be freed. An unknown key gives null, and so does
// "impor", because imported_song stands outside the table.
const SongEntry* song_by_key(const std::string& key) {
    for (const SongEntry& e : song_table)
        if (key == e.key) return &e;
    return nullptr;
}

// Finds a playable song from its list label, for example "MUSIC 3" gives the jalan row. Null when
// no row carries the label.
const SongEntry* song_by_label(const std::string& label) {
    // The seven rows after cinta have an empty label. The test on the first character skips them;
    // without it an empty argument would match pancasila, the first of the seven.
    for (const SongEntry& e : song_table)
        if (e.label[0] && label == e.label) return &e;
    return nullptr;
}

// Maps a song room back to its entry, for example "room_halvik" gives jalan. Unlike the lookups by
// key and by label, this one can also return imported_song. An empty or unknown room gives null,
// since rows without a room are skipped.
const SongEntry* song_by_room(const std::string& room) {
    for (const SongEntry& e : song_table)
        if (e.song_room[0] && room == e.song_room) return &e;
    // The imported song is not a table row, so the loop cannot find it and it needs its own
    // comparison. Its room name is not empty, so no guard is needed here.
    if (room == imported_song.song_room) return &imported_song;
    return nullptr;
}

// Reads the flags in the game state through each entry's member pointer. Null when none of them is
// exactly 1; the flags of the seven rows without a room are not consulted.
const SongEntry* active_song(const GameState& s) {
    // The order sets the precedence and differs from the table's. Each key here must exist in
    // song_table, because the loop dereferences the lookup's result without a null check.
    static const char* const order[] = {"mimpi", "bintang", "jalan", "cinta", "pusaka"};
    const SongEntry* found = nullptr;
    // No early exit: a later match overwrites an earlier one. With bisabintang and bisacinta both
    // 1, found is first bintang and then cinta, so cinta is returned.
    for (const char* key : order) {
        const SongEntry* e = song_by_key(key);
        if (s.*(e->active_flag) == 1) found = e;
    }
    // Tested last, so the imported song takes precedence over all five keys above.
    if (s.*(imported_song.active_flag) == 1) found = &imported_song;
    return found;
}

}  // namespace game
