// INI files: sections in square brackets, then key=value lines. Parsing never fails: whatever in a
// damaged file makes sense is kept (first of duplicate keys wins, lines without '=' are skipped).
// Details of the reader: keys and values are trimmed of spaces, tabs and '\r'; one pair of double
// quotes around a value is removed; ';' and '#' start comment lines; sections of the same name merge;
// key=value lines before the first header, or after a header without its ']', belong to no section
// and are skipped; a key or value longer than max_field_bytes is skipped; a UTF-8 byte-order mark at
// the start is skipped.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace rt {

namespace ini_text {
inline bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }
inline std::string_view trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && is_blank(s[b])) ++b;
    while (e > b && is_blank(s[e - 1])) --e;
    return s.substr(b, e - b);
}
inline std::string_view unquote(std::string_view v) {
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') return v.substr(1, v.size() - 2);
    return v;
}
}  // namespace ini_text

// The reader's one pass over the lines, by the rules above, for readers that keep only part of
// what a file holds (a chart of a few hundred thousand sections): on_section(name) for each
// header, with nullopt for a broken one (what follows it belongs to no section);
// on_pair(key, value) for each key=value line, trimmed and unquoted, within the size limits.
// Comments, blank lines and lines without '=' are passed over.
template <class OnSection, class OnPair>
void scan_ini(std::string_view text, size_t max_field_bytes, OnSection&& on_section, OnPair&& on_pair) {
    using ini_text::trim;
    // Editors on some systems begin a UTF-8 file with a byte-order mark; it is not part of the
    // first line, which is usually a section header.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = trim(text.substr(pos, end - pos));
        pos = end + 1;
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        if (line.front() == '[') {
            size_t close = line.find(']');
            std::string_view name = close == std::string_view::npos ? std::string_view{} : trim(line.substr(1, close - 1));
            if (close == std::string_view::npos || name.size() > max_field_bytes)
                on_section(std::optional<std::string_view>{});
            else
                on_section(std::optional<std::string_view>{name});
            continue;
        }
        size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        std::string_view key = trim(line.substr(0, eq));
        std::string_view value = ini_text::unquote(trim(line.substr(eq + 1)));
        if (key.empty() || key.size() > max_field_bytes || value.size() > max_field_bytes) continue;
        on_pair(key, value);
    }
}

class IniFile {
public:
    IniFile() = default;
    // One pass over the text.
    static IniFile parse(std::string_view text);
    std::string serialize() const;

    bool section_exists(const std::string& section) const;
    size_t section_count() const { return sections_.size(); }
    std::optional<std::string> get(const std::string& section, const std::string& key) const;
    std::string read_string(const std::string& section, const std::string& key, const std::string& def) const;
    // A value that is not a number reads as the default.
    double read_real(const std::string& section, const std::string& key, double def) const;
    void write_string(const std::string& section, const std::string& key, const std::string& value);
    // Whole numbers are written without a decimal point.
    void write_real(const std::string& section, const std::string& key, double value);

    // A key or section name that could not be read back (empty, with '=', ']' or a line break, with
    // spaces around it, or starting like a header or a comment) is not written; line breaks in a
    // value become spaces.
    static constexpr size_t max_field_bytes = 4096;
    // The whole text, trimmed, as a finite number ("12", "+3", "-3.5", "1e3"), or nullopt.
    static std::optional<double> parse_real(std::string_view text);
    // Whole numbers up to 2^53 without a decimal point, others in the shortest form that reads back.
    static std::string format_real(double value);

private:
    struct Section {
        std::string name;
        std::vector<std::pair<std::string, std::string>> entries;  // in file order
        // key -> first entry, built only once a section has many keys: a chart has thousands of
        // sections of three keys each, where a short scan is quicker than a table per section.
        std::unordered_map<std::string, size_t> index;
        static constexpr size_t scan_limit = 8;
        const std::string* value_of(const std::string& key) const;
        std::string* value_of(const std::string& key);
        void add(std::string key, std::string value);  // the caller has checked that key is new
    };
    Section* find(const std::string& section);
    const Section* find(const std::string& section) const;
    std::vector<Section> sections_;
    std::unordered_map<std::string, size_t> index_;
};

}  // namespace rt
