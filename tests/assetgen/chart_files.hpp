// Reading the generated chart files the way the game's loader does, for the content tests.
#pragma once
#include <charconv>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace chart_files {

// The coordinates are kept both parsed and as written, so a check can compare numbers and still
// quote the file's own text.
struct Object {
    std::string name;
    double x = 0, y = 0;
    std::string x_text, y_text;
};

struct File {
    bool opened = false;
    std::vector<Object> objects;      // instance_0, instance_1, ... up to the first gap
    std::vector<std::string> errors;  // everything that is not as the loader wants it
    size_t form_sections = 0;         // section_0, section_1, ...: the song's form, which the loader skips
};

// True only if the whole text is one number: "12.5" passes, while "", "+3" and "12.5 " fail. On
// "12abc" out is already 12 when this returns false.
inline bool exact_number(const std::string& text, double& out) {
    const char* b = text.data();
    const char* e = b + text.size();
    auto [p, ec] = std::from_chars(b, e, out);
    return ec == std::errc() && p == e && !text.empty();
}

// Faults are collected and reading goes on. A file that cannot be opened gives no errors, so
// callers must look at opened.
inline File read(const std::string& path) {
    File f;
    std::ifstream in(path);
    if (!in) return f;
    f.opened = true;
    std::map<std::string, std::map<std::string, std::string>> sections;
    std::vector<std::string> order;
    std::string line, current;
    int line_no = 0;
    while (std::getline(in, line)) {
        ++line_no;
        // getline removes only the newline; a leftover carriage return would hide the closing
        // bracket and spoil the numbers.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        if (line.front() == '[') {
            if (line.back() != ']') f.errors.push_back("line " + std::to_string(line_no) + ": bad section header");
            current = line.substr(1, line.size() - 2);
            if (sections.count(current)) f.errors.push_back("section " + current + " appears twice");
            // Creates the section even if no keys follow, so an empty one still counts in the
            // numbering below.
            sections[current];
            order.push_back(current);
            continue;
        }
        const size_t eq = line.find('=');
        if (eq == std::string::npos || current.empty()) {
            f.errors.push_back("line " + std::to_string(line_no) + ": not a key=value line in a section");
            continue;
        }
        sections[current][line.substr(0, eq)] = line.substr(eq + 1);
    }
    size_t n = 0;
    // Looked up by number because the map sorts as text, with instance_10 before instance_2.
    for (;; ++n) {
        auto it = sections.find("instance_" + std::to_string(n));
        if (it == sections.end()) break;
        Object o;
        auto& keys = it->second;
        // Tested before the lookups below, since operator[] adds missing keys as empty text.
        if (!keys.count("name") || !keys.count("X") || !keys.count("Y"))
            f.errors.push_back(it->first + ": name, X or Y missing");
        o.name = keys["name"];
        o.x_text = keys["X"];
        o.y_text = keys["Y"];
        if (!exact_number(o.x_text, o.x) || !exact_number(o.y_text, o.y))
            f.errors.push_back(it->first + ": X or Y is not a plain number");
        // Added even when faulty, so an object's index stays its instance number.
        f.objects.push_back(o);
    }
    while (sections.count("section_" + std::to_string(f.form_sections))) ++f.form_sections;
    // With instance_0, instance_1, instance_3 and section_0, 2 + 1 differs from 4, so the stray is
    // reported.
    if (n + f.form_sections != sections.size())
        f.errors.push_back(std::to_string(sections.size() - n) + " section(s) beyond instance_0.." +
                           std::to_string(n == 0 ? 0 : n - 1) + " (a gap or another name): never read");
    return f;
}

}  // namespace chart_files
