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
    // The camera distance chosen in the settings: a flag per step back (at most one is set).
    double ccm1 = 0;  // 1: the camera one unit further back
    double ccm2 = 0;  // 1: two units back
    double ccm3 = 0;  // 1: three units back
    double ccm4 = 0;  // 1: four units back
    double ccm5 = 0;  // 1: five units back

    // Score counters of this run, one per song key.
    double scorepusaka = 0;         // MUSIC 1 (pusaka): its score in this run
    double scorebintang = 0;        // MUSIC 2 (bintang): its score in this run
    double scorejalan = 0;          // MUSIC 3 (jalan): its score in this run
    double scoremimpi = 0;          // MUSIC 4 (mimpi): its score in this run
    double scorecinta = 0;          // MUSIC 5 (cinta): its score in this run
    double scorepancasila = 0;      // the pancasila key (no room of its own): its score in this run
    double scorejoss = 0;           // the joss key (no room of its own): its score in this run
    double scorebackbone = 0;       // the backbone key (no room of its own): its score in this run
    double scorebagimu = 0;         // the bagimu key (no room of its own): its score in this run
    double scoresatukeluarga = 0;   // the satunusa key (no room of its own): its score in this run
    double scoreflame = 0;          // the flame key (no room of its own): its score in this run
    double scorekotak = 0;          // the kotak key (no room of its own): its score in this run
    // Best scores, as stored in the songs' files.
    double tinggipusaka = 0;         // MUSIC 1 (pusaka): its best score
    double tinggibintang = 0;        // MUSIC 2 (bintang): its best score
    double tinggijalan = 0;          // MUSIC 3 (jalan): its best score
    double tinggimimpi = 0;          // MUSIC 4 (mimpi): its best score
    double tinggicinta = 0;          // MUSIC 5 (cinta): its best score
    double tinggipancasila = 0;      // the pancasila key (no room of its own): its best score
    double tinggijoss = 0;           // the joss key (no room of its own): its best score
    double tinggibagimu = 0;         // the bagimu key (no room of its own): its best score
    double tinggisatukeluarga = 0;   // the satunusa key (no room of its own): its best score
    double tinggiflame = 0;          // the flame key (no room of its own): its best score
    double tinggikotak = 0;          // the kotak key (no room of its own): its best score
    // Active-song flags: 1 for the song being played, whose counter takes the points.
    double bisapusaka = 0;      // MUSIC 1 (pusaka): 1 while it is the song played
    double bisabintang = 0;     // MUSIC 2 (bintang): 1 while it is the song played
    double bisajalan = 0;       // MUSIC 3 (jalan): 1 while it is the song played
    double bisamimpi = 0;       // MUSIC 4 (mimpi): 1 while it is the song played
    double bisacinta = 0;       // MUSIC 5 (cinta): 1 while it is the song played
    double bisapancasila = 0;   // the pancasila key (no room of its own): 1 while it is the song played
    double bisajoss = 0;        // the joss key (no room of its own): 1 while it is the song played
    double bisabackbone = 0;    // the backbone key (no room of its own): 1 while it is the song played
    double bisabagimu = 0;      // the bagimu key (no room of its own): 1 while it is the song played
    double bisasatunusa = 0;    // the satunusa key (no room of its own): 1 while it is the song played
    double bisaflame = 0;       // the flame key (no room of its own): 1 while it is the song played
    double bisakotak = 0;       // the kotak key (no room of its own): 1 while it is the song played
    // Unlock flags: 1 when the song can be played, as its unlock file says.
    double laguhalvik = 1;        // MUSIC 3 (jalan): 1 when it is unlocked
    double lagumervon = 1;        // MUSIC 4 (mimpi): 1 when it is unlocked
    double lagutirel = 1;         // MUSIC 5 (cinta): 1 when it is unlocked
    double lagupancasila = 1;     // the pancasila key (no room of its own): 1 when it is unlocked
    double lagubukadikit = 1;     // the joss key (no room of its own): 1 when it is unlocked
    double lagubagimunegri = 1;   // the bagimu key (no room of its own): 1 when it is unlocked
    double lagusatunusa = 1;      // the satunusa key (no room of its own): 1 when it is unlocked

    // Advertising.
    std::string banner_id2;  // the banner's ad unit, as given to the ads service
    double interLoading = 0;  // 1 from asking for an interstitial until its load is answered

    // An imported song from a song folder (one at a time): its score counter, best score and
    // active-song flag, and the sounds it plays together (the guitar stem among them, where it
    // has one). Dumps show them once an imported song has been chosen.
    double scoreimpor = 0;                     // its score in this run
    double tinggiimpor = 0;                    // its best score at the chosen difficulty
    double bisaimpor = 0;                      // 1 while it is the song played
    bool imported_chosen = false;              // one has been chosen since the game started
    std::vector<std::string> imported_sounds;  // the sounds it plays together
    std::string imported_guitar;               // its guitar stem among them, or empty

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
