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
