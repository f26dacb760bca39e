// The game state: every global the object kinds talk through, under its own name.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace rt {
class JsonWriter;
}

namespace game {

struct GameState {
    // Run counters and the pause flag.
    double combo = 0;       // notes hit in a row in this run; a miss sets it back to 0
    double combo_ke20 = 0;  // combo milestones reached in this combo (0 before the first, 20 notes)
    double dapat = 0;       // notes hit in this run
    double tinggal = 0;     // notes missed in this run
    double jalan = 0;       // 1 while the song is paused (the pause menu; a recording room stopped), else 0

    // Settings (1 on, 0 off).
    double suara = 0;  // the sound setting: a miss dips the song's gain
    double getar = 0;  // vibration: letting go of a lane over no note buzzes
    // The camera distance chosen in the settings, one flag per step back (at most one is set).
    double ccm1 = 0, ccm2 = 0, ccm3 = 0, ccm4 = 0, ccm5 = 0;

    // Score counters of this run, one per song key (score<key>).
    double scorepusaka = 0, scorebintang = 0, scorejalan = 0, scoremimpi = 0, scorecinta = 0,
           scorepancasila = 0, scorejoss = 0, scorebackbone = 0, scorebagimu = 0, scoresatukeluarga = 0,
           scoreflame = 0, scorekotak = 0;
    // Best scores, as stored in each song's file (tinggi<key>).
    double tinggipusaka = 0, tinggibintang = 0, tinggijalan = 0, tinggimimpi = 0, tinggicinta = 0,
           tinggipancasila = 0, tinggijoss = 0, tinggibagimu = 0, tinggisatukeluarga = 0, tinggiflame = 0,
           tinggikotak = 0;
    // Active-song flags: 1 for the song being played, whose counter takes the points (bisa<key>).
    double bisapusaka = 0, bisabintang = 0, bisajalan = 0, bisamimpi = 0, bisacinta = 0, bisapancasila = 0,
           bisajoss = 0, bisabackbone = 0, bisabagimu = 0, bisasatunusa = 0, bisaflame = 0, bisakotak = 0;
    // Unlock flags: 1 when the song's row can be played, as its unlock file says (lagu<name>).
    double laguhalvik = 1, lagumervon = 1, lagutirel = 1, lagubagimunegri = 1, lagusatunusa = 1,
           lagupancasila = 1, lagubukadikit = 1;

    // Advertising.
    std::string banner_id2;  // the banner's ad unit, as given to the ads service
    double interLoading = 0;  // 1 from asking for an interstitial until its load is answered

    // An imported song from a song folder (one at a time): its score counter, best score and
    // active-song flag, and the sounds it plays together (the guitar stem among them, where it
    // has one). Dumps show them once an imported song has been chosen.
    double scoreimpor = 0, tinggiimpor = 0, bisaimpor = 0;
    bool imported_chosen = false;
    std::vector<std::string> imported_sounds;
    std::string imported_guitar;

    // Every number by its name, in a fixed order (dumps, tests).
    struct Named {
        const char* name;
        double GameState::*member;
    };
    static const std::vector<Named>& numbers();
    double* by_name(const std::string& name);
    void write_json(rt::JsonWriter& w) const;
};

}  // namespace game
