// Reading and playing back the input script.
#include "runtime/platform/input_script.hpp"
#include "runtime/parse.hpp"

#include <charconv>
#include <cmath>

#include "runtime/keys.hpp"
#include "runtime/pads.hpp"
#include "runtime/platform/ads.hpp"
#include "runtime/platform/platform.hpp"

namespace rt {

namespace {

// One row of the script's grammar. The row's name is matched against a line's second word, and
// usage is the wording an error message shows. A negative args turns the count check off: the verb
// then takes the rest of its line as one text, which must not be empty.
struct VerbInfo {
    std::string_view name;
    ScriptEvent::Verb verb;
    int args;
    std::string_view usage;
};
// Reading a line starts from this table, but a new verb also needs its case in read_arguments, to
// check and store what it takes, and in ScriptPlayer::frame_events, to play it back.
constexpr VerbInfo verbs[] = {
    {"down", ScriptEvent::Verb::down, 1, "KEY"},
    {"up", ScriptEvent::Verb::up, 1, "KEY"},
    {"touch-down", ScriptEvent::Verb::touch_down, 3, "ID X Y"},
    {"touch-move", ScriptEvent::Verb::touch_move, 3, "ID X Y"},
    {"touch-up", ScriptEvent::Verb::touch_up, 3, "ID X Y"},
    {"tap", ScriptEvent::Verb::tap, 2, "X Y"},
    {"system-pause", ScriptEvent::Verb::system_pause, 0, ""},
    {"system-resume", ScriptEvent::Verb::system_resume, 0, ""},
    {"network", ScriptEvent::Verb::network, 1, "on or off"},
    {"ads", ScriptEvent::Verb::ads, 1, "ok or fail"},
    {"pad-down", ScriptEvent::Verb::pad_down, 2, "N BUTTON"},
    {"pad-up", ScriptEvent::Verb::pad_up, 2, "N BUTTON"},
    {"pad-axis", ScriptEvent::Verb::pad_axis, 3, "N AXIS VALUE"},
    {"pad-add", ScriptEvent::Verb::pad_add, 2, "N gamepad|joystick|guitar"},
    {"pad-remove", ScriptEvent::Verb::pad_remove, 1, "N"},
    {"text", ScriptEvent::Verb::text, -1, "TEXT"},  // the rest of the line
    {"wheel", ScriptEvent::Verb::wheel, 1, "NOTCHES"},
};

// The words are views into `s`, not copies, so the text must outlive them; parse_input_script also
// relies on this to find where a verb ends within its line. Runs of blanks count as one separator,
// and a carriage return is a blank, so files with Windows line ends read the same.
std::vector<std::string_view> split_words(std::string_view s) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\v' || s[i] == '\f')) ++i;
        size_t start = i;
        while (i < s.size() && !(s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\v' || s[i] == '\f')) ++i;
        // Blanks at the end of the line leave `start` at the end with nothing after it, which must
        // not count as a word.
        if (i > start) words.push_back(s.substr(start, i - start));
    }
    return words;
}

using rt::parse_whole;

std::string quoted(std::string_view s) {
    // Long or unprintable words are shortened so that a binary file gives a readable message.
    std::string q = "'";
    size_t n = 0;
    for (char c : s) {
        if (++n > 40) {
            q += "...";
            break;
        }
        // The cast makes bytes from 128 up compare as 128 to 255 whether or not char is signed. A
        // character of several UTF-8 bytes therefore shows as one question mark per byte.
        q += (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) >= 127) ? '?' : c;
    }
    return q + "'";
}

// A frame number, whole (`812`) or with a fraction of the frame after its start (`812.4`, digits
// only after the point).
bool parse_frame(std::string_view word, long& frame, double& fraction) {
    fraction = 0;
    const size_t dot = word.find('.');
    // Without a point, find gives npos and substr takes the whole word, so both forms go through
    // the same check.
    if (!parse_whole(word.substr(0, dot), frame) || frame < 0) return false;
    if (dot == std::string_view::npos) return true;
    std::string_view digits = word.substr(dot + 1);
    // A point needs at least one digit after it, so `812.` is refused. Nine digits at most keep
    // the largest fraction at 0.999999999, still inside the frame.
    if (digits.empty() || digits.size() > 9) return false;
    double scale = 1;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
        // Each digit counts a tenth of the one before: for `812.25` the scale goes 0.1, then 0.01,
        // and the fraction grows from 0.2 to 0.25.
        scale /= 10;
        fraction += (c - '0') * scale;
    }
    return true;
}

using Plugged = std::optional<pad::Kind>[pad::max_pads];  // what each controller is, while plugged in

// A controller line's arguments: its number, and what it plugs in, presses or moves, checked
// against what each controller is while it is plugged in.
std::string read_pad_arguments(ScriptEvent& ev, const std::vector<std::string_view>& words, Plugged& plugged) {
    if (!parse_whole(words[2], ev.pad) || ev.pad < 0 || ev.pad >= pad::max_pads)
        return "bad controller " + quoted(words[2]) + " (0 to " + std::to_string(pad::max_pads - 1) + ")";
    // A reference into the table that lives for the whole parse: what pad-add and pad-remove
    // change here decides which later lines are accepted.
    std::optional<pad::Kind>& kind = plugged[ev.pad];
    if (ev.verb == ScriptEvent::Verb::pad_add) {
        std::optional<pad::Kind> k = pad::kind_from_name(words[3]);
        if (!k) return "'pad-add' takes gamepad, joystick or guitar, not " + quoted(words[3]);
        if (kind) return "controller " + std::to_string(ev.pad) + " is already plugged in";
        // The slot is filled only after both checks. The event has no field of its own for the
        // kind, so it travels as a number in `button`.
        kind = k;
        ev.button = static_cast<int>(*k);
        return {};
    }
    if (!kind) return "controller " + std::to_string(ev.pad) + " is not plugged in (pad-add it first)";
    if (ev.verb == ScriptEvent::Verb::pad_remove) {
        // Emptying the slot makes later presses on this controller an error until another pad-add,
        // which may then name a different kind.
        kind.reset();
        return {};
    }
    if (ev.verb == ScriptEvent::Verb::pad_axis) {
        // Axis and button names are looked up for the kind plugged in, so the same word can be
        // good for one controller and refused for another. The axis number also travels in
        // `button`.
        std::optional<int> axis = pad::axis_from_name(*kind, words[3]);
        if (!axis) return "a " + std::string(pad::kind_name(*kind)) + " has no axis " + quoted(words[3]);
        ev.button = *axis;
        if (!parse_whole(words[4], ev.value) || ev.value < -32768 || ev.value > 32767)
            return "bad axis value " + quoted(words[4]) + " (-32768 to 32767)";
        return {};
    }
    std::optional<int> button = pad::button_from_name(*kind, words[3]);
    if (!button) return "a " + std::string(pad::kind_name(*kind)) + " has no button " + quoted(words[3]);
    ev.button = *button;
    return {};
}

// A line's arguments into its event (the verb's count of them already checked): an empty answer,
// or the message that says what is wrong.
std::string read_arguments(ScriptEvent& ev, const std::vector<std::string_view>& words, Plugged& plugged) {
    auto coordinate = [&](std::string_view w, double& v) {
        // A word may parse as a number and still be infinite or NaN; neither may become a
        // position.
        return parse_whole(w, v) && std::isfinite(v);
    };
    switch (ev.verb) {
    case ScriptEvent::Verb::down:
    case ScriptEvent::Verb::up: {
        std::optional<int> k = key::from_name(words[2]);
        if (!k) return "unknown key " + quoted(words[2]);
        ev.key = *k;
        return {};
    }
    case ScriptEvent::Verb::touch_down:
    case ScriptEvent::Verb::touch_move:
    case ScriptEvent::Verb::touch_up:
        if (!parse_whole(words[2], ev.finger)) return "bad finger " + quoted(words[2]);
        if (ev.finger < 0 || ev.finger > 9) return "finger " + std::to_string(ev.finger) + " out of range 0 to 9";
        if (!coordinate(words[3], ev.x)) return "bad x " + quoted(words[3]);
        if (!coordinate(words[4], ev.y)) return "bad y " + quoted(words[4]);
        return {};
    case ScriptEvent::Verb::tap:
        if (!coordinate(words[2], ev.x)) return "bad x " + quoted(words[2]);
        if (!coordinate(words[3], ev.y)) return "bad y " + quoted(words[3]);
        return {};
    case ScriptEvent::Verb::network:
        if (words[2] != "on" && words[2] != "off") return "'network' takes on or off, not " + quoted(words[2]);
        // The word is known to be one of the two by now, so a single comparison settles the flag.
        ev.on = words[2] == "on";
        return {};
    case ScriptEvent::Verb::ads:
        if (words[2] != "ok" && words[2] != "fail") return "'ads' takes ok or fail, not " + quoted(words[2]);
        ev.on = words[2] == "ok";
        return {};
    case ScriptEvent::Verb::system_pause:
    case ScriptEvent::Verb::system_resume:
    case ScriptEvent::Verb::text:
        // Nothing to read: the pause verbs take no arguments, and the typed text was stored by
        // parse_input_script before this call.
        return {};
    case ScriptEvent::Verb::wheel:
        // The finite check is needed beside the range: NaN compares false with 1000 and would pass
        // the range check alone.
        if (!parse_whole(words[2], ev.notches) || !std::isfinite(ev.notches) || std::abs(ev.notches) > 1000)
            return "bad wheel notches " + quoted(words[2]) + " (-1000 to 1000)";
        return {};
    case ScriptEvent::Verb::pad_down:
    case ScriptEvent::Verb::pad_up:
    case ScriptEvent::Verb::pad_axis:
    case ScriptEvent::Verb::pad_add:
    case ScriptEvent::Verb::pad_remove:
        return read_pad_arguments(ev, words, plugged);
    }
    return {};
}

}  // namespace

// Reads the script line by line and stops at the first mistake. The result holds either the events
// in file order or an error naming the line, with no events.
InputScript parse_input_script(std::string_view text) {
    InputScript out;
    int line_no = 0;
    long last_frame = 0;
    // Every controller starts unplugged, so a script has to add one before using it.
    Plugged plugged{};
    size_t pos = 0;
    // The bound includes text.size() so that the last line is read without a newline after it;
    // `pos` is then set one past the size, which ends the loop. A final newline only yields one
    // more empty line, skipped below.
    while (pos <= text.size()) {
        size_t nl = text.find('\n', pos);
        std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        pos = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
        ++line_no;
        // The cut comes before the verb is known, so a # inside typed text ends the text as well.
        if (size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        std::vector<std::string_view> words = split_words(line);
        if (words.empty()) continue;

        // Clears what was gathered so far, so that a caller cannot play half a script.
        auto fail = [&](const std::string& what) {
            out.events.clear();
            out.error = "input script line " + std::to_string(line_no) + ": " + what;
            return out;
        };

        ScriptEvent ev;
        ev.line = line_no;
        if (!parse_frame(words[0], ev.frame, ev.fraction)) return fail("bad frame number " + quoted(words[0]));
        // An equal number passes, so several lines can share a frame; they play in file order.
        // ScriptPlayer::frame_events walks the events once, forwards, and depends on this order.
        if (ev.frame < last_frame)
            return fail("frame " + std::to_string(ev.frame) + " is before frame " + std::to_string(last_frame) +
                        " of an earlier line (lines must be in frame order)");
        last_frame = ev.frame;
        if (words.size() < 2) return fail("missing verb after the frame number");

        const VerbInfo* info = nullptr;
        for (const VerbInfo& v : verbs)
            if (v.name == words[1]) info = &v;
        if (!info) return fail("unknown verb " + quoted(words[1]));
        ev.verb = info->verb;
        // The frame and the verb are not arguments: `5 tap 10` has three words, so one is given
        // where tap wants two, and the message ends with "got 1 argument".
        const int given = static_cast<int>(words.size()) - 2;
        if (info->args < 0) {
            // The typed text is the rest of the line as it stands, blanks inside it kept.
            const size_t from = static_cast<size_t>(words[1].data() + words[1].size() - line.data());
            // The words are views into this line, so the pointer difference is the offset just
            // past the verb: 8 for `812 text  a  b`. Trimming the ends then leaves `a  b` with
            // both inner blanks, which joining the split words would lose.
            std::string_view rest = line.substr(from);
            while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
            while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t' || rest.back() == '\r')) rest.remove_suffix(1);
            if (rest.empty()) return fail("'" + std::string(info->name) + "' takes " + std::string(info->usage) + ", got nothing");
            ev.text = std::string(rest);
        } else if (given != info->args) {
            std::string want = info->args == 0 ? "takes no arguments" : "takes " + std::string(info->usage);
            return fail("'" + std::string(info->name) + "' " + want + ", got " + std::to_string(given) +
                        (given == 1 ? " argument" : " arguments"));
        }

        if (std::string error = read_arguments(ev, words, plugged); !error.empty()) return fail(error);
        out.events.push_back(ev);
    }
    return out;
}

// Gathers one frame's input: lifts left by earlier taps first, then the script's lines for that
// frame. Service verbs yield no event but act on `system` and `ads` during the call. Calls must go
// forward in frames, since played lines are not revisited.
std::vector<InputEvent> ScriptPlayer::frame_events(long frame, HeadlessSystem& system, QueuedAds& ads) {
    std::vector<InputEvent> out;
    std::vector<Lift> later;
    for (const Lift& l : lifts_) {
        // Also takes lifts whose frame was skipped, so a tap's finger still comes up when the
        // caller jumps ahead. Coming first, the lift of a tap in frame 10 precedes the press of
        // another tap in frame 11.
        if (l.frame <= frame)
            out.push_back({.type = InputEvent::Type::touch_up, .finger = 0, .x = l.x, .y = l.y});
        else
            later.push_back(l);
    }
    lifts_ = std::move(later);
    // Lines for frames already run (a player asked for a later frame first) are dropped.
    while (next_ < events_.size() && events_[next_].frame < frame) ++next_;
    for (; next_ < events_.size() && events_[next_].frame == frame; ++next_) {
        const ScriptEvent& e = events_[next_];
        const size_t first_new = out.size();
        using V = ScriptEvent::Verb;
        using T = InputEvent::Type;
        switch (e.verb) {
        case V::down: out.push_back({.type = T::key_down, .key = e.key}); break;
        case V::up: out.push_back({.type = T::key_up, .key = e.key}); break;
        case V::touch_down: out.push_back({.type = T::touch_down, .finger = e.finger, .x = e.x, .y = e.y}); break;
        case V::touch_move: out.push_back({.type = T::touch_move, .finger = e.finger, .x = e.x, .y = e.y}); break;
        case V::touch_up: out.push_back({.type = T::touch_up, .finger = e.finger, .x = e.x, .y = e.y}); break;
        case V::tap:
            out.push_back({.type = T::touch_down, .finger = 0, .x = e.x, .y = e.y});
            // A tap is a press now and a lift at the same place one frame later, so the game sees
            // finger 0 held across a frame boundary.
            lifts_.push_back({frame + 1, e.x, e.y});
            break;
        case V::system_pause: system.set_paused(true); break;
        case V::system_resume: system.set_paused(false); break;
        case V::network: system.set_network(e.on); break;
        case V::ads: ads.set_loads_succeed(e.on); break;
        case V::pad_down: out.push_back({.type = T::pad_down, .pad = e.pad, .button = e.button}); break;
        case V::pad_up: out.push_back({.type = T::pad_up, .pad = e.pad, .button = e.button}); break;
        case V::pad_axis: out.push_back({.type = T::pad_axis, .pad = e.pad, .button = e.button, .value = e.value}); break;
        case V::pad_add: out.push_back({.type = T::pad_added, .pad = e.pad, .button = e.button}); break;
        case V::pad_remove: out.push_back({.type = T::pad_removed, .pad = e.pad}); break;
        case V::text: out.push_back({.type = T::text, .text = e.text}); break;
        // The notches travel in `y`, as wheel events have no separate field here.
        case V::wheel: out.push_back({.type = T::wheel, .y = e.notches}); break;
        }
        // Only what this line added gets its fraction; the lifts at the front keep the default. A
        // service verb added nothing, so the loop does not run.
        for (size_t i = first_new; i < out.size(); ++i) out[i].frame_fraction = e.fraction;
    }
    return out;
}

}  // namespace rt
