// The globals by name, for dumps and for code that walks a family of them.
#include "game/core/game_state.hpp"

#include "runtime/json.hpp"

namespace game {

// The string is the field's own identifier, so G(combo) yields {"combo", &GameState::combo} and
// renaming a field also renames it in lookups and dumps.
#define G(n) {#n, &GameState::n}
const std::vector<GameState::Named>& GameState::numbers() {
    // Built on the first call and shared by every GameState, since the entries are member pointers
    // rather than addresses. Their order here is the order of the dump.
    static const std::vector<Named> table = {
        G(combo), G(combo_ke20), G(dapat), G(tinggal), G(jalan), G(suara), G(getar), G(ccm1), G(ccm2),
        G(ccm3), G(ccm4), G(ccm5),
        G(scorepusaka), G(scorebintang), G(scorejalan), G(scoremimpi), G(scorecinta), G(scorepancasila),
        G(scorejoss), G(scorebackbone), G(scorebagimu), G(scoresatukeluarga), G(scoreflame), G(scorekotak),
        G(tinggipusaka), G(tinggibintang), G(tinggijalan), G(tinggimimpi), G(tinggicinta),
        G(tinggipancasila), G(tinggijoss), G(tinggibagimu), G(tinggisatukeluarga), G(tinggiflame),
        G(tinggikotak),
        G(bisapusaka), G(bisabintang), G(bisajalan), G(bisamimpi), G(bisacinta), G(bisapancasila),
        G(bisajoss), G(bisabackbone), G(bisabagimu), G(bisasatunusa), G(bisaflame), G(bisakotak),
        G(laguhalvik), G(lagumervon), G(lagutirel), G(lagubagimunegri), G(lagusatunusa), G(lagupancasila),
        G(lagubukadikit), G(interLoading),
    };
    return table;
}
#undef G

// Finds the name by exact, case-sensitive comparison. The pointer leads into this object, so
// writing through it changes the state directly, and it must not outlive the object.
double* GameState::by_name(const std::string& name) {
    for (const Named& n : numbers())
        if (name == n.name) return &(this->*n.member);
    return nullptr;
}

void GameState::write_json(rt::JsonWriter& w) const {
    w.begin_object();
    for (const Named& n : numbers()) w.field(n.name, this->*n.member);
    w.field("banner_id2", banner_id2);
    // These three are not in the table, so by_name returns null for them.
    if (imported_chosen) {
        w.field("scoreimpor", scoreimpor);
        w.field("tinggiimpor", tinggiimpor);
        w.field("bisaimpor", bisaimpor);
    }
    w.end_object();
}

}  // namespace game
