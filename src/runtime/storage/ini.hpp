// INI files: sections in square brackets, then key=value lines. Parsing never fails: whatever in a
// damaged file makes sense is kept (first of duplicate keys wins, lines without '=' are skipped).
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
    std::optional<std::string> get(const std::string& section, const std::string& key) const;
    std::string read_string(const std::string& section, const std::string& key, const std::string& def) const;
    // A value that is not a number reads as the default.
    double read_real(const std::string& section, const std::string& key, double def) const;
    void write_string(const std::string& section, const std::string& key, const std::string& value);
    // Whole numbers are written without a decimal point.
    void write_real(const std::string& section, const std::string& key, double value);

private:
    struct Section {
        std::string name;
        std::vector<std::pair<std::string, std::string>> entries;  // in file order
        std::unordered_map<std::string, size_t> index;             // key -> first entry
    };
    Section* find(const std::string& section);
    const Section* find(const std::string& section) const;
    std::vector<Section> sections_;
    std::unordered_map<std::string, size_t> index_;
};

}  // namespace rt
