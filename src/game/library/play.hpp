// The player's songs as the game holds them (the rows found at start, the song chosen to play),
// and playing one: choosing it (its chart placed for one difficulty, its audio named as the game's
// sounds, its best score read) and the chart loader of its room.
#pragma once
#include <atomic>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "game/core/game.hpp"
#include "game/core/player_songs.hpp"
#include "game/library/song_folder.hpp"
#include "game/library/song_rows.hpp"

namespace game::library {

// A timed run's best is kept apart from the classic one of the same chart and difficulty.
double read_imported_best(const rt::Storage& storage, const std::string& key, Difficulty d, bool timed = false);
rt::BestStore store_imported_best(rt::Storage& storage, const std::string& key, Difficulty d, double best,
                                  bool timed = false);

// 1 to 5 stars at 20, 40, 60, 75 and 90 % of the chart's flawless score.
int imported_stars(double best, double flawless);
// The key of a level's best in its song's section of the bests file: timed runs keep theirs beside
// the classic ones, under the difficulty's name and "_timed".
std::string best_key(Difficulty d, bool timed);

class LibrarySongs final : public PlayerSongs {
public:
    explicit LibrarySongs(Game& g) : game_(g) {}
    ~LibrarySongs() override;
    LibrarySongs(const LibrarySongs&) = delete;
    LibrarySongs& operator=(const LibrarySongs&) = delete;

    // The first search of the song folders (--songs and the storage's own, made here when
    // missing) for the list's rows; what it has to store waits for the boot. On its own thread
    // where the options ask for it.
    void search(rt::World& w);
    // Makes the song the one the imported song room plays, at that difficulty (the hardest present
    // when the chart lacks it). Returns false (and leaves the game as it was) when the song cannot
    // be played.
    bool choose(rt::World& w, const SongFolder& song, Difficulty d);
    SongRows& rows() { return rows_; }

    void on_boot(rt::World& w) override;
    void look_again(rt::World& w) override;
    bool take_in_search(rt::World& w) override;
    bool rows_in_list_room() const override { return rows_in_list_room_; }
    // Called once the rooms are defined, with the rows they were defined with.
    void rooms_defined() { rows_in_list_room_ = has_list_rows(); }
    void load_saved_state(rt::World& w) override;
    bool has_list_rows() const override;
    std::vector<rt::Placement> list_objects() const override;
    double list_height() const override;
    void add_list_cards(const rt::World& w, std::vector<std::pair<double, double>>& cards) const override;
    const std::string& songs_hint() const override { return hint_; }
    void set_list_view(const std::string& filter, ListOrder order) override;
    size_t list_row_count() const override { return rows_.shown.size(); }
    ListRow list_row(size_t i) const override { return list_row_of(rows_, i); }
    std::optional<size_t> row_by_letter(char letter, size_t from) const override;
    double rows_heading_y() const override { return rows_heading_top(); }
    ListPreview list_preview(rt::World& w, size_t i) override;
    std::vector<std::pair<std::string, std::string>> found_songs() const override;
    const ImportedPlay& chosen() const override { return chosen_; }
    std::string choose_folder(rt::World& w, const std::string& dir, int difficulty) override;
    rt::BestStore store_best(rt::World& w, double best) override;

private:
    Difficulty chosen_difficulty() const { return static_cast<Difficulty>(chosen_.difficulty); }
    void start_search(rt::World& w);
    // The songs found, in place of those before; `store` keeps the cache and log now (else the boot does).
    bool take_in(rt::World& w, Library lib, bool store);
    void set_hint(rt::World& w);

    Game& game_;
    SongRows rows_;
    std::string hint_;
    ImportedPlay chosen_;
    bool rows_in_list_room_ = false;
    // A search running on its own thread, and the flag that ends it early when the game ends.
    std::future<Library> pending_;
    std::shared_ptr<std::atomic<bool>> stop_ = std::make_shared<std::atomic<bool>>(false);
};

void register_library(rt::World& w, Game& g);

}  // namespace game::library
