// Running scenarios and reading their traces.
#include "harness.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "game/core/game.hpp"
#include "game/core/layout.hpp"
#include "runtime/storage/ini.hpp"
#include "runtime/engine/world.hpp"
#include "runtime/headless_kit.hpp"
#include "runtime/json.hpp"
#include "runtime/platform/headless_run.hpp"
#include "runtime/platform/input_script.hpp"

// Runs a Scenario and turns the trace it prints into an Outcome that tests can search. run_binary
// starts a child process through spawn, while run_in_process builds the world here and collects
// the trace lines in a string; both call attach_storage first and end in read_trace. Each trace
// line goes through the JSON parser at the top, and the lookup functions then return pointers into
// the parsed lines, so the Outcome has to outlive them. environ is declared here because spawn
// hands the child this process's environment.
extern char** environ;

namespace scenario {

// ---------------------------------------------------------------- JSON

namespace {

// Lookups that find nothing return references to these two. They live as long as the program, so a
// chain such as dump["a"]["b"] stays valid when "a" is absent.
const Json null_json;
const std::string empty_text;

// A recursive descent parser for one text: i_ is the next unread byte, and each method leaves it
// just after what it took. It holds only a view, so the text must outlive it. Errors travel as
// exceptions inside and become a bool and a message in parse().
class Parser {
public:
    explicit Parser(std::string_view s) : s_(s) {}

    // `out` counts only when this returns true: with text left after a complete value it has
    // already been filled.
    bool parse(Json& out, std::string& error) {
        try {
            out = value(0);
            skip_space();
            if (i_ != s_.size()) fail("text after the value");
            return true;
        } catch (const std::runtime_error& e) {
            error = e.what();
            return false;
        }
    }

private:
    [[noreturn]] void fail(const std::string& what) {
        throw std::runtime_error(what + " at offset " + std::to_string(i_));
    }
    void skip_space() {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r')) ++i_;
    }
    // Skips white space even when the character is not there, so callers can try one character
    // after another.
    bool take(char c) {
        skip_space();
        if (i_ < s_.size() && s_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }
    void expect(char c) {
        if (!take(c)) fail(std::string("expected '") + c + "'");
    }
    // Moves on only when the whole word matches. It does not look at what follows: in "truex" the
    // "x" is left over and refused by the caller.
    bool word(std::string_view w) {
        if (s_.substr(i_, w.size()) != w) return false;
        i_ += w.size();
        return true;
    }

    // The depth limit turns endlessly nested input into an error before it can exhaust the stack.
    // The outermost value has depth 0, so 201 levels are accepted.
    Json value(int depth) {
        if (depth > 200) fail("nesting too deep");
        skip_space();
        if (i_ >= s_.size()) fail("unexpected end");
        Json v;
        const char c = s_[i_];
        if (c == '{') {
            ++i_;
            v.type = Json::Type::object;
            // Emptiness is tested only here, before the first member. After a comma the loop
            // insists on another name, so {"a":1,} is refused.
            if (take('}')) return v;
            do {
                skip_space();
                if (i_ >= s_.size() || s_[i_] != '"') fail("expected a member name");
                std::string key = string_body();
                expect(':');
                // Repeated names are all kept in written order; find() returns the first.
                v.members.emplace_back(std::move(key), value(depth + 1));
            } while (take(','));
            expect('}');
        } else if (c == '[') {
            ++i_;
            v.type = Json::Type::array;
            if (take(']')) return v;
            do v.items.push_back(value(depth + 1));
            while (take(','));
            expect(']');
        } else if (c == '"') {
            v.type = Json::Type::string;
            v.text = string_body();
        } else if (word("true")) {
            v.type = Json::Type::boolean;
            v.boolean = true;
        } else if (word("false")) {
            v.type = Json::Type::boolean;
        } else if (word("null")) {
        } else {
            // Whatever is no other kind of value ends up here. The loop gathers characters loosely
            // and from_chars judges them: "1-2" is gathered whole, but conversion stops after the
            // 1 and it is refused. A stray letter such as "x" gathers nothing and fails the same
            // way, as does a number too large for a double.
            v.type = Json::Type::number;
            size_t start = i_;
            while (i_ < s_.size() && (std::isdigit(static_cast<unsigned char>(s_[i_])) || s_[i_] == '-' ||
                                      s_[i_] == '+' || s_[i_] == '.' || s_[i_] == 'e' || s_[i_] == 'E'))
                ++i_;
            std::string_view num = s_.substr(start, i_ - start);
            auto [p, ec] = std::from_chars(num.data(), num.data() + num.size(), v.number);
            if (num.empty() || ec != std::errc() || p != num.data() + num.size()) {
                // Goes back to the start so that the offset in the message names where the value
                // begins.
                i_ = start;
                fail("bad value");
            }
        }
        return v;
    }

    // Writes a code point as one to four UTF-8 bytes: the first tells the length, the others carry
    // six bits each. U+20AC takes three: 0xE0 | 2, 0x80 | 0x02 and 0x80 | 0x2C, giving E2 82 AC.
    static void append_utf8(std::string& out, unsigned cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    unsigned hex4() {
        if (i_ + 4 > s_.size()) fail("short \\u escape");
        unsigned v = 0;
        for (int k = 0; k < 4; ++k) {
            char h = s_[i_++];
            v <<= 4;
            if (h >= '0' && h <= '9') v |= static_cast<unsigned>(h - '0');
            else if (h >= 'a' && h <= 'f') v |= static_cast<unsigned>(h - 'a' + 10);
            else if (h >= 'A' && h <= 'F') v |= static_cast<unsigned>(h - 'A' + 10);
            else fail("bad \\u escape");
        }
        return v;
    }

    // Called with i_ on the opening quote and returns with it just past the closing one. Bytes
    // outside escapes are copied unchanged, so UTF-8 in the text passes through.
    std::string string_body() {
        ++i_;  // the opening quote
        std::string out;
        while (true) {
            if (i_ >= s_.size()) fail("unterminated string");
            char c = s_[i_++];
            if (c == '"') return out;
            // Without the cast, bytes of UTF-8 letters would be negative where char is signed and
            // would be refused as control characters.
            if (static_cast<unsigned char>(c) < 0x20) fail("control character in a string");
            if (c != '\\') {
                out += c;
                continue;
            }
            if (i_ >= s_.size()) fail("unterminated escape");
            char e = s_[i_++];
            switch (e) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                unsigned cp = hex4();
                if (cp >= 0xD800 && cp < 0xDC00 && s_.substr(i_, 2) == "\\u") {
                    i_ += 2;
                    unsigned lo = hex4();
                    if (lo < 0xDC00 || lo > 0xDFFF) fail("bad surrogate pair");
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                }
                append_utf8(out, cp);
                break;
            }
            default: fail(std::string("bad escape \\") + e);
            }
        }
    }

    std::string_view s_;
    size_t i_ = 0;
};

// Writes compact JSON with no spaces and members in stored order, calling itself for nested
// values.
void write_json(const Json& v, std::string& out) {
    switch (v.type) {
    case Json::Type::null: out += "null"; break;
    case Json::Type::boolean: out += v.boolean ? "true" : "false"; break;
    case Json::Type::number: rt::append_json_number(out, v.number); break;
    case Json::Type::string: rt::append_json_string(out, v.text); break;
    case Json::Type::array:
        out += '[';
        for (size_t k = 0; k < v.items.size(); ++k) {
            if (k) out += ',';
            write_json(v.items[k], out);
        }
        out += ']';
        break;
    case Json::Type::object:
        out += '{';
        for (size_t k = 0; k < v.members.size(); ++k) {
            if (k) out += ',';
            rt::append_json_string(out, v.members[k].first);
            out += ':';
            write_json(v.members[k].second, out);
        }
        out += '}';
        break;
    }
}

}  // namespace

// A member whose value is null gives a pointer to that value; only an absent one gives nullptr.
// operator[] makes no such difference.
const Json* Json::find(std::string_view key) const {
    if (type != Type::object) return nullptr;
    for (const auto& [k, v] : members)
        if (k == key) return &v;
    return nullptr;
}

const Json& Json::operator[](std::string_view key) const {
    const Json* v = find(key);
    return v ? *v : null_json;
}

// An index past the end, or a value that is not an array, gives the shared null value.
const Json& Json::operator[](size_t index) const {
    return type == Type::array && index < items.size() ? items[index] : null_json;
}

const std::string& Json::str() const { return type == Type::string ? text : empty_text; }

std::string Json::to_string() const {
    std::string out;
    write_json(*this, out);
    return out;
}

// `error` may be null, and it is left untouched when parsing succeeds.
std::optional<Json> parse_json(std::string_view text, std::string* error) {
    Json v;
    std::string why;
    if (!Parser(text).parse(v, why)) {
        if (error) *error = why;
        return std::nullopt;
    }
    return v;
}

// ---------------------------------------------------------------- runs

TempFolder::TempFolder() {
    // Seeded once per process from the system's random source, so test processes running side by
    // side are unlikely to try the same names.
    static std::mt19937_64 rng(std::random_device{}());
    const auto base = std::filesystem::temp_directory_path();
    for (;;) {
        auto p = base / ("tavlorin-scenario-" + std::to_string(rng()));
        std::error_code ec;
        // True only when this call made the folder, so a folder that was already there is never
        // taken over; the loop then tries another name.
        if (std::filesystem::create_directory(p, ec)) {
            path_ = p.string();
            return;
        }
        // Any other failure, such as a base folder that cannot be written, would repeat for every
        // name and keep the loop going for ever.
        if (ec && ec != std::errc::file_exists) throw std::runtime_error("cannot make a temporary folder: " + ec.message());
    }
}

// Uses the error_code form because a destructor must not throw; a folder that cannot be removed is
// left behind.
TempFolder::~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

// The pointers lead into `lines` and hold only while this Outcome lives and its lines are not
// changed.
std::vector<const Json*> Outcome::lines_of(std::string_view ev) const {
    std::vector<const Json*> out;
    for (const Json& l : lines)
        if (l["ev"].str() == ev) out.push_back(&l);
    return out;
}

const Json* Outcome::room_line(std::string_view room) const {
    for (const Json& l : lines)
        if (l["ev"].str() == "room" && l["room"].str() == room) return &l;
    return nullptr;
}

// A dump line without a number in "f" counts as frame -1, so it cannot match a frame from 0 up.
const Json* Outcome::dump_at(long frame) const {
    for (const Json& l : lines)
        if (l["ev"].str() == "dump" && l["f"].num(-1) == static_cast<double>(frame)) return &l;
    return nullptr;
}

// Built from the raw lines, so lines that failed to parse are shown as well.
std::string Outcome::trace_text() const {
    std::string out;
    for (const std::string& l : raw_lines) out += l + "\n";
    return out;
}

// A dump without "instances" gives an empty list, because the null value has no items.
std::vector<const Json*> instances_of(const Json& dump, std::string_view kind) {
    std::vector<const Json*> out;
    for (const Json& inst : dump["instances"].items)
        if (inst["kind"].str() == kind) out.push_back(&inst);
    return out;
}

const Json* global(const Json& dump, std::string_view name) { return dump["globals"].find(name); }

namespace {

// A file that cannot be opened reads as empty text.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

void write_file(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + path);
}

// Splits the trace into lines and parses each; a line that does not parse is kept as an error.
void read_trace(Outcome& run, const std::string& text) {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        // Kept before parsing, so a bad line is in raw_lines but not in `lines`; after one, the
        // indexes of the two no longer match.
        run.raw_lines.push_back(line);
        std::string error;
        if (std::optional<Json> v = parse_json(line, &error))
            run.lines.push_back(std::move(*v));
        else
            run.errors += "trace line is not JSON (" + error + "): " + line + "\n";
    }
}

// {5, 10} becomes "5,10".
std::string dump_list(const std::vector<long>& frames) {
    std::string out;
    for (long f : frames) out += (out.empty() ? "" : ",") + std::to_string(f);
    return out;
}

// Has to run before the game is set up, since storage_dir is passed on to it. A fresh folder is
// held by a shared pointer, so it lasts until the last copy of the Outcome is gone; a folder named
// by the scenario is not removed.
void attach_storage(Outcome& run, const Scenario& s) {
    if (s.storage_dir.empty()) {
        run.own_storage = std::make_shared<TempFolder>();
        run.storage_dir = run.own_storage->path();
    } else {
        run.storage_dir = s.storage_dir;
    }
}

// Fills in and returns the Outcome it is given. The child's three streams are files, not pipes: a
// child that writes a lot cannot block on a full pipe while this side only waits for its exit. The
// files vanish with `io`, so they are read before returning.
Outcome spawn(const std::vector<std::string>& args, const std::string& stdin_text, Outcome run) {
    TempFolder io;
    const std::string in_path = io.path() + "/stdin", out_path = io.path() + "/stdout", err_path = io.path() + "/stderr";
    write_file(in_path, stdin_text);

    std::vector<std::string> argv_text;
    argv_text.push_back(TAVLORIN_BINARY);
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    // posix_spawn wants writable char pointers ended by a null. They point into argv_text, which
    // must be complete by now: adding to it later could move the strings.
    std::vector<char*> argv;
    for (std::string& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, in_path.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself and does not report through errno.
    if (rc != 0) {
        run.errors = std::string("cannot start ") + TAVLORIN_BINARY + ": " + std::strerror(rc);
        return run;
    }

    // A hung game must not hang the tests for ever.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    int status = 0;
    while (true) {
        // With WNOHANG, waitpid returns 0 while the child still runs, which leads to the deadline
        // check and a 2 ms pause.
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0 && errno != EINTR) {
            run.errors = "waitpid failed";
            return run;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            // The second wait blocks until the killed child is gone, so no zombie stays behind.
            // This path returns without reading the trace, and exit_code keeps its -1.
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            run.errors = "the game ran for more than 5 minutes and was stopped\n";
            return run;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // A child ended by a signal is reported as shells do, 128 plus the signal: a segmentation
    // fault, signal 11 on Linux, gives 139.
    if (WIFEXITED(status))
        run.exit_code = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        run.exit_code = 128 + WTERMSIG(status);
    // Standard error comes first; read_trace then appends its own complaints.
    run.errors += read_file(err_path);
    read_trace(run, read_file(out_path));
    return run;
}

}  // namespace

// No storage folder is attached, so storage_dir stays empty in the Outcome.
Outcome run_binary_args(const std::vector<std::string>& args, const std::string& stdin_text) {
    return spawn(args, stdin_text, Outcome{});
}

Outcome run_binary(const Scenario& s) {
    Outcome run;
    attach_storage(run, s);
    // The dashes for trace and input mean standard output and input, which spawn connects to its
    // files. The script travels as standard input.
    std::vector<std::string> args = {"--headless",
                                     "--frames", std::to_string(s.frames),
                                     "--trace", "-",
                                     "--input", "-",
                                     "--storage", run.storage_dir,
                                     "--data", TAVLORIN_DATA_DIR,
                                     "--seed", std::to_string(s.seed),
                                     "--os", s.os};
    std::string fps;
    rt::append_json_number(fps, s.measured_fps);
    args.insert(args.end(), {"--measured-fps", fps});
    // Options left empty in the scenario are not passed at all, so the binary's own defaults
    // apply.
    if (!s.dumps.empty()) args.insert(args.end(), {"--dump", dump_list(s.dumps)});
    if (!s.room.empty()) args.insert(args.end(), {"--room", s.room});
    if (s.autoplay) args.push_back("--autoplay");
    if (!s.record_song.empty()) args.insert(args.end(), {"--record", s.record_song});
    if (!s.chart.empty()) args.insert(args.end(), {"--chart", s.chart});
    args.insert(args.end(), s.extra_args.begin(), s.extra_args.end());
    return spawn(args, s.script, std::move(run));
}

Outcome run_in_process(const Scenario& s) {
    Outcome run;
    attach_storage(run, s);
    // A script that does not parse ends the run here with exit code 2, before a kit or world is
    // built.
    rt::InputScript script = rt::parse_input_script(s.script);
    if (!script.ok()) {
        run.exit_code = 2;
        run.errors = script.error;
        return run;
    }
    // Any name other than "android" and "ios" counts as desktop.
    rt::OsKind os = s.os == "android" ? rt::OsKind::android : s.os == "ios" ? rt::OsKind::ios : rt::OsKind::desktop;
    rt::HeadlessKit kit(TAVLORIN_DATA_DIR, run.storage_dir, nullptr, os);
    std::string text;
    // Takes the place of the binary's standard output: each line gets a newline, so read_trace can
    // split the text as it does a child's.
    kit.trace.set_sink([&](const std::string& line) { text += line + "\n"; });
    try {
        rt::World world(kit.services(), s.seed);
        game::Game g;
        // The same choices run_binary passes as arguments, set before install receives the game.
        g.options.autoplay = s.autoplay;
        g.options.chart_override = s.chart;
        g.options.record_song = s.record_song;
        g.options.start_room = s.room;
        game::install(world, g);
        rt::ScriptPlayer player(std::move(script.events));
        rt::HeadlessRunOptions o;
        o.frames = s.frames;
        o.dump_frames.insert(s.dumps.begin(), s.dumps.end());
        o.measured_fps = s.measured_fps;
        const std::string stopped = rt::run_headless_frames({world, player, kit.system, kit.ads}, o);
        // An empty string means that the loop ran to its end; any other text is the reason it
        // stopped and becomes the error.
        run.exit_code = stopped.empty() ? 0 : 1;
        run.errors = stopped;
    } catch (const std::exception& e) {
        run.exit_code = 1;
        run.errors = e.what();
    }
    // Outside the try block, so the lines traced before an exception are still there to examine.
    read_trace(run, text);
    return run;
}

// The file name is relative to the data folder. With 2 pixels a frame, a marker at X = 1001 gives
// 500.5 + 446 = 946.5, rounded up to frame 947. A marker without an X counts as 0 and gives 446.
long results_frame(const std::string& chart_file) {
    std::ifstream in(std::string(TAVLORIN_DATA_DIR) + "/" + chart_file, std::ios::binary);
    if (!in) return -1;
    std::stringstream text;
    text << in.rdbuf();
    const rt::IniFile chart = rt::IniFile::parse(text.str());
    // Sections are tried from instance_0 upwards until a number is missing, so a marker after a
    // gap in the numbering is not found. The first marker met decides.
    for (int n = 0; chart.section_exists("instance_" + std::to_string(n)); ++n) {
        const std::string section = "instance_" + std::to_string(n);
        // The marker moves with the notes, 2 pixels a frame once the highway runs; the results
        // come 446 frames after its x / 2 (the loading screen, the run-in and its way to the end
        // line), as the runs of the five songs show.
        if (chart.read_string(section, "name", "") == "obj_pindah_room")
            return static_cast<long>(std::ceil(chart.read_real(section, "X", 0) / layout::pixels_per_frame + 446));
    }
    return -1;
}

}  // namespace scenario
