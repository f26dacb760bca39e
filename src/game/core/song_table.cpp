// The song catalogue's rows.
#include "game/core/song_table.hpp"

#include <stdexcept>

namespace game {

// clang-format off
const std::array<SongEntry, song_count> song_table = {{
    {SongId::pusaka, "pusaka", "MUSIC 1",
     "pusaka.ini", "score7", "read_pusaka", "", "", "indonesia_pusaka", 14, "sd_indonesia",
     "room_indonesia_pusaka", "berakhir_indonesia_pusaka", "tombol_indonesia_pusaka", "",
     "control_indonesia_pusaka", "obj_indonesia_pusaka", "score_indonesia_pusaka",
     "buat_pusaka", "ket_pusaka", "ket_pusaka2", "ket_pusaka3", "text_berakhirpusaka",
     115, 155, 130, "small.ini", "load_small"},
    {SongId::bintang, "bintang", "MUSIC 2",
     "bintang.ini", "score1", "read_bintang", "", "", "seperti_bintang", 15, "sd_bintang",
     "room_seperti_bintang", "berakhir_seperti_bintang", "tombol_seperti_bintang", "",
     "control_seperti", "obj_seperti_bintang", "score_bintang",
     "buat_bintang", "ket_bintang", "ket_bintang2", "ket_bintang3", "text_berakhirbintang",
     220, 260, 235, "melodic.ini", "load_lagu_melodic"},
    {SongId::jalan, "jalan", "MUSIC 3",
     "jalan.ini", "score1", "read_jalan", "halvik.ini", "lvl_halvik", "diujung_jalan", 16, "sd_diujung",
     "room_halvik", "berakhir_halvik", "tombol_halvik", "terkunci_halvik",
     "control_diujung_jalan", "obj_diuung_jalan", "score_diujung_jalan",
     "buat_jalan", "ket_jalan", "ket_jalan2", "ket_jalan3", "text_berakhirjalan",
     321, 361, 336, "rock.ini", "load_rock"},
    {SongId::mimpi, "mimpi", "MUSIC 4",
     "mimpi.ini", "score1", "read_mimpi", "mervon.ini", "lvl_mervon", "mervon_mimpi_indah", 17, "sd_mervon",
     "room_mervon", "berakhir_mervon", "tombol_mervon", "terkunci_mervon",
     "control_mimpi_indah", "obj_mimpi_indah", "score_mimpi_indah",
     "buat_mimpi", "ket_mimpi", "ket_mimpi2", "ket_mimpi3", "text_berakhirmimpi",
     432, 472, 447, "dream.ini", "load_dream"},
    {SongId::cinta, "cinta", "MUSIC 5",
     "cinta.ini", "score1", "read_cinta", "tirel.ini", "lvl_tirel", "ini_cinta", 18, "sd_cinta",
     "room_ini_cinta", "berakhir_ini_cinta", "tombol_ini_cinta", "terkunci_ini_cinta",
     "control_ini_cinta", "obj_ini_cinta", "score_ini_cinta",
     "buat_cinta", "ket_cinta", "ket_cinta2", "ket_cinta3", "text_berakhircinta",
     542, 582, 557, "fast.ini", "load_lagu_kotak"},
    {SongId::pancasila, "pancasila", "",
     "pancasila.ini", "score1", "read_pancasila", "pancasila.ini", "lvl_pancasila", "garuda_pancasila", -1, "",
     "", "", "", "", "control_garuda", "obj_garuda", "score_garuda_pancasila",
     "", "", "", "", "", 0, 0, 0, "", ""},
    {SongId::joss, "joss", "",
     "bukadikit.ini", "score1", "read_buka_dikit", "bukadikit.ini", "lvl_bukadikit", "buka_dikit_joss", -1, "",
     "", "", "", "", "control_buka_dikit", "obj_buka_dikit", "score_buka_dikit",
     "", "", "", "", "", 0, 0, 0, "", ""},
    {SongId::backbone, "backbone", "",
     "", "", "", "", "", "ostren_lagi", -1, "",
     "", "", "", "", "object297", "object298", "score_ostren_backbone",
     "", "", "", "", "", 0, 0, 0, "", ""},
    {SongId::bagimu, "bagimu", "",
     "bagimu.ini", "score1", "read_bagimu", "bagimunegri.ini", "lvl_bagimunegri", "rock_bagimu_negri", -1, "",
     "", "", "", "", "control_bagimu_negri", "obj_bagimu_negri", "score_bagimu_negri",
     "", "", "", "", "", 0, 0, 0, "", ""},
    {SongId::satunusa, "satunusa", "",
     "savesatunusa.ini", "score1", "read_satuaja", "satunusa.ini", "lvl_satunusa", "satu_nusa", -1, "",
     "", "", "", "", "control_satu_nusa", "obj_satu_nusa", "score_satu_nusa",
     "", "", "", "", "", 0, 0, 0, "", ""},
    {SongId::flame, "flame", "",
     "buatflame.ini", "score1", "read_flame", "", "", "flame", -1, "",
     "", "", "", "", "object276", "object277", "score_flame",
     "", "", "", "", "", 0, 0, 0, "", ""},
    {SongId::kotak, "kotak", "",
     "buatkotak.ini", "score1", "read_kotak", "", "", "sound_kotak", -1, "",
     "", "", "", "", "object278", "object279", "score_kotak",
     "", "", "", "", "", 0, 0, 0, "", ""},
    {SongId::impor, "impor", "",
     "", "", "", "", "", "", -1, "sd_impor",
     "room_lagu_impor", "berakhir_impor", "", "", "control_impor", "obj_impor", "score_impor",
     "buat_impor", "ket_impor", "ket_impor2", "ket_impor3", "text_berakhirimpor",
     0, 0, 0, "", "load_impor"},
}};
// clang-format on

const SongEntry& imported_song = song_table[static_cast<size_t>(SongId::impor)];

// Each name here is also the sound field of a song_table row, but the order is its own, so a
// position in this list is not a SongId. Backbone's "ostren_lagi" is not among them. The size is
// written out here and in the header: a longer list needs both changed, and a shorter one would
// leave null pointers at the end.
const std::array<const char*, 11> song_sounds = {
    "mervon_mimpi_indah", "garuda_pancasila", "seperti_bintang", "diujung_jalan",
    "ini_cinta",          "buka_dikit_joss",  "rock_bagimu_negri", "indonesia_pusaka",
    "satu_nusa",          "flame",            "sound_kotak"};

// The suffix goes onto the row's own sound name, so "seperti_bintang" gives
// "seperti_bintang_charted". The std::string is built first because two C strings cannot be joined
// with +.
std::string charted_sound(const SongEntry& song) { return std::string(song.sound) + "_charted"; }

// An exact, case-sensitive comparison over all rows. The pointer returned leads into song_table
// itself, so it stays good for the whole run and must not be freed; an unknown key gives null,
// which the caller has to check.
const SongEntry* song_by_key(const std::string& key) {
    for (const SongEntry& e : song_table)
        if (key == e.key) return &e;
    return nullptr;
}

const SongEntry* song_by_label(const std::string& label) {
    // Rows without a label are passed over, so that a blank label finds nothing instead of the
    // first unlabelled row, pancasila.
    for (const SongEntry& e : song_table)
        if (e.label[0] && label == e.label) return &e;
    return nullptr;
}

const SongEntry* song_by_room(const std::string& room) {
    // The same guard as for labels, here for rows without a room. The imported song does have one,
    // so "room_lagu_impor" finds its row although that row has no label.
    for (const SongEntry& e : song_table)
        if (e.song_room[0] && room == e.song_room) return &e;
    return nullptr;
}

// Looks only at the songs named in `order`; a flag raised on another row, such as flame, is not
// seen here, though add_active_score would still add points to that row. Null when none of these
// flags is exactly 1.
const SongEntry* active_song(const GameState& s) {
    static constexpr SongId order[] = {SongId::mimpi, SongId::bintang, SongId::jalan, SongId::cinta, SongId::pusaka,
                                       SongId::impor};
    const SongEntry* found = nullptr;
    // There is no early exit on purpose: each later match replaces the one before. With mimpi and
    // pusaka both at 1, `found` is first mimpi and ends as pusaka; the imported song comes last
    // and so wins over all the others.
    for (SongId id : order)
        if (s.song(id).active == 1) found = &song_table[static_cast<size_t>(id)];
    return found;
}

// Rows are fetched elsewhere by using a SongId as the index, as active_song and imported_song do,
// so a misplaced row would quietly hand out another song's names. If bintang and jalan changed
// places, the check would stop at i = 1 and name jalan in the exception.
void check_song_table() {
    for (size_t i = 0; i < song_table.size(); ++i)
        if (static_cast<size_t>(song_table[i].id) != i)
            throw std::logic_error(std::string("the song catalogue's entry ") + song_table[i].key +
                                   " stands out of its row's place");
}

SongRow& GameState::row(const SongEntry& entry) { return song(entry.id); }
const SongRow& GameState::row(const SongEntry& entry) const { return song(entry.id); }

}  // namespace game
