// The song list's preview of the selected song: faded in from its chorus, out on leaving the row.
#include "game/menus/song_preview.hpp"

#include <algorithm>
#include <cmath>

#include "game/core/song_ops.hpp"
#include "runtime/audio/audio.hpp"
#include "runtime/storage/storage.hpp"

namespace game::menus {

namespace {

// The sounds stopped and left as the song's own play wants them: from the start, at full gain.
void end_sounds(rt::World& w, const ListPreview& p) {
    for (const rt::SoundRef& s : p.sounds) {
        w.audio().stop(s);
        w.audio().set_offset(s, 0);
        w.audio().set_gain(s, 1);
    }
}

}  // namespace

void SongPreview::step(rt::World& w, const std::string& row, const std::function<ListPreview()>& sounds) {
    if (row != row_) {
        row_ = row;
        settled_ = 0;
        asked_ = false;
    } else if (!row_.empty()) {
        ++settled_;
    }
    if (!now_.sounds.empty()) {
        const bool keep = now_row_ == row_ && played_ < length_frames;
        ++played_;
        set_level(w, keep ? std::min(full_level, level_ + fade_in_step) : std::max(0, level_ - fade_out_step));
        if (level_ == 0 && !keep) {
            end_sounds(w, now_);
            now_ = {};
            now_row_.clear();
            // Its row stays selected: the preview starts over after a pause.
            settled_ = 0;
            asked_ = false;
        }
    }
    if (!now_.sounds.empty() || row_.empty() || asked_ || settled_ < settle_frames) return;
    asked_ = true;
    ListPreview p = sounds();
    if (p.sounds.empty()) return;  // nothing to hear on this row
    for (const rt::SoundRef& s : p.sounds) {
        w.audio().set_gain(s, 0);
        w.audio().set_offset(s, p.start_s);
        play_sound(w, s);
    }
    now_ = std::move(p);
    now_row_ = row_;
    played_ = 0;
    level_ = 0;
}

void SongPreview::stop(rt::World& w) {
    end_sounds(w, now_);
    if (level_ != 0) w.audio().set_gain(menu_music_, 1);
    now_ = {};
    now_row_.clear();
    row_.clear();
    level_ = 0;
    settled_ = 0;
    asked_ = false;
}

// The preview rises as the menu music falls, and the other way round.
void SongPreview::set_level(rt::World& w, int level) {
    if (level == level_) return;
    level_ = level;
    const double gain = static_cast<double>(level_) / full_level;
    for (const rt::SoundRef& s : now_.sounds) w.audio().set_gain(s, gain);
    w.audio().set_gain(menu_music_, static_cast<double>(full_level - level_) / full_level);
}

double five_song_preview_seconds(rt::World& w, const std::string& sound) {
    const double ms = w.data().open("previews.ini").read_real("preview", sound, 0);
    return std::isfinite(ms) && ms > 0 ? ms / 1000 : 0;
}

}  // namespace game::menus
