// INI files: a forgiving one-pass reader, typed reads and writes, and a writer that reads back.
#include "runtime/storage/ini.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace rt {

namespace {

using ini_text::is_blank;
using ini_text::trim;

// A value written back must read as itself: quote it when the reader would trim or unquote it.
bool needs_quotes(std::string_view v) {
    // An empty value needs no quotes: the reader turns the nothing after '=' back into an empty
    // string.
    if (v.empty()) return false;
    if (is_blank(v.front()) || is_blank(v.back())) return true;
    // The reader strips one pair of quotes, so a value that already has a pair gets a second one:
    // "a" is written as ""a"" and comes back as "a". A lone quote character is too short to be
    // unquoted and is written bare.
    return v.size() >= 2 && v.front() == '"' && v.back() == '"';
}

// Keys and section names come from the program; one that could not be read back (it would
// split a line or be taken for a header or a comment) is not stored.
bool storable_key(std::string_view k) {
    if (k.empty() || k.size() > IniFile::max_field_bytes || trim(k) != k) return false;
    if (k.front() == '[' || k.front() == ';' || k.front() == '#') return false;
    // The reader splits at the first '=', so a key a=b with the value 1 would come back as the key
    // a with the value b=1.
    return k.find_first_of("=\n\r") == std::string_view::npos;
}

// Unlike a key, a section name may be empty: the header [] reads back as the section with the
// empty name. A ']' is refused because the reader ends the name at the first one.
bool storable_section(std::string_view s) {
    if (s.size() > IniFile::max_field_bytes || trim(s) != s) return false;
    return s.find_first_of("]\n\r") == std::string_view::npos;
}

}  // namespace

IniFile IniFile::parse(std::string_view text) {
    IniFile ini;
    Section* current = nullptr;
    scan_ini(
        text, max_field_bytes,
        [&](std::optional<std::string_view> name) {
            if (!name) {
                // Without this reset, the pairs after a broken header would land in the section
                // before it.
                current = nullptr;
                return;
            }
            std::string key(*name);
            auto it = ini.index_.find(key);
            if (it == ini.index_.end()) {
                // The index is taken before the push_back, so sections_.size() is the position the
                // new section is about to get. The map copies the key, which leaves it free to be
                // moved into the section afterwards.
                it = ini.index_.emplace(key, ini.sections_.size()).first;
                ini.sections_.push_back(Section{std::move(key), {}, {}});
            }
            // Set again at every header, because push_back may move the sections and leave an
            // older pointer dangling.
            current = &ini.sections_[it->second];
        },
        [&](std::string_view key, std::string_view value) {
            if (!current) return;
            std::string k(key);
            // This check also meets add's precondition that the key is new.
            if (current->value_of(k)) return;  // the first of duplicate keys wins
            current->add(std::move(k), std::string(value));
        });
    return ini;
}

std::string IniFile::serialize() const {
    std::string out;
    for (size_t i = 0; i < sections_.size(); ++i) {
        if (i > 0) out += '\n';
        out += '[';
        out += sections_[i].name;
        out += "]\n";
        for (const auto& [key, value] : sections_[i].entries) {
            out += key;
            out += '=';
            if (needs_quotes(value)) {
                out += '"';
                out += value;
                out += '"';
            } else {
                out += value;
            }
            out += '\n';
        }
    }
    return out;
}

const std::string* IniFile::Section::value_of(const std::string& key) const {
    // Must use the same limit as add, which fills the index only when the section grows past
    // scan_limit. Below that the index is empty and would find nothing.
    if (entries.size() <= scan_limit) {
        for (const auto& e : entries)
            if (e.first == key) return &e.second;
        return nullptr;
    }
    auto it = index.find(key);
    return it == index.end() ? nullptr : &entries[it->second].second;
}

std::string* IniFile::Section::value_of(const std::string& key) {
    // The cast only takes back the const added on this line; the section itself is not const here.
    return const_cast<std::string*>(static_cast<const Section*>(this)->value_of(key));
}

void IniFile::Section::add(std::string key, std::string value) {
    entries.emplace_back(std::move(key), std::move(value));
    // With a limit of 8, the ninth entry puts all nine into the index, and from the tenth on each
    // entry adds only itself. Entries are never removed or reordered, so the stored positions stay
    // right.
    if (entries.size() == scan_limit + 1) {
        for (size_t i = 0; i < entries.size(); ++i) index.emplace(entries[i].first, i);  // keeps the first
    } else if (entries.size() > scan_limit + 1) {
        index.emplace(entries.back().first, entries.size() - 1);
    }
}

// The pointer holds only until the next section is added, since sections_ may then reallocate.
IniFile::Section* IniFile::find(const std::string& section) {
    auto it = index_.find(section);
    return it == index_.end() ? nullptr : &sections_[it->second];
}

const IniFile::Section* IniFile::find(const std::string& section) const {
    auto it = index_.find(section);
    return it == index_.end() ? nullptr : &sections_[it->second];
}

bool IniFile::section_exists(const std::string& section) const { return find(section) != nullptr; }

std::optional<std::string> IniFile::get(const std::string& section, const std::string& key) const {
    const Section* s = find(section);
    const std::string* v = s ? s->value_of(key) : nullptr;
    if (!v) return std::nullopt;
    return *v;
}

std::string IniFile::read_string(const std::string& section, const std::string& key, const std::string& def) const {
    const Section* s = find(section);
    const std::string* v = s ? s->value_of(key) : nullptr;
    return v ? *v : def;
}

std::optional<double> IniFile::parse_real(std::string_view text) {
    std::string_view t = trim(text);
    if (!t.empty() && t.front() == '+') {
        // std::from_chars takes no leading '+', so it is dropped here. The next check keeps "+-3"
        // from passing as -3.
        t.remove_prefix(1);
        if (!t.empty() && (t.front() == '-' || t.front() == '+')) return std::nullopt;
    }
    if (t.empty()) return std::nullopt;
    double v = 0;
    auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    // Stopping early means trailing text, as in "12abc". The isfinite test is needed because
    // from_chars also reads "inf" and "nan".
    if (ec != std::errc() || ptr != t.data() + t.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

double IniFile::read_real(const std::string& section, const std::string& key, double def) const {
    const Section* s = find(section);
    const std::string* v = s ? s->value_of(key) : nullptr;
    return v ? parse_real(*v).value_or(def) : def;
}

void IniFile::write_string(const std::string& section, const std::string& key, const std::string& value) {
    if (!storable_section(section) || !storable_key(key)) return;
    // A line break would split the value into a second, unreadable line.
    std::string v = value.substr(0, std::min(value.size(), max_field_bytes));
    for (char& c : v)
        if (c == '\n' || c == '\r') c = ' ';
    Section* s = find(section);
    if (!s) {
        index_.emplace(section, sections_.size());
        sections_.push_back(Section{section, {}, {}});
        s = &sections_.back();
    }
    if (std::string* existing = s->value_of(key)) {
        *existing = std::move(v);
    } else {
        s->add(key, std::move(v));
    }
}

std::string IniFile::format_real(double value) {
    constexpr double exact_limit = 9007199254740992.0;  // 2^53: every whole number up to it is exact
    // The limit also keeps the cast to int64 in range. 3.0 is written as "3", while 2.5 fails the
    // floor test and goes on to the shortest form.
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) <= exact_limit) {
        char buf[32];
        auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, static_cast<std::int64_t>(value));
        (void)ec;
        return std::string(buf, ptr);
    }
    char buf[64];
    // The shortest form of a double takes at most 24 characters, so the buffer cannot run out.
    auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value);
    (void)ec;
    return std::string(buf, ptr);
}

void IniFile::write_real(const std::string& section, const std::string& key, double value) {
    write_string(section, key, format_real(value));
}

}  // namespace rt
