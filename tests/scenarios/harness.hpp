// Scenario runs: the game driven by an input script, its trace read back as parsed objects.
// run_binary runs the built tavlorin binary as a user would; run_in_process builds the same
// game in the test process through the same headless loop, which is faster.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace scenario {

// A JSON value as a trace line holds it.
struct Json {
    enum class Type { null, boolean, number, string, array, object };
    Type type = Type::null;
    bool boolean = false;
    double number = 0;
    std::string text;
    std::vector<Json> items;                            // array
    std::vector<std::pair<std::string, Json>> members;  // object, in written order

    bool is_null() const { return type == Type::null; }
    bool is_number() const { return type == Type::number; }
    bool is_string() const { return type == Type::string; }
    // The member, or null when absent (or this is not an object).
    const Json* find(std::string_view key) const;
    // The member, or a null value when absent, so that chains read plainly.
    const Json& operator[](std::string_view key) const;
    const Json& operator[](size_t index) const;
    size_t size() const { return type == Type::array ? items.size() : members.size(); }
    // The number, or `otherwise` when this is not a number.
    double num(double otherwise = 0) const { return is_number() ? number : otherwise; }
    // The text, or empty when this is not a string.
    const std::string& str() const;
    // Written back as JSON, for failure messages.
    std::string to_string() const;
};

// Null with a message in `error` when the text is not one whole JSON value.
std::optional<Json> parse_json(std::string_view text, std::string* error = nullptr);

struct Scenario {
    long frames = 10;
    std::string script;         // the input script's text
    uint64_t seed = 1;
    std::vector<long> dumps;    // --dump
    double measured_fps = 60;
    std::string os = "desktop";
    std::string room;           // --room
    bool autoplay = false;
    std::string record_song;    // --record
    std::string chart;          // --chart
    std::string storage_dir;    // empty: a fresh temporary folder, removed with the run
    std::vector<std::string> extra_args;  // run_binary only: appended as they stand
};

// A temporary folder removed when the last holder lets go.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

struct Outcome {
    int exit_code = -1;
    std::vector<Json> lines;  // the trace, in order
    std::vector<std::string> raw_lines;
    std::string errors;       // standard error (run_binary), or the reason the run failed
    std::string storage_dir;
    std::shared_ptr<TempFolder> own_storage;  // keeps a fresh storage folder alive

    // Lines with "ev": ev, in order.
    std::vector<const Json*> lines_of(std::string_view ev) const;
    // The first "room" line for the room, or null.
    const Json* room_line(std::string_view room) const;
    // The "dump" line of the frame, or null.
    const Json* dump_at(long frame) const;
    // Every line as text, for failure messages.
    std::string trace_text() const;
};

// The built binary with the scenario's options, the trace on standard output.
Outcome run_binary(const Scenario& s);
// The same game and loop in this process.
Outcome run_in_process(const Scenario& s);
// The binary with exactly these arguments (no others added), standard input from `stdin_text`.
Outcome run_binary_args(const std::vector<std::string>& args, const std::string& stdin_text = "");

// Instances of a kind in a dump line, in creation order.
std::vector<const Json*> instances_of(const Json& dump, std::string_view kind);
// A global of the game state in a dump line, or null.
const Json* global(const Json& dump, std::string_view name);

// The frame in which a song started with --room (in the classic style) shows its results: its
// chart's end marker (in the build's data folder) passes the highway's end after the loading
// screen. A run to that frame and a little past it sees the whole song, whatever its length.
// -1 when the chart or its marker is missing.
long results_frame(const std::string& chart_file);

}  // namespace scenario
