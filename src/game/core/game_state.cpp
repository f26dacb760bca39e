// The globals by name, for dumps and for code that walks a family of them.
#include "game/core/game_state.hpp"

#include "runtime/json.hpp"

namespace game {

namespace {

// The imported song's globals, shown once one has been chosen.
#define S(n, song, value) GameState::Named{#n, nullptr, SongId::song, &SongRow::value}
// Ties the name of each listed global to the place in GameState that holds it, so that code can
// look a number up by name or write them all out as JSON. An entry stores pointers to members, not
// values, so the same tables serve every GameState. by_name searches the main table and then this
// one; write_json adds this one only after an imported song has been chosen.
const GameState::Named imported_numbers[] = {
    S(scoreimpor, impor, score),
    S(tinggiimpor, impor, best),
    S(bisaimpor, impor, active),
};

}  // namespace

// Sets member and leaves value null, while S does the reverse; Named::of tells the two kinds apart
// by testing member.
#define G(n) Named{#n, &GameState::n}
const std::vector<GameState::Named>& GameState::numbers() {
    // Built on the first call and shared afterwards; the order of the entries is the order of the
    // dump.
    static const std::vector<Named> table = {
        G(combo), G(combo_ke20), G(dapat), G(tinggal), G(jalan), G(suara), G(getar), G(ccm1), G(ccm2),
        G(ccm3), G(ccm4), G(ccm5),
        S(scorepusaka, pusaka, score), S(scorebintang, bintang, score), S(scorejalan, jalan, score),
        S(scoremimpi, mimpi, score), S(scorecinta, cinta, score), S(scorepancasila, pancasila, score),
        S(scorejoss, joss, score), S(scorebackbone, backbone, score), S(scorebagimu, bagimu, score),
        S(scoresatukeluarga, satunusa, score), S(scoreflame, flame, score), S(scorekotak, kotak, score),
        // backbone has no best score
        S(tinggipusaka, pusaka, best), S(tinggibintang, bintang, best), S(tinggijalan, jalan, best),
        S(tinggimimpi, mimpi, best), S(tinggicinta, cinta, best), S(tinggipancasila, pancasila, best),
        S(tinggijoss, joss, best), S(tinggibagimu, bagimu, best), S(tinggisatukeluarga, satunusa, best),
        S(tinggiflame, flame, best), S(tinggikotak, kotak, best),
        S(bisapusaka, pusaka, active), S(bisabintang, bintang, active), S(bisajalan, jalan, active),
        S(bisamimpi, mimpi, active), S(bisacinta, cinta, active), S(bisapancasila, pancasila, active),
        S(bisajoss, joss, active), S(bisabackbone, backbone, active), S(bisabagimu, bagimu, active),
        S(bisasatunusa, satunusa, active), S(bisaflame, flame, active), S(bisakotak, kotak, active),
        // only the songs that can be locked have an unlock flag
        S(laguhalvik, jalan, unlocked), S(lagumervon, mimpi, unlocked), S(lagutirel, cinta, unlocked),
        S(lagubagimunegri, bagimu, unlocked), S(lagusatunusa, satunusa, unlocked),
        S(lagupancasila, pancasila, unlocked), S(lagubukadikit, joss, unlocked),
        G(interLoading),
    };
    return table;
}
#undef G
#undef S

// The result points into this state, so a write through it changes the global itself. Names must
// match exactly: "scorecinta" gives the address of songs[4].score, an unlisted name gives null.
double* GameState::by_name(const std::string& name) {
    for (const Named& n : numbers())
        if (name == n.name) return &n.of(*this);
    // Searched whether or not imported_chosen is set, so a name can be found here while the dump
    // still leaves it out.
    for (const Named& n : imported_numbers)
        if (name == n.name) return &n.of(*this);
    return nullptr;
}

void GameState::write_json(rt::JsonWriter& w) const {
    w.begin_object();
    for (const Named& n : numbers()) w.field(n.name, n.of(*this));
    // A string cannot sit in a table of doubles, so it is written by hand.
    w.field("banner_id2", banner_id2);
    if (imported_chosen)
        for (const Named& n : imported_numbers) w.field(n.name, n.of(*this));
    w.end_object();
}

}  // namespace game
