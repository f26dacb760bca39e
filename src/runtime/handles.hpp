// Handles for the names a game's handlers use: rooms, sprites, backgrounds, fonts and sounds. A
// handle is taken while the game registers its kinds (World::room_ref(), sprite_ref(), ...) and
// checked once, when the definitions are finished: a misspelt name stops the game at start with
// the name, rather than when the one handler that uses it runs in the middle of a song. Copies
// share the one check, so a handle captured by a handler is the checked one.
#pragma once
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// Under TAVLORIN_COUNT_NAME_LOOKUPS (tools/name_lookups.sh) every call that finds a room, kind,
// sprite, background, font or sound by its name string while the game runs is marked deprecated,
// so that one compile lists the look-ups left in handlers. Ordinary builds leave it empty.
#ifdef TAVLORIN_COUNT_NAME_LOOKUPS
#define RT_NAME_LOOKUP(kind) [[deprecated("name look-up: " kind)]]
#else
#define RT_NAME_LOOKUP(kind)
#endif

namespace rt {

class Assets;

enum class NameKind { room, sprite, background, font, sound };
const char* name_kind_word(NameKind kind);  // "room", "sprite", ...

template <NameKind K>
class NameRef {
public:
    NameRef() = default;
    // The name as the catalogue and the trace know it; empty for a default handle.
    const std::string& name() const {
        static const std::string none;
        return slot_ ? slot_->name : none;
    }
    // The place of a room among the rooms (other kinds of name have none). Throws
    // std::logic_error before the definitions are finished, or for a default handle.
    int id() const {
        if (!slot_) throw std::logic_error(std::string("a ") + name_kind_word(K) + " handle that names nothing");
        if (slot_->id < 0)
            throw std::logic_error(std::string(name_kind_word(K)) + " " + slot_->name +
                                   " used before the definitions were finished");
        return slot_->id;
    }
    explicit operator bool() const { return slot_ != nullptr; }

private:
    friend class NameBook;
    struct Slot {
        std::string name;
        int id = -1;
    };
    explicit NameRef(std::shared_ptr<Slot> slot) : slot_(std::move(slot)) {}
    std::shared_ptr<Slot> slot_;
};

using RoomRef = NameRef<NameKind::room>;
using SpriteRef = NameRef<NameKind::sprite>;
using BackgroundRef = NameRef<NameKind::background>;
using FontRef = NameRef<NameKind::font>;
using SoundRef = NameRef<NameKind::sound>;

// Every handle given out, checked together once the definitions are finished.
class NameBook {
public:
    RoomRef room(std::string name) { return take<NameKind::room>(rooms_, std::move(name)); }
    SpriteRef sprite(std::string name) { return take<NameKind::sprite>(sprites_, std::move(name)); }
    BackgroundRef background(std::string name) { return take<NameKind::background>(backgrounds_, std::move(name)); }
    FontRef font(std::string name) { return take<NameKind::font>(fonts_, std::move(name)); }
    SoundRef sound(std::string name) { return take<NameKind::sound>(sounds_, std::move(name)); }
    // The handle of a sound attached while the game runs (a song folder's audio, by
    // Assets::attach_sound_file): the attach itself made the sound, so there is nothing left to
    // check, and the handle is good from the moment it is given.
    static SoundRef attached_sound(std::string name) {
        auto slot = std::make_shared<SlotOf<NameKind::sound>>();
        slot->name = std::move(name);
        return SoundRef(std::move(slot));
    }

    // Finds every name: rooms through `room_id` (-1 for an unknown room), the rest in the
    // catalogue. Throws std::logic_error naming the first that does not exist.
    template <class RoomLookup>
    void resolve(const Assets& assets, RoomLookup&& room_id) {
        for (const auto& r : rooms_) {
            r->id = room_id(r->name);
            if (r->id < 0) throw unknown(NameKind::room, r->name);
        }
        check(assets);
    }

private:
    template <NameKind K>
    using SlotOf = typename NameRef<K>::Slot;
    template <NameKind K>
    NameRef<K> take(std::vector<std::shared_ptr<SlotOf<K>>>& book, std::string name) {
        auto slot = std::make_shared<SlotOf<K>>();
        slot->name = std::move(name);
        book.push_back(slot);
        return NameRef<K>(std::move(slot));
    }
    void check(const Assets& assets);
    static std::logic_error unknown(NameKind kind, const std::string& name);

    std::vector<std::shared_ptr<SlotOf<NameKind::room>>> rooms_;
    std::vector<std::shared_ptr<SlotOf<NameKind::sprite>>> sprites_;
    std::vector<std::shared_ptr<SlotOf<NameKind::background>>> backgrounds_;
    std::vector<std::shared_ptr<SlotOf<NameKind::font>>> fonts_;
    std::vector<std::shared_ptr<SlotOf<NameKind::sound>>> sounds_;
};

}  // namespace rt
