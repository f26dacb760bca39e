// Key names of the input script.
#include "runtime/keys.hpp"

namespace rt::key {
// A one-character name is settled by its character value, a longer one by a search of the table;
// an empty or unknown name gives nullopt.
std::optional<int> from_name(std::string_view name) {
    if (name.size() == 1) {
        char c = name[0];
        if (c >= 'A' && c <= 'Z') return c;
        // Both cases give the capital's code: 'c' is 99 - 97 + 65 = 67, which is C.
        if (c >= 'a' && c <= 'z') return c - 'a' + 'A';
        if (c >= '0' && c <= '9') return c;
        return std::nullopt;
    }
    struct Named { std::string_view name; int code; };
    static constexpr Named names[] = {{"Backspace", backspace}, {"Space", space}, {"Up", up},
                                      {"Down", down},           {"Left", left},   {"Right", right},
                                      {"Ctrl", ctrl},           {"Enter", enter}, {"Escape", escape},
                                      {"PageUp", page_up},      {"PageDown", page_down},
                                      {"Home", home},           {"End", end}};
    // Unlike single letters, these names must match in exact case: "space" finds nothing.
    for (const Named& n : names)
        if (n.name == name) return n.code;
    return std::nullopt;
}
}  // namespace rt::key
